#include "platform/autostart.h"

#include "core/logging.h"

#include <windows.h>

#include <string>

namespace tavrimex {

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kValueName[] = L"Tavrimex";

QString windowsError(const char* function, LONG code) {
    return QStringLiteral("%1 failed: Windows error %2").arg(QLatin1String(function)).arg(code);
}

class RegistryAutoStart final : public AutoStart {
public:
    explicit RegistryAutoStart(QString executablePath) : m_executablePath(std::move(executablePath)) {}

    QCoro::Task<bool> apply(bool wanted) override { co_return applyNow(wanted); }

private:
    bool applyNow(bool wanted) {
        HKEY key = nullptr;
        // The Run key is opened, never created.
        LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_ALL_ACCESS, &key);
        if (rc != ERROR_SUCCESS) {
            return fail(windowsError("RegOpenKeyExW", rc));
        }
        std::optional<QString> current;
        DWORD type = 0;
        DWORD size = 0;
        rc = RegQueryValueExW(key, kValueName, nullptr, &type, nullptr, &size);
        if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
            std::wstring data(size / sizeof(wchar_t) + 1, L'\0');
            rc = RegQueryValueExW(key, kValueName, nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                                  &size);
            if (rc == ERROR_SUCCESS) {
                current = QString::fromWCharArray(data.c_str());
            }
        }
        const QString expected = autostartCommandLine(m_executablePath);
        bool ok = true;
        switch (decideAutoStartChange(current, wanted, expected)) {
        case AutoStartChange::none:
            break;
        case AutoStartChange::remove:
            rc = RegDeleteValueW(key, kValueName);
            if (rc != ERROR_SUCCESS) {
                ok = fail(windowsError("RegDeleteValueW", rc));
            }
            break;
        case AutoStartChange::write: {
            const std::wstring data = expected.toStdWString();
            rc = RegSetValueExW(key, kValueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                                DWORD((data.size() + 1) * sizeof(wchar_t)));
            if (rc != ERROR_SUCCESS) {
                ok = fail(windowsError("RegSetValueExW", rc));
            }
            break;
        }
        }
        RegCloseKey(key);
        return ok;
    }

    static bool fail(const QString& error) {
        qCWarning(lcAutoStartHelper).noquote()
            << withError(QStringLiteral("Failed to save auto start in registry"), error);
        return false;
    }

    QString m_executablePath;
};

} // namespace

std::unique_ptr<AutoStart> createPlatformAutoStart(const QString& executablePath, const QString&) {
    return std::make_unique<RegistryAutoStart>(executablePath);
}

} // namespace tavrimex
