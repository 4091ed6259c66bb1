#include "ui_scenario_area.h"

#include "core/favorites/favorites_notifier.h"
#include "core/providers/provider_container.h"
#include "i18n/locale_settings.h"
#include "network/power/keep_awake_notifier.h"
#include "network/presence/nearby_devices_notifier.h"
#include "network/services/network_services.h"
#include "ui/power/keep_awake_dialog_view_model.h"
#include "ui/power/power_screens.h"
#include "ui/shared/app_services.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/ui_context.h"

#include <QHostAddress>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTcpServer>

#include <vector>

namespace tavrimex {

namespace {

// Fixture peers sit on loopback addresses: nothing the screens start may reach a real
// network, and nothing answers there.
const QString kOfficeFingerprint = QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f9001122334");
const QString kStudioFingerprint = QStringLiteral("b1b2c3d4e5f60718293a4b5c6d7e8f9001122335");
const QString kDenFingerprint = QStringLiteral("c1b2c3d4e5f60718293a4b5c6d7e8f9001122336");
const QString kKitchenFingerprint = QStringLiteral("d1b2c3d4e5f60718293a4b5c6d7e8f9001122337");
// A name that would turn bold if a tile rendered it as rich text.
const QString kHostileAlias = QStringLiteral("<b>Den</b> PC");

FavoriteDevice favorite(const QString& alias, DeviceType type, const QString& fingerprint, const QString& ip,
                        const QString& model) {
    FavoriteDevice f;
    f.id = QStringLiteral("scenario-") + fingerprint.left(8);
    f.fingerprint = fingerprint;
    f.ip = ip;
    f.port = 41285;
    f.alias = alias;
    f.deviceType = type;
    f.deviceModel = model;
    f.pairId = QStringLiteral("scenario-pair-") + fingerprint.left(8);
    return f;
}

Device online(const FavoriteDevice& f) {
    Device d;
    d.ip = f.ip;
    d.port = f.port;
    d.fingerprint = f.fingerprint;
    d.alias = f.alias;
    d.deviceModel = f.deviceModel;
    d.deviceType = f.deviceType;
    d.allowedPowerActions = f.remoteAllowedPowerActions;
    return d;
}

struct Fixture {
    FavoriteDevice office;
    FavoriteDevice studio;
    FavoriteDevice den;
    Device kitchen;
};

Fixture fixture() {
    Fixture f;
    f.office = favorite(QStringLiteral("Office PC"), DeviceType::windows, kOfficeFingerprint,
                        QStringLiteral("127.0.0.21"), QStringLiteral("ThinkCentre M90"));
    // The office computer does not let this one restart it.
    f.office.remoteAllowedPowerActions &= ~(1 << powerActionIndex(PowerAction::restart));
    f.studio = favorite(QStringLiteral("Studio Mac"), DeviceType::mac, kStudioFingerprint,
                        QStringLiteral("127.0.0.22"), QStringLiteral("Mac mini"));
    f.studio.macAddresses = QStringList{QStringLiteral("3c:22:fb:10:20:30")};
    f.den =
        favorite(kHostileAlias, DeviceType::linux, kDenFingerprint, QStringLiteral("127.0.0.23"), QString());
    f.den.deviceModel.reset();
    f.kitchen.ip = QStringLiteral("127.0.0.24");
    f.kitchen.port = 41285;
    f.kitchen.fingerprint = kKitchenFingerprint;
    f.kitchen.alias = QStringLiteral("Kitchen");
    f.kitchen.deviceType = DeviceType::windows;
    f.kitchen.deviceModel = QStringLiteral("Surface Pro");
    return f;
}

// The row of the tab that shows the favourite with this fingerprint.
int rowOf(PowerTabModel& tab, const QString& fingerprint) {
    for (int i = 0; i < tab.rowCount(); ++i) {
        if (tab.rowAt(i)->favorite.fingerprint == fingerprint) {
            return i;
        }
    }
    return -1;
}

QCoro::Task<bool> runPower(QString name, ProviderContainer& container, UiContext& context,
                           QQuickWindow& window) {
    AppServices* services = context.services();
    if (!services) {
        qWarning() << "The power scenarios need the app's services";
        co_return false;
    }
    Fixture f = fixture();
    if (name.startsWith(QStringLiteral("power-grid"))) {
        // The office computer takes the sheet's status queries but has not answered them
        // yet, so it stays listed (a peer that refuses them is rechecked and dropped). It
        // listens on a port of its own: on the app's port (41285 in the fixture) it would
        // race the app's own server, which answers for a stranger and gets it dropped.
        auto* silentPeer = new QTcpServer(&window);
        if (!silentPeer->listen(QHostAddress(f.office.ip), 0)) {
            qWarning().noquote() << "The fixture peer cannot listen:" << silentPeer->errorString();
            co_return false;
        }
        f.office.port = int(silentPeer->serverPort());
    }
    const bool empty = name.startsWith(QStringLiteral("power-empty"));
    if (!empty) {
        // Named, not braced temporaries: the GCC 12 coroutine rules in the README.
        const std::vector<FavoriteDevice> stored = {f.office, f.studio, f.den};
        for (const FavoriteDevice& fav : stored) {
            const AddFavoriteAction add{fav};
            co_await container.favorites().dispatch(add);
        }
        NearbyDevicesNotifier& nearby = services->network.nearby();
        nearby.upsertDevice(online(f.office));
        nearby.upsertDevice(online(f.den));
        nearby.upsertDevice(f.kitchen);
    } else {
        services->network.nearby().setScanningNow(true);
    }
    if (name.startsWith(QStringLiteral("power-tab"))) {
        // 1 h 2 min 5 s to go: the banner's countdown and ring.
        const std::optional<QString> requester;
        co_await services->network.keepAwake().startKeepAwake(3725, requester);
    }

    QQuickItem* page = co_await showShellTab(container, window, HomeTab::power, QStringLiteral("powerPage"));
    if (!page) {
        co_return false;
    }
    auto* screens = page->findChild<PowerScreens*>();
    if (!screens || !screens->tab()) {
        qWarning() << "The power page has no view models";
        co_return false;
    }
    if (name.startsWith(QStringLiteral("power-grid"))) {
        screens->tapRow(rowOf(*screens->tab(), f.office.fingerprint));
    } else if (name.startsWith(QStringLiteral("power-wake"))) {
        screens->tapRow(rowOf(*screens->tab(), f.studio.fingerprint));
    } else if (name.startsWith(QStringLiteral("power-keep-awake-dialog"))) {
        // Shown on its own, as the keep-awake tile opens it over the sheet.
        LocaleSettings* locale = &services->locale;
        auto* model = new KeepAwakeDialogViewModel(
            container.persistence(),
            [locale]() -> const Translations& { return locale->currentTranslations(); }, page);
        context.dialogs()->showView(QStringLiteral("KeepAwakeDialog"), model);
    }
    co_return true;
}

} // namespace

UiScenarioArea powerScenarios() {
    return {{QStringLiteral("power-tab-light"), QStringLiteral("power-tab-dark"),
             QStringLiteral("power-grid-light"), QStringLiteral("power-grid-dark"),
             QStringLiteral("power-wake-light"), QStringLiteral("power-empty-dark"),
             QStringLiteral("power-keep-awake-dialog-light")},
            runPower};
}

} // namespace tavrimex
