#pragma once

#include "core/async/lifetime_token.h"
#include "ui/power/device_type_menu_model.h"
#include "ui/power/keep_awake_banner_view_model.h"
#include "ui/power/keep_awake_dialog_view_model.h"
#include "ui/power/power_action_flow.h"
#include "ui/power/power_panel_view_model.h"
#include "ui/power/power_tab_model.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavrimex {

struct AppServices;
class PowerPanelQueryPorts;
class PowerSources;
class UiContext;

// The power tab's view models, seen from QML under their own names; made by PowerScreens.
struct PowerTabModelForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::PowerTabModel)
    QML_NAMED_ELEMENT(PowerTabModel)
    QML_UNCREATABLE("Made by PowerScreens")
};
struct DeviceTypeMenuModelForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::DeviceTypeMenuModel)
    QML_NAMED_ELEMENT(DeviceTypeMenuModel)
    QML_UNCREATABLE("Made by PowerScreens")
};
struct KeepAwakeBannerViewModelForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::KeepAwakeBannerViewModel)
    QML_NAMED_ELEMENT(KeepAwakeBannerViewModel)
    QML_UNCREATABLE("Made by PowerScreens")
};
struct PowerPanelViewModelForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::PowerPanelViewModel)
    QML_NAMED_ELEMENT(PowerPanelViewModel)
    QML_UNCREATABLE("Made by PowerScreens")
};
struct PowerActionTileModelForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::PowerActionTileModel)
    QML_NAMED_ELEMENT(PowerActionTileModel)
    QML_UNCREATABLE("Made by PowerScreens")
};
struct KeepAwakeDialogViewModelForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::KeepAwakeDialogViewModel)
    QML_NAMED_ELEMENT(KeepAwakeDialogViewModel)
    QML_UNCREATABLE("Made by PowerScreens")
};

// The power tab's adapter: created by the page, it builds the tab's view models over the
// window's UiContext (its shared power sources and the app's services) once the page is
// complete, and opens the tab's sheets and dialogs. Without services (component tests)
// nothing is built and `available` stays false.
class PowerScreens : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    Q_PROPERTY(tavrimex::PowerTabModel* tab READ tab NOTIFY availableChanged)
    Q_PROPERTY(tavrimex::DeviceTypeMenuModel* typeMenu READ typeMenu NOTIFY availableChanged)
    Q_PROPERTY(tavrimex::KeepAwakeBannerViewModel* banner READ banner NOTIFY availableChanged)
    Q_PROPERTY(bool confirmPowerActions READ confirmPowerActions NOTIFY settingsChanged)
    Q_PROPERTY(bool saveHistory READ saveHistory NOTIFY settingsChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    explicit PowerScreens(QObject* parent = nullptr);
    ~PowerScreens() override;

    void classBegin() override {}
    void componentComplete() override;

    bool available() const { return m_tab != nullptr; }
    PowerTabModel* tab() const { return m_tab.get(); }
    DeviceTypeMenuModel* typeMenu() const { return m_typeMenu.get(); }
    KeepAwakeBannerViewModel* banner() const { return m_banner.get(); }
    bool confirmPowerActions() const;
    bool saveHistory() const;
    // A refresh gesture's scan is running (the pull indicator stays while it does).
    bool refreshing() const { return m_refreshing; }

    // A tap on a row of the tab: pairing for an online peer that is not paired, the power
    // sheet otherwise.
    Q_INVOKABLE void tapRow(int row);
    // Both refresh gestures: a forced smart scan, not awaited by the caller.
    Q_INVOKABLE void refresh();
    // The banner's stop button.
    Q_INVOKABLE void stopLocalKeepAwake();
    // A pick in the type filter; the menu's tick moves at once.
    Q_INVOKABLE void toggleType(int type);
    // The quick-options sheet of the tab's action button.
    Q_INVOKABLE void openOptions();
    Q_INVOKABLE void setConfirmPowerActions(bool on);
    Q_INVOKABLE void setSaveHistory(bool on);

signals:
    void availableChanged();
    void settingsChanged();
    void refreshingChanged();

private:
    const Translations& texts() const;
    PowerActionFlowPorts flowPorts() const;
    QCoro::Task<> openSheet(FavoriteDevice favorite, std::optional<Device> device, bool isThisDevice);
    QCoro::Task<> runRefresh();
    QCoro::Task<> runStopLocalKeepAwake();

    UiContext* m_context = nullptr;
    AppServices* m_services = nullptr;
    PowerSources* m_sources = nullptr;
    std::unique_ptr<PowerTabModel> m_tab;
    std::unique_ptr<DeviceTypeMenuModel> m_typeMenu;
    std::unique_ptr<KeepAwakeBannerViewModel> m_banner;
    std::shared_ptr<PowerPanelQueryPorts> m_panelQueries;
    std::shared_ptr<PowerFlowCommandPorts> m_flowCommands;
    bool m_refreshing = false;
    LifetimeToken m_alive;
};

} // namespace tavrimex
