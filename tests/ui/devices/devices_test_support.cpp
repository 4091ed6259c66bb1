/*
 * Builds the fakes that the devices tests hand to the view model in place of real dialogs and
 * network calls. The callbacks returned by ports() keep a pointer to their fake, so a test can
 * load answers and flags between flows and read the records afterwards, and the fake has to
 * outlive its ports. The fixture adds real favourites and settings notifiers that share one store
 * in a temporary directory, and lets the power sources follow both.
 */
#include "devices_test_support.h"

#include "async_test.h"

#include <QTimer>

#include <QCoroTimer>

#include <stdexcept>

namespace tavrimex::test {

// Every question is logged before its answer is taken from the front of that dialog's own queue.
// An empty queue gives nullopt, the same as a dismissed dialog, so an unscripted question ends as
// a cancel.
DevicesDialogPorts ScriptedDialogs::ports() {
    DevicesDialogPorts d;
    d.confirm = [this](QString title, QString message) -> QCoro::Task<std::optional<bool>> {
        asked << QStringLiteral("confirm: %1 / %2").arg(title, message);
        std::optional<bool> answer;
        if (!confirmAnswers.empty()) {
            answer = confirmAnswers.front();
            confirmAnswers.pop_front();
        }
        co_return answer;
    };
    d.textInput = [this](QString title, QString initial, bool) -> QCoro::Task<std::optional<QString>> {
        asked << QStringLiteral("text: %1 / %2").arg(title, initial);
        std::optional<QString> answer;
        if (!textAnswers.empty()) {
            answer = textAnswers.front();
            textAnswers.pop_front();
        }
        co_return answer;
    };
    d.allowedActions = [this](FavoriteDevice device) -> QCoro::Task<std::optional<FavoriteDevice>> {
        asked << QStringLiteral("allowedActions: ") + device.displayName();
        std::optional<FavoriteDevice> answer;
        if (!allowedActionsAnswers.empty()) {
            answer = allowedActionsAnswers.front();
            allowedActionsAnswers.pop_front();
        }
        co_return answer;
    };
    d.infoToast = [this](QString text) { infoToasts << text; };
    d.errorToast = [this](QString text) { errorToasts << text; };
    return d;
}

DevicesNetworkPorts RecordingNetwork::ports() {
    DevicesNetworkPorts n;
    n.restartServerWith = [this](QString alias, int port) -> QCoro::Task<std::optional<ServerState>> {
        calls << QStringLiteral("restart %1 %2").arg(alias).arg(port);
        if (restartFails) {
            // The call is already recorded, so a failed restart still leaves its line in `calls`.
            // The exception travels in the task and surfaces where it is awaited.
            throw std::runtime_error("port in use");
        }
        ServerState state;
        state.alias = alias.isEmpty() ? QStringLiteral("Default") : alias;
        state.port = port;
        co_return state;
    };
    n.resetNearbyDevices = [this] { calls << QStringLiteral("reset nearby"); };
    n.findDeviceByFingerprint = [this](QString fingerprint) -> std::optional<Device> {
        calls << QStringLiteral("find ") + fingerprint;
        return listed;
    };
    n.recheckDevice = [this](Device device) -> QCoro::Task<bool> {
        calls << QStringLiteral("recheck %1:%2").arg(device.ip).arg(device.port);
        // A successful recheck also lists the device, so a later find or verify returns it.
        if (recheckAnswers) {
            listed = device;
        }
        co_return recheckAnswers;
    };
    n.verifyEndpoint = [this](QString ip, int port,
                              QString fingerprint) -> QCoro::Task<std::optional<Device>> {
        calls << QStringLiteral("verify %1:%2 %3").arg(ip).arg(port).arg(fingerprint);
        co_return listed;
    };
    n.smartScan = [this](bool light, bool force) -> QCoro::Task<> {
        calls << QStringLiteral("scan light=%1 force=%2").arg(light).arg(force);
        co_return;
    };
    n.probeInfo = [this](QString host, int port) -> QCoro::Task<std::optional<Device>> {
        calls << QStringLiteral("probe %1:%2").arg(host).arg(port);
        // Flag and answer are copied before the first wait, so the loop uses neither the fake nor
        // the closure. A release is still seen through the shared flag, but a probeAnswer changed
        // during the wait is not.
        const std::shared_ptr<bool> released = probeReleased;
        const std::optional<Device> answer = probeAnswer;
        if (holdProbe) {
            while (!*released) {
                QTimer timer;
                timer.start(5);
                // Awaiting the timer returns to the event loop, which lets the test go on and call
                // releaseProbe().
                co_await timer;
            }
        }
        co_return answer;
    };
    n.pairWithDevice = [this](Device device, bool confirmFirst) -> QCoro::Task<> {
        calls << QStringLiteral("pair %1 confirm=%2").arg(device.alias).arg(confirmFirst);
        co_return;
    };
    n.answerPairing = [this](bool approve, FavoriteDevice candidate) -> QCoro::Task<PairingAnswerResult> {
        calls << QStringLiteral("answer %1").arg(approve);
        // Only an approval can fail. The failed one appears in `calls` but not in `answers`.
        if (approve && answerFails) {
            throw std::runtime_error("disk full");
        }
        answers.emplace_back(approve, candidate);
        co_return answerResult;
    };
    return n;
}

DevicesFixture::DevicesFixture()
    : store(std::make_shared<SettingsStore>(settingsDir.path() + QStringLiteral("/app"))),
      favorites(PersistenceService(store, false)), settings(PersistenceService(store, false), nullptr) {
    sources.followFavorites(favorites);
    sources.followSettings(settings);
}

// Adds one at a time to keep the given order; "one" gets the fingerprint "fp-one".
void DevicesFixture::addFavorites(const QStringList& aliases) {
    for (const QString& alias : aliases) {
        runTask(favorites.dispatch(
            AddFavoriteAction{favoriteOf(alias, DeviceType::linux, QStringLiteral("fp-") + alias)}));
    }
}

QStringList DevicesFixture::favoriteAliases() const {
    QStringList out;
    for (const FavoriteDevice& f : favorites.state()) {
        out << f.displayName();
    }
    return out;
}

} // namespace tavrimex::test
