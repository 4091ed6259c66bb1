/*
 * Keeps the autostart desktop file in line with the wanted state. Each call builds the expected
 * content, reads the present file, lets decideAutoStartChange choose, and then removes, writes or
 * leaves the file. All of it is plain blocking file work inside a coroutine that never suspends,
 * and each failure is logged and returned as false.
 */
#include "platform/autostart.h"

#include "core/logging.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace tavrimex {

namespace {

class XdgAutoStart final : public AutoStart {
public:
    XdgAutoStart(QString executablePath, QString configHome)
        : m_executablePath(std::move(executablePath)), m_configHome(std::move(configHome)) {}

    QCoro::Task<bool> apply(bool wanted) override { co_return applyNow(wanted); }

private:
    // Success means that the file now matches the wanted state, including when nothing had to be
    // done.
    bool applyNow(bool wanted) {
        const QString folder = configHome() + QLatin1String("/autostart");
        const QString path = folder + QLatin1String("/tavrimex.desktop");
        const QByteArray expected = desktopEntryFile(m_executablePath);
        std::optional<QString> current;
        QFile existing(path);
        // A missing file leaves the current data empty, which is a normal input for the decision.
        // A file that exists but cannot be read stops here, because its content is unknown.
        if (existing.exists()) {
            if (!existing.open(QIODevice::ReadOnly)) {
                qCWarning(lcAutoStartHelper).noquote()
                    << withError(QStringLiteral("Failed to save auto start entry"), existing.errorString());
                return false;
            }
            // The whole file text is handed over as the current data, not just its Exec line, so a
            // difference in any other line counts too.
            current = QString::fromUtf8(existing.readAll());
            existing.close();
        }
        switch (decideAutoStartChange(current, wanted, QString::fromUtf8(expected))) {
        case AutoStartChange::none:
            return true;
        case AutoStartChange::remove:
            if (!QFile::remove(path)) {
                qCWarning(lcAutoStartHelper).noquote()
                    << withError(QStringLiteral("Failed to save auto start entry"), existing.errorString());
                return false;
            }
            return true;
        case AutoStartChange::write: {
            // A fresh account may have no autostart folder yet; mkpath also succeeds when the
            // folder already exists.
            if (!QDir().mkpath(folder)) {
                qCWarning(lcAutoStartHelper).noquote()
                    << withError(QStringLiteral("Failed to save auto start entry"),
                                 QStringLiteral("cannot create ") + folder);
                return false;
            }
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // full disk or a crash midway leaves the previous entry intact. A short write counts
            // as failure and is never committed.
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(expected) != expected.size() ||
                !file.commit()) {
                qCWarning(lcAutoStartHelper).noquote()
                    << withError(QStringLiteral("Failed to save auto start entry"), file.errorString());
                return false;
            }
            return true;
        }
        }
        // Reached only for a value outside the three handled cases.
        return false;
    }

    // An empty override means the user's regular configuration folder.
    QString configHome() const {
        if (!m_configHome.isEmpty()) {
            return m_configHome;
        }
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    }

    QString m_executablePath;
    QString m_configHome;
};

} // namespace

std::unique_ptr<AutoStart> createPlatformAutoStart(const QString& executablePath,
                                                   const QString& configHomeOverride) {
    return std::make_unique<XdgAutoStart>(executablePath, configHomeOverride);
}

} // namespace tavrimex
