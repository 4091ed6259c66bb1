/*
 * Words the page's diagnostics text and resets the settings store once the user agrees. Labels are
 * looked up anew on each call, and facts lose their private names before they are joined. The
 * persistence service is held by reference and must outlive the flow.
 */
#include "ui/netlog/network_log_flow.h"

#include "core/persistence/persistence_service.h"
#include "translations.h"

namespace tavrimex {

namespace {
QString say(const TextSource& texts, const char* key) {
    return texts().text(QString::fromLatin1(key));
}
} // namespace

NetworkLogFlow::NetworkLogFlow(PersistenceService& persistence, TextSource texts, ConfirmDialogFn confirm)
    : m_persistence(persistence), m_texts(std::move(texts)), m_confirm(std::move(confirm)) {}

NetworkLogFlow::~NetworkLogFlow() = default;

// Filled by position: the order must match the fields of DiagnosticsLabels, and since all are
// strings a swap would still compile.
DiagnosticsLabels NetworkLogFlow::labels() const {
    return {say(m_texts, "settingsTab.deviceName"), say(m_texts, "networkLog.ip"),
            say(m_texts, "settingsTab.port"),       say(m_texts, "networkLog.os"),
            say(m_texts, "networkLog.commandLine"), say(m_texts, "networkLog.systemInfo"),
            say(m_texts, "networkLog.displays"),    say(m_texts, "settingsTab.title")};
}

QString NetworkLogFlow::diagnostics(DiagnosticsFacts facts, const PrivateNames& names) const {
    facts.executablePath = withoutPrivateNames(facts.executablePath, names);
    for (QString& argument : facts.arguments) {
        argument = withoutPrivateNames(argument, names);
    }
    facts.systemInfo = withoutPrivateNames(facts.systemInfo, names);
    facts.displays = withoutPrivateNames(facts.displays, names);
    return diagnosticsText(labels(), facts);
}

QCoro::Task<> NetworkLogFlow::resetSettingsStore() {
    // Taken before the question is asked: the page may close while the dialog is open, and this
    // watch can still be read then.
    const Lifetime page = m_alive.watch();
    PersistenceService& persistence = m_persistence;
    const ConfirmDialogFn confirm = m_confirm;
    const std::optional<bool> answer =
        co_await confirm(say(m_texts, "confirm.resetSettings"), say(m_texts, "confirm.resetWarning"));
    // Only an explicit yes goes on; a no and a missing answer (nullopt) both leave the store as it
    // is.
    if (answer != true || !alive(page)) {
        co_return;
    }
    co_await persistence.reset();
}

bool NetworkLogFlow::restartNeeded() const {
    return m_persistence.resetDone();
}

} // namespace tavrimex
