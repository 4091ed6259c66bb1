/*
 * Replaces the firewall rules through a single elevated PowerShell. update() turns the two typed
 * fields into ports, the ports into netsh commands and the commands into one script, then starts
 * an outer powershell that launches the script elevated. The coroutine is suspended while that
 * runs, so the event loop keeps serving the app.
 */
#include "platform/firewall.h"

#include "core/logging.h"

#include <QCoroProcess>
#include <QProcess>

namespace tavrimex {

namespace {

class NetshFirewallRules final : public FirewallRules {
public:
    explicit NetshFirewallRules(QString executablePath) : m_executablePath(std::move(executablePath)) {}

    QCoro::Task<FirewallResult> update(QString portField, QString multicastField) override {
        const FirewallPorts ports = firewallPortsFromFields(portField, multicastField);
        const QString script = elevatedScript(firewallCommands(m_executablePath, ports));
        // The process object lives in the coroutine's frame, so it outlasts the suspensions below
        // and goes away when update() ends.
        QProcess process;
        process.setProgram(QStringLiteral("powershell"));
        process.setArguments(elevatedLauncherArguments(script));
        auto coProcess = qCoro(process);
        const bool started = co_await coProcess.start();
        if (!started) {
            qCWarning(lcCmdHelper).noquote()
                << withError(QStringLiteral("Could not run command as admin"), process.errorString());
            co_return FirewallResult{false, process.errorString()};
        }
        // The user may take a while to answer the consent prompt and read the output.
        co_await coProcess.waitForFinished(std::chrono::hours(1));
        // A crash shows only in the exit status, while a refused consent arrives as a normal exit
        // with code 1, so both are tested.
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            qCWarning(lcCmdHelper) << "Elevated command was refused or failed";
            co_return FirewallResult{false,
                                     QStringLiteral("The elevated command prompt was refused or failed")};
        }
        co_return FirewallResult{true, {}};
    }

private:
    QString m_executablePath;
};

} // namespace

std::unique_ptr<FirewallRules> createPlatformFirewallRules(const QString& executablePath) {
    return std::make_unique<NetshFirewallRules>(executablePath);
}

} // namespace tavrimex
