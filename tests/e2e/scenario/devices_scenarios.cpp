/*
 * Puts the devices page and its dialogs into fixed states, one per scenario name, so that they can
 * be shown without real peers. The returned area pairs the names with one coroutine, which stores
 * made-up favorites, opens the devices tab and, depending on the name, shows a dialog over it.
 * Pairing scenarios leave earlier: they publish a made-up server state and show the pairing page
 * without opening the tab. View models get canned network callbacks or none, and belong to the
 * window because they must outlive the coroutine that creates them.
 */
#include "ui_scenario_area.h"

#include "core/favorites/favorites_notifier.h"
#include "core/providers/provider_container.h"
#include "core/settings/settings_notifier.h"
#include "i18n/locale_settings.h"
#include "network/server/server_state.h"
#include "translations.h"
#include "ui/devices/allowed_actions_view_model.h"
#include "ui/devices/nearby_devices_view_model.h"
#include "ui/devices/pairing_request_view_model.h"
#include "ui/shared/app_services.h"
#include "ui/shared/power_sources.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/ui_context.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace tavrimex {

namespace {

// Would turn bold or fetch an image if a view rendered it as rich text.
const QString kHostile = QStringLiteral("<b>Den</b> <img src=\"http://127.0.0.1:9/x.png\">");

// Derives id, pair id and address from the fingerprint, which must not be empty. The last address
// byte is 10 plus the first character's code modulo 50, so 10 to 59: "9" has code 57 and gives 17.
// Fingerprints can share an address, but their first six characters must differ to keep the pair
// ids apart.
FavoriteDevice fixtureFavorite(const QString& alias, DeviceType type, const QString& fingerprint) {
    FavoriteDevice f;
    f.id = QStringLiteral("id-") + fingerprint.left(8);
    f.fingerprint = fingerprint;
    f.ip = QStringLiteral("192.0.2.") + QString::number(10 + fingerprint.at(0).unicode() % 50);
    f.port = 41285;
    f.alias = alias;
    f.deviceType = type;
    f.pairId = QStringLiteral("pair-") + fingerprint.left(6);
    return f;
}

// The studio computer has to stay first: the allowed-actions and nearby scenarios take it with
// front().
QList<FavoriteDevice> fixtureFavorites() {
    FavoriteDevice studio = fixtureFavorite(QStringLiteral("Studio PC"), DeviceType::windows,
                                            QStringLiteral("1a2b3c4d5e6f708192a3b4c5d6e7f80912345678"));
    // Set next to the original alias, so the fixtures include a device that has both names.
    studio.editedAlias = QStringLiteral("Studio (upstairs)");
    return {studio,
            fixtureFavorite(QStringLiteral("MacBook Air"), DeviceType::mac,
                            QStringLiteral("9f8e7d6c5b4a39281706f5e4d3c2b1a098765432")),
            fixtureFavorite(kHostile, DeviceType::linux,
                            QStringLiteral("00ff11ee22dd33cc44bb55aa6699887766554433"))};
}

// The server's published state with one waiting request, as the server would publish it.
class ScenarioServerState : public ServerStateValue {
public:
    // Starts with no server state at all; the scenario publishes one before it builds the page.
    explicit ScenarioServerState(QObject* parent) : ServerStateValue(std::nullopt) { setParent(parent); }
    using ServerStateValue::publish;
};

// The app's current texts (the scenario runs in the real app), else English.
TextSource textsOf(UiContext& context) {
    // The returned source looks the translations up at each call, so it follows a language change.
    // It holds a pointer into the services, which must outlive it.
    if (AppServices* services = context.services()) {
        LocaleSettings* locale = &services->locale;
        return [locale]() -> const Translations& { return locale->currentTranslations(); };
    }
    // Static because the source returns a reference to it long after this function has ended.
    static const Translations english;
    return []() -> const Translations& { return english; };
}

// The list is taken by value, so the coroutine owns its copy while it is suspended. Each dispatch
// is awaited before the next, which stores the favorites in list order.
QCoro::Task<bool> storeFavorites(ProviderContainer& container, QList<FavoriteDevice> list) {
    for (const FavoriteDevice& f : list) {
        const AddFavoriteAction add{f};
        co_await container.favorites().dispatch(add);
    }
    co_return true;
}

} // namespace

UiScenarioArea devicesScenarios() {
    UiScenarioArea area;
    area.names = {QStringLiteral("devices-light"),
                  QStringLiteral("devices-dark"),
                  QStringLiteral("devices-empty-light"),
                  QStringLiteral("devices-allowed-light"),
                  QStringLiteral("devices-allowed-dark"),
                  QStringLiteral("devices-nearby-light"),
                  QStringLiteral("devices-address-light"),
                  QStringLiteral("devices-pairing-light"),
                  QStringLiteral("devices-pairing-dark"),
                  QStringLiteral("devices-pairing-expired-light"),
                  QStringLiteral("devices-pairing-compact-light")};
    // Light and dark variants share a branch, since nothing here looks at that part of the name.
    // The lambda captures nothing, so the suspended coroutine does not depend on the closure
    // object.
    area.run = [](QString name, ProviderContainer& container, UiContext& context,
                  QQuickWindow& window) -> QCoro::Task<bool> {
        // The empty scenario skips storing but clears nothing, so it relies on a container that
        // holds no favorites yet.
        const bool empty = name == QStringLiteral("devices-empty-light");
        if (!empty) {
            // Named first: the GCC 12 coroutine rules in the README.
            const QList<FavoriteDevice> favorites = fixtureFavorites();
            co_await storeFavorites(container, favorites);
        }
        if (name.startsWith(QStringLiteral("devices-pairing"))) {
            if (name == QStringLiteral("devices-pairing-compact-light")) {
                // Below 606 of height the page is compact.
                window.resize(460, 580);
            }
            auto* server = new ScenarioServerState(&window);
            FavoriteDevice candidate =
                fixtureFavorite(QStringLiteral("Office laptop ") + kHostile, DeviceType::windows,
                                QStringLiteral("c0ffee12ab34cd56ef7890aa11bb22cc33dd44ee"));
            candidate.ip = QStringLiteral("192.0.2.77");
            ServerState state;
            state.alias = QStringLiteral("This PC");
            state.port = 41285;
            state.pairFingerprint = candidate.fingerprint;
            state.pairCandidate = candidate;
            state.pairResponseHandler = PairingDecision();
            // Published before the view model is built, so the model finds the request already
            // waiting.
            server->publish(state);
            DevicesNetworkPorts network;
            // Reports the request as answered at once, without contacting a peer.
            network.answerPairing = [](bool, FavoriteDevice) -> QCoro::Task<PairingAnswerResult> {
                co_return PairingAnswerResult::answered;
            };
            network.ownFingerprint = [] {
                return QStringLiteral("5a17e0b9d3c24f68a1e7bb0c9d2f4e61a8b3c5d7");
            };
            auto* page = new PairingRequestViewModel(*server, DevicesDialogPorts{}, network, textsOf(context),
                                                     &window);
            if (name == QStringLiteral("devices-pairing-expired-light")) {
                // The request ends after the model was built on it, so the model meets a request
                // that goes away, not a server that never had one. Fingerprint, candidate and
                // handler are reset together, as they were set together.
                ServerState ended = state;
                ended.pairFingerprint.reset();
                ended.pairCandidate.reset();
                ended.pairResponseHandler.reset();
                server->publish(ended);
            }
            context.dialogs()->showView(QStringLiteral("PairingRequestPage"), page);
            co_return true;
        }
        QQuickItem* page =
            co_await showShellTab(container, window, HomeTab::devices, QStringLiteral("devicesPage"));
        // Without the page there is nothing to put a dialog over, so the scenario reports failure.
        if (!page) {
            co_return false;
        }
        if (name.startsWith(QStringLiteral("devices-allowed"))) {
            // Changes a copy; the stored favorite keeps its permissions. The mask below is 1022 -
            // 16 = 1006: bits 1 to 9 without bit 4.
            FavoriteDevice device = fixtureFavorites().front();
            // Display on without display off: the display row shows unticked.
            device.allowedPowerActions = 1022 & ~(1 << 4);
            auto* model = new AllowedActionsViewModel(device, &window);
            context.dialogs()->showView(QStringLiteral("AllowedActionsDialog"), model);
        } else if (name == QStringLiteral("devices-nearby-light")) {
            auto* sources = new PowerSources(&window);
            Device desk;
            desk.ip = QStringLiteral("192.0.2.31");
            desk.port = 41285;
            desk.fingerprint = QStringLiteral("77aa");
            desk.alias = QStringLiteral("Desk PC");
            desk.deviceType = DeviceType::windows;
            // Copied from the desk computer, so the two differ just in address, fingerprint and
            // name.
            Device hostile = desk;
            hostile.ip = QStringLiteral("192.0.2.32");
            hostile.fingerprint = QStringLiteral("88bb");
            hostile.alias = kHostile;
            // A paired device is never offered again.
            Device paired = desk;
            paired.ip = QStringLiteral("192.0.2.33");
            paired.fingerprint = fixtureFavorites().front().fingerprint;
            paired.alias = QStringLiteral("Studio PC");
            sources->setFavorites(container.favorites().state());
            sources->setNearby({desk, hostile, paired}, true);
            DevicesNetworkPorts network;
            // Finishes at once, so no real scan adds devices to the fixed list.
            network.smartScan = [](bool, bool) -> QCoro::Task<> { co_return; };
            auto* model = new NearbyDevicesViewModel(*sources, network, &window);
            context.dialogs()->showView(QStringLiteral("NearbyDevicesDialog"), model);
        } else if (name == QStringLiteral("devices-address-light")) {
            DevicesNetworkPorts network;
            auto* model = new AddDeviceByAddressViewModel(container.settings().state().port, network,
                                                          textsOf(context), &window);
            // An address with a path after it, submitted before the dialog is shown, so the dialog
            // opens with the outcome already in the model.
            model->setAddress(QStringLiteral("192.168.0.7/admin"));
            model->submit();
            context.dialogs()->showView(QStringLiteral("AddDeviceByAddressDialog"), model);
        }
        // Also reached by names without a dialog, such as "devices-light" and
        // "devices-empty-light", where the opened tab is the whole scenario.
        co_return true;
    };
    return area;
}

} // namespace tavrimex
