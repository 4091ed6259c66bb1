#pragma once

#include "ui/power/power_action_flow.h"
#include "ui/power/power_panel_view_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavrimex {

class PowerPanelQueryPorts;

// The power action sheet's model: the panel's state and rules, and the taps on its tiles,
// each of which runs the power action flow. The sheet's view starts the panel's refresh
// when it opens and stops it when it closes.
class PowerSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by PowerScreens for each sheet")
    Q_PROPERTY(tavrimex::PowerPanelViewModel* panel READ panel CONSTANT)

public:
    // The panel queries are shared: a flow or query still running when the sheet has gone
    // keeps it alive.
    PowerSheetModel(std::shared_ptr<PowerPanelQueryPorts> queries, PowerPanelPorts context,
                    PowerActionFlowPorts env, FavoriteDevice favorite, std::optional<Device> device,
                    bool isThisDevice, QObject* parent = nullptr);
    ~PowerSheetModel() override;

    PowerPanelViewModel* panel() const { return m_panel.get(); }

    // A tap on the tile in that row of the panel's tiles; a disabled tile ignores it.
    Q_INVOKABLE void tap(int row);
    Q_INVOKABLE void opened();
    Q_INVOKABLE void closed();

private:
    std::shared_ptr<PowerPanelQueryPorts> m_queries;
    PowerActionFlow m_flow;
    std::unique_ptr<PowerPanelViewModel> m_panel;
};

} // namespace tavrimex
