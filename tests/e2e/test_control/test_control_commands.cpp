/*
 * Carries out the test driver's commands on the running app and reports back through replyOk,
 * replyError and reportEvent. onCommand deals with hooks, screen commands and plain state queries
 * at once, and starts a runCommand coroutine for what has to wait. Those coroutines ask on m_port,
 * which is null until wrapUi has run, so wrapUi must come before a command that may pair.
 * attachNetwork adds the other direction: state changes that become events without being asked
 * for.
 */
#include "test_control_commands.h"

#include "app_test_control.h"
#include "core/favorites/favorites_notifier.h"
#include "core/history/power_history_entry.h"
#include "core/history/power_history_notifier.h"
#include "core/logging.h"
#include "core/providers/provider_container.h"
#include "network/commands/power_command_errors.h"
#include "network/services/network_services.h"
#include "test_control_output.h"
#include "test_control_ui.h"
#include "test_ui_port.h"
#include "ui/shared/pairing_flow.h"
#include "ui/shared/provided_images.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QPixmapCache>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>

#include <QCoroTimer>

#include <exception>
#include <optional>
#include <vector>

namespace tavrimex {

namespace {

using namespace test_control;
using namespace std::chrono_literals;

// A running scan is waited for at most 60 s.
constexpr auto kScanWaitStep = 50ms;
// 1200 rounds of 50 ms make the 60 s; the sleeps are counted, not the clock, so a busy event loop
// can stretch the wait a little.
constexpr int kScanWaitRounds = 1200;

Json favoritesJson(const FavoriteList& list) {
    Json out = Json::array();
    for (const FavoriteDevice& favorite : list) {
        out.push_back(toJson(favorite));
    }
    return out;
}

Json devicesJson(const NearbyDevicesState& state) {
    Json out = Json::array();
    for (const auto& [ip, device] : state.devices) {
        out.push_back(Json{{"ip", device.ip.toStdString()},
                           {"port", device.port},
                           {"fingerprint", device.fingerprint.toStdString()},
                           {"alias", device.alias.toStdString()}});
    }
    return out;
}

// Matches by fingerprint or address, and the first hit wins. Only the target is lower-cased, so
// stored fingerprints have to be lower case already. The result is a copy: "allow" can edit it
// without touching the state, and it stays valid while a command is suspended.
std::optional<FavoriteDevice> favoriteFor(NetworkServices& network, const QString& target) {
    for (const FavoriteDevice& favorite : network.container().favorites().state()) {
        if (favorite.fingerprint == target.toLower() || favorite.ip == target) {
            return favorite;
        }
    }
    return std::nullopt;
}

// The device as the screens would take it: as listed nearby, else as last paired.
std::optional<Device> deviceFor(NetworkServices& network, const QString& target) {
    for (const auto& [ip, device] : network.nearby().state().devices) {
        if (ip == target || device.fingerprint == target.toLower()) {
            return device;
        }
    }
    // Reached when the nearby list has no match, so a paired device that is not listed can still
    // be addressed, at the address stored with it.
    if (const auto favorite = favoriteFor(network, target)) {
        return deviceFromFavorite(*favorite, favorite->ip);
    }
    return std::nullopt;
}

// Rethrows to get the type back. The unpaired case has its own handler ahead of the general one,
// so that the driver can tell it from other failures by the "unpaired: " prefix.
QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const UnpairedDeviceError& e) {
        return QStringLiteral("unpaired: ") + QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

QString pairingResultName(PairingResult result) {
    // No default branch, so a compiler can warn about a new enumerator that is not handled. The
    // failed case breaks out to the last return, which also serves a value outside the enum. The
    // two functions below follow the same pattern.
    switch (result) {
    case PairingResult::paired:
        return QStringLiteral("paired");
    case PairingResult::cancelled:
        return QStringLiteral("cancelled");
    case PairingResult::ownServerStopped:
        return QStringLiteral("ownServerStopped");
    case PairingResult::failed:
        break;
    }
    return QStringLiteral("failed");
}

QString commandResultName(PowerCommandResult result) {
    switch (result) {
    case PowerCommandResult::sent:
        return QStringLiteral("sent");
    case PowerCommandResult::inferred:
        return QStringLiteral("inferred");
    case PowerCommandResult::notSent:
        break;
    }
    return QStringLiteral("notSent");
}

QString stopResultName(KeepAwakeStopResult result) {
    switch (result) {
    case KeepAwakeStopResult::stopped:
        return QStringLiteral("stopped");
    case KeepAwakeStopResult::nothingToStop:
        return QStringLiteral("nothingToStop");
    case KeepAwakeStopResult::notSent:
        break;
    }
    return QStringLiteral("notSent");
}

Json result(const QString& name) {
    return Json{{"result", name.toStdString()}};
}

// Each command's conversation, one task each; the answer line is written when it ends. The
// network side outlives them: it goes only when the process ends.
QCoro::Task<> runCommand(NetworkServices* network, UiPort* ui, QString command, QStringList args) {
    std::exception_ptr failure;
    Json answer = Json::object();
    QElapsedTimer clock;
    clock.start();
    try {
        // value() gives an empty string for a missing argument, where indexing past the end would
        // be an error. Only "power" has its target second; the other commands that name a device
        // have it first.
        const QString target = args.value(1);
        if (command == QLatin1String("pair-answer")) {
            // Anything but exactly "yes" counts as a refusal, a missing argument included. The
            // answer repeats the decision passed on and does not tell how the pairing ended.
            co_await network->answerPendingPairing(args.value(0) == QLatin1String("yes"));
            answer = Json{{"approved", args.value(0) == QLatin1String("yes")}};
        } else if (command == QLatin1String("allow") || command == QLatin1String("forget")) {
            std::optional<FavoriteDevice> favorite = favoriteFor(*network, args.value(0));
            if (!favorite) {
                throw std::invalid_argument("no paired device " + args.value(0).toStdString());
            }
            if (command == QLatin1String("forget")) {
                // The fingerprint comes from the entry found, so the driver may also name the
                // device by its address.
                RemoveFavoriteAction remove{favorite->fingerprint};
                co_await network->container().favorites().dispatch(std::move(remove));
            } else {
                // Without the flag, a missing or misspelt mask would read as 0 and be stored. The
                // number is decimal: "3" is taken, "0x3" is refused.
                bool ok = false;
                favorite->allowedPowerActions = args.value(1).toInt(&ok);
                if (!ok) {
                    throw std::invalid_argument("the mask is not a number");
                }
                // The whole entry is dispatched, changed in its mask alone, so the other fields
                // keep the values they had when it was looked up.
                AddFavoriteAction replace{*favorite};
                co_await network->container().favorites().dispatch(std::move(replace));
            }
        } else if (command == QLatin1String("quick-scan") || command == QLatin1String("smart-scan")) {
            // A scan already running (the start-up's own) would make this one return at once.
            for (int i = 0; i < kScanWaitRounds && network->nearby().state().scanningNow; ++i) {
                // Suspends this coroutine instead of blocking the thread, so the event loop keeps
                // turning and the running scan can finish. When the rounds are used up, the
                // command goes ahead anyway.
                co_await QCoro::sleepFor(kScanWaitStep);
            }
            // restart returns the time so far and begins again at zero, which keeps the wait out
            // of the scan's own figure: 300 ms of waiting and a scan of 2000 ms are answered as
            // waitedMs 300 and elapsedMs 2000.
            const qint64 waited = clock.restart();
            if (command == QLatin1String("quick-scan")) {
                co_await network->discovery().runQuickScan();
            } else {
                co_await network->discovery().smartScanWithForce();
            }
            answer = Json{{"elapsedMs", clock.elapsed()}, {"waitedMs", waited}};
        } else {
            // Everything else acts on one device.
            const QString who = command == QLatin1String("power") ? target : args.value(0);
            // The device is looked up before the command's name is checked, so an unknown command
            // without a known target is answered as a missing device. The copy held here does not
            // change if the nearby list does during the awaits below.
            const std::optional<Device> device = deviceFor(*network, who);
            if (!device) {
                throw std::invalid_argument("no listed or paired device " + who.toStdString());
            }
            PowerCommandController& commands = network->commands();
            if (command == QLatin1String("pair")) {
                answer = result(pairingResultName(co_await commands.pairWithDevice(*device)));
            } else if (command == QLatin1String("power")) {
                // Checked ahead of ensurePaired, so a misspelt action fails at once and does not
                // start a pairing first.
                const std::optional<PowerAction> action = powerActionFromWireName(args.value(0));
                if (!action) {
                    throw std::invalid_argument("no power action " + args.value(0).toStdString());
                }
                // Stays empty when no third argument is given, which keeps "no duration" apart
                // from a duration of 0.
                std::optional<std::int64_t> seconds;
                if (args.size() > 2) {
                    seconds = args[2].toLongLong();
                }
                // Awaited to its end before the command is sent; if it throws, nothing is sent and
                // the failure becomes the answer.
                co_await ensurePaired(commands, *ui, *device);
                answer = result(
                    commandResultName(co_await commands.sendPowerCommand(*action, *device, true, seconds)));
            } else if (command == QLatin1String("keep-awake-stop")) {
                co_await ensurePaired(commands, *ui, *device);
                answer = result(stopResultName(co_await commands.stopRemoteKeepAwake(*device)));
            } else if (command == QLatin1String("display-status")) {
                const PeerQueryResult<bool> status = co_await commands.fetchDisplayStatus(*device);
                // displayOn is null when the peer gave no value, so the driver can tell "off" from
                // "not known".
                answer = Json{{"answered", status.answered},
                              {"displayOn", status.value ? Json(*status.value) : Json()}};
            } else if (command == QLatin1String("keep-awake-status")) {
                const PeerQueryResult<RemoteKeepAwakeStatus> status =
                    co_await commands.fetchKeepAwakeStatus(*device);
                answer = Json{{"answered", status.answered}};
                // "active" and "until" are left out altogether without a value. With one, a null
                // "until" means that the status carries no end time.
                if (status.value) {
                    answer["active"] = status.value->active;
                    answer["until"] = status.value->until
                                          ? Json(historyTimestampText(*status.value->until).toStdString())
                                          : Json();
                }
            } else if (command == QLatin1String("wake")) {
                // Waking takes the stored favorite, not the listed device, so a device that is
                // merely nearby is refused. The search goes by the device's fingerprint, which
                // works whichever way the target was written.
                const std::optional<FavoriteDevice> favorite = favoriteFor(*network, device->fingerprint);
                if (!favorite) {
                    throw std::invalid_argument("wake needs a paired device");
                }
                co_await commands.wakeFavorite(*favorite);
            } else {
                throw std::invalid_argument("unknown command");
            }
        }
    } catch (...) {
        // onCommand does not await this task, so an exception that left the coroutine would never
        // become an answer line and the driver would wait in vain. It is kept here and reported
        // below.
        failure = std::current_exception();
    }
    if (failure) {
        replyError(command, errorText(failure));
    } else {
        // Commands that set no answer of their own, such as "forget", "allow" and "wake", reply
        // with the empty object from the start.
        replyOk(command, answer);
    }
}

} // namespace

bool TestControl::enabledByEnvironment() {
    return AppTestControl::enabledByEnvironment();
}

// The input gets no QObject parent, since the unique_ptr owns it. Its callback may capture this:
// input is read from the event loop, so no command arrives while the members are still being
// built, and the input is destroyed along with the control.
TestControl::TestControl(TestControlHooks hooks, QObject* parent)
    : QObject(parent), m_hooks(std::move(hooks)),
      m_input(std::make_unique<AppTestControl>(
          [this](const QString& command, const QString& argument) { onCommand(command, argument); })) {}

TestControl::~TestControl() = default;

bool TestControl::screensEnabledByEnvironment() {
    return qEnvironmentVariable("TAVRIMEX_TEST_UI") == QLatin1String("1");
}

UiPort* TestControl::wrapUi(UiPort* inner) {
    if (screensEnabledByEnvironment()) {
        // Driven through the screens (ui-* commands): questions, toasts and the pairing page
        // go to the real window, as for a person.
        m_port = inner;
        return inner;
    }
    // m_ui owns the port, while m_port and the caller hold plain pointers to it. It therefore has
    // to live as long as the network side uses it, and a second call would destroy the port handed
    // out by the first.
    m_ui = std::make_unique<TestUiPort>(inner);
    m_port = m_ui.get();
    return m_port;
}

void TestControl::attachNetwork(NetworkServices& network) {
    // The control outlives the network side (the composition root destroys it later).
    NetworkServices* services = &network;
    // With this as the context object, the connections end when the control is destroyed.
    // Attaching reports nothing by itself; the first report comes with the first change after it.
    QObject::connect(&network.nearby(), &StateHolder::changed, this,
                     [this, services] { reportNearby(*services); });
    connect(&network.serverState(), &StateHolder::changed, this,
            [this, services] { reportPairingRequest(*services); });
}

void TestControl::reportPairingRequest(NetworkServices& network) {
    const auto& state = network.serverState().state();
    // The server state also changes for other reasons, so an event needs a handler, a candidate
    // and a decision not reported before. Comparing decisions instead of candidates lets the same
    // peer ask again later and be reported again.
    if (!state || !state->pairResponseHandler || !state->pairCandidate ||
        m_reportedPairing == state->pairResponseHandler) {
        return;
    }
    // The page "opens" and stays until the driver answers with "pair-answer yes|no"; the
    // request itself waits on its decision, as it does behind a real page.
    m_reportedPairing = state->pairResponseHandler;
    const FavoriteDevice& candidate = *state->pairCandidate;
    Json payload = Json::object();
    payload["alias"] = candidate.alias.toStdString();
    payload["fingerprint"] = candidate.fingerprint.toStdString();
    payload["ip"] = candidate.ip.toStdString();
    payload["port"] = candidate.port;
    reportEvent(QStringLiteral("pairing-request"), payload);
}

void TestControl::reportNearby(NetworkServices& network) {
    QStringList ips;
    for (const auto& [ip, device] : network.nearby().state().devices) {
        ips.push_back(ip);
    }
    // A device that changes its alias or port but not its address causes no event. The remembered
    // list starts empty, so an empty first list is silent, while going from one device to none is
    // reported with an empty "ips".
    if (ips == m_reportedIps) {
        return;
    }
    m_reportedIps = ips;
    Json list = Json::array();
    for (const QString& ip : ips) {
        list.push_back(ip.toStdString());
    }
    reportEvent(QStringLiteral("nearby"), Json{{"ips", list}});
}

namespace {

// What holds the screens' images now: those the app's providers made that are still alive (in
// Qt Quick's pixmap store, its items and the textures waiting for upload), and the distinct
// pictures the window's image items show, at 4 bytes a pixel of their source size (each also has
// a texture of about that size).
Json imagesJson() {
    const ProvidedImages provided = providedImagesAlive();
    qint64 items = 0;
    QSet<QString> distinct;
    qint64 shownBytes = 0;
    // An explicit stack walks the whole item tree, so its depth does not use up call stack.
    // Without a window it stays empty and the "shown" figures are 0.
    std::vector<QQuickItem*> pending;
    if (QQuickWindow* window = test_control::findQuickWindow()) {
        pending.push_back(window->contentItem());
    }
    while (!pending.empty()) {
        QQuickItem* item = pending.back();
        pending.pop_back();
        const QList<QQuickItem*> children = item->childItems();
        // Children are queued before the type test below, because images usually sit inside items
        // that are not images themselves.
        pending.insert(pending.end(), children.begin(), children.end());
        // Image, BorderImage, AnimatedImage and the controls' IconImage.
        if (!item->inherits("QQuickImageBase")) {
            continue;
        }
        // Counts every image item, even one with no source or with nothing loaded yet; the
        // distinct pictures and their bytes leave those out.
        ++items;
        const QUrl source = item->property("source").toUrl();
        const QSize size = item->property("sourceSize").toSize();
        if (source.isEmpty() || size.isEmpty()) {
            continue;
        }
        // The size is part of the key, so one source at two sizes counts as two pictures. Three
        // items showing the same source at 100 x 50 give items 3, distinct 1 and 100 * 50 * 4 =
        // 20000 bytes.
        const QString key =
            QStringLiteral("%1 %2x%3").arg(source.toString()).arg(size.width()).arg(size.height());
        if (!distinct.contains(key)) {
            distinct.insert(key);
            // The cast comes first so that the whole product is computed in 64 bits.
            shownBytes += qint64(size.width()) * size.height() * 4;
        }
    }
    // cacheLimit is in kilobytes, hence the factor: a limit of 10240 is reported as 10485760
    // bytes.
    return Json{{"provided", Json{{"count", provided.count}, {"bytes", provided.bytes}}},
                {"shown", Json{{"items", items}, {"distinct", distinct.size()}, {"bytes", shownBytes}}},
                {"pixmapCacheLimitBytes", qint64(QPixmapCache::cacheLimit()) * 1024}};
}

} // namespace

void TestControl::onCommand(const QString& command, const QString& argument) {
    qCInfo(lcInit).noquote() << "Test control:" << logSafe(command) << logSafe(argument);
    // The commands from here down to "images" do not use the network side, so they are handled
    // before it is asked for and work while the app is still starting. The three hook commands
    // write no answer line here.
    if (command == QLatin1String("tray-menu")) {
        m_hooks.trayMenu(argument);
        return;
    }
    if (command == QLatin1String("close-window")) {
        m_hooks.closeWindow();
        return;
    }
    if (command == QLatin1String("system-event")) {
        m_hooks.systemEvent(argument);
        return;
    }
    if (test_control::isUiCommand(command)) {
        test_control::runUiCommand(command, argument);
        return;
    }
    if (command == QLatin1String("images")) {
        replyOk(command, imagesJson());
        return;
    }
    // Asked for anew with every command, since the network side may start after the control. An
    // unset hook and a null result are treated alike.
    NetworkServices* network = m_hooks.network ? m_hooks.network() : nullptr;
    if (!network) {
        replyError(command, QStringLiteral("the app has not started its network side yet"));
        return;
    }
    // These four read the current state and answer before the next line is handled.
    if (command == QLatin1String("this")) {
        replyOk(command, toJson(network->thisDevice()));
    } else if (command == QLatin1String("devices")) {
        replyOk(command, devicesJson(network->nearby().state()));
    } else if (command == QLatin1String("favorites")) {
        replyOk(command, favoritesJson(network->container().favorites().state()));
    } else if (command == QLatin1String("history")) {
        Json out = Json::array();
        for (const PowerHistoryEntry& entry : network->container().history().state()) {
            out.push_back(toJson(entry));
        }
        replyOk(command, out);
    } else {
        // The task is not kept: the coroutine starts at once and goes on by itself after its first
        // suspension, holding its own copies of the command and arguments. Several can be under
        // way together, so answers may come in another order than their commands; each names its
        // command. Repeated blanks are dropped: "display-off  ab12  30" gives three arguments.
        runCommand(network, m_port, command, argument.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }
}

} // namespace tavrimex

namespace tavrimex {

// The test build's extension: the control, when the environment enables it for this run.
std::unique_ptr<AppExtension> createAppExtension(AppExtensionHooks hooks) {
    // Null means no extension for this run; no TestControl is built, so standard input is left
    // unread.
    if (!TestControl::enabledByEnvironment()) {
        return nullptr;
    }
    return std::make_unique<TestControl>(std::move(hooks));
}

} // namespace tavrimex
