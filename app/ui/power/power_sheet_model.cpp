/*
 * Ties one power sheet's panel to the flow that carries out its actions. The constructor gives the
 * panel its query ports, opened and closed start and dispose of the panel, and a tap becomes a
 * detached flow that may outlast the sheet.
 */
#include "ui/power/power_sheet_model.h"

#include "core/async/detach.h"
#include "ui/power/power_panel_query_ports.h"

namespace tavrimex {

// The panel is built in the body because its context first needs the plain pointer to the queries.
// m_queries is declared before m_panel and so is destroyed after it, which keeps that pointer
// valid for the panel's whole life.
PowerSheetModel::PowerSheetModel(std::shared_ptr<PowerPanelQueryPorts> queries, PowerPanelPorts context,
                                 PowerActionFlowPorts env, FavoriteDevice favorite,
                                 std::optional<Device> device, bool isThisDevice, QObject* parent)
    : QObject(parent), m_queries(std::move(queries)), m_flow(std::move(env)) {
    context.queries = m_queries.get();
    m_panel = std::make_unique<PowerPanelViewModel>(std::move(context), std::move(favorite),
                                                    std::move(device), isThisDevice);
}

PowerSheetModel::~PowerSheetModel() = default;

void PowerSheetModel::tap(int row) {
    const QList<ActionTile>& tiles = m_panel->tiles()->tiles();
    if (row < 0 || row >= tiles.size() || !tiles[row].enabled) {
        return;
    }
    // Copied, since the panel's list may change once the flow starts.
    const ActionTile tile = tiles[row];
    // Lets a flow that is still running notice that the panel has been deleted.
    QPointer<PowerPanelViewModel> panel(m_panel.get());
    if (tile.displayToggle) {
        detach(m_flow.toggleDisplay(panel));
    } else {
        detach(m_flow.sendPowerAction(panel, tile.action));
    }
}

void PowerSheetModel::opened() {
    m_panel->start();
}

// PowerScreens::openSheet calls this after the dialog has closed and before it schedules the
// deletion.
void PowerSheetModel::closed() {
    m_panel->dispose();
}

} // namespace tavrimex
