#include "ui/devices/pairing_request_screens.h"

#include "network/server/server_state.h"
#include "network/services/network_services.h"
#include "ui/devices/devices_dialogs.h"
#include "ui/devices/devices_view_models.h"
#include "ui/devices/pairing_request_view_model.h"
#include "ui/shared/app_services.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/route_stack.h"
#include "ui/shared/ui_context.h"

#include <QQmlEngine>

namespace tavrimex {

PairingRequestScreens::PairingRequestScreens(QObject* parent) : QObject(parent) {}

PairingRequestScreens::~PairingRequestScreens() = default;

void PairingRequestScreens::classBegin() {
    build(UiContext::attachedTo(qmlEngine(this)));
}

void PairingRequestScreens::build(UiContext* context) {
    m_context = context;
    AppServices* services = context ? context->services() : nullptr;
    if (!services) {
        return;
    }
    connect(&services->network.serverState(), &StateHolder::changed, this,
            &PairingRequestScreens::followPairingRequest);
    // A request that arrived before the window was up opens its page once it is.
    connect(context->navigator(), &RouteStack::mountedChanged, this,
            &PairingRequestScreens::followPairingRequest);
    followPairingRequest();
}

void PairingRequestScreens::followPairingRequest() {
    AppServices* services = m_context ? m_context->services() : nullptr;
    if (!services || !m_context->navigator()->isMounted()) {
        return;
    }
    const auto& state = services->network.serverState().state();
    if (!state || !state->pairResponseHandler || !state->pairCandidate ||
        state->pairResponseHandler->isClosed() || m_shownPairing == state->pairResponseHandler) {
        return;
    }
    m_shownPairing = state->pairResponseHandler;
    (void)showPairingPage();
}

QCoro::Task<> PairingRequestScreens::showPairingPage() {
    QPointer<UiContext> context = m_context;
    AppServices* services = context->services();
    // Only one request waits at a time: a page still open for an older one (expired, or
    // answered elsewhere) gives way, and answering it no longer reaches anything.
    if (m_pairingPage) {
        QMetaObject::invokeMethod(m_pairingPage, "dismiss");
    }
    auto* model = makePairingRequestViewModel(*services, devicesDialogPortsFor(context)).release();
    m_pairingPage = model;
    // The network side goes before the screens at exit: a page torn down with the window
    // then has nothing left to answer.
    QPointer<QObject> network(&services->network.serverState());
    // The server's handler brings the window forward itself; the page needs only to be shown.
    co_await context->dialogs()->showView(QStringLiteral("PairingRequestPage"), model);
    // Every way the page closed that did not answer (back, Escape, a newer request) declines.
    if (network) {
        model->dismiss();
    }
    model->deleteLater();
}

} // namespace tavrimex
