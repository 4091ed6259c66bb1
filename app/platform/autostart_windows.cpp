/*
 * Applies the wanted autostart state through win::ApplyAutoStartEntry and turns its outcome into a
 * log line and a boolean. The call runs to its end without suspending.
 */
#include "platform/autostart.h"

#include "core/logging.h"

namespace tavrimex {

namespace {

// The Run value; what to write and how is decided in win::ApplyAutoStartEntry.
class RegistryAutoStart final : public AutoStart {
public:
    explicit RegistryAutoStart(QString executablePath) : m_executablePath(std::move(executablePath)) {}

    QCoro::Task<bool> apply(bool wanted) override {
        const win::AutoStartOutcome outcome =
            win::ApplyAutoStartEntry(wanted, m_executablePath.toStdU16String());
        // The error text is read only on failure; the caller learns just true or false, so the log
        // is the one place that keeps the reason.
        if (!outcome.ok) {
            qCWarning(lcAutoStartHelper).noquote()
                << withError(QStringLiteral("Failed to save auto start in registry"),
                             QString::fromStdString(outcome.error));
        }
        co_return outcome.ok;
    }

private:
    QString m_executablePath;
};

} // namespace

// The configuration folder argument has no use here and is left unnamed.
std::unique_ptr<AutoStart> createPlatformAutoStart(const QString& executablePath, const QString&) {
    return std::make_unique<RegistryAutoStart>(executablePath);
}

} // namespace tavrimex
