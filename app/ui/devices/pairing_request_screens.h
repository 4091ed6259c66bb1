#pragma once

#include "network/server/pairing_decision.h"

// moc cannot parse the JSON library that the record headers pull in; it needs only the
// declarations below, so it skips the view model's header.
#ifndef Q_MOC_RUN
#include "ui/devices/pairing_request_view_model.h"
#endif

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

namespace tavrimex {

class UiContext;

// The pairing page's model under its own name, for the page's typed property.
struct PairingRequestViewModelForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::PairingRequestViewModel)
    QML_NAMED_ELEMENT(PairingRequestViewModel)
    QML_UNCREATABLE("Made by PairingRequestScreens")
};

// Brings up the pairing request page over everything as soon as a request starts to wait,
// whichever tab shows and whether or not the devices tab was ever opened: the shell declares
// it beside its pages. One page per request; a newer request replaces an older page, and a
// request that arrived before the window was up opens its page once it is. It builds over the
// window's UI context as soon as it is made (classBegin); without the app's services
// (component tests) it opens nothing.
class PairingRequestScreens : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

public:
    explicit PairingRequestScreens(QObject* parent = nullptr);
    ~PairingRequestScreens() override;

    void classBegin() override;
    void componentComplete() override {}

private:
    // Over the window's context; null follows nothing.
    void build(UiContext* context);
    void followPairingRequest();
    QCoro::Task<> showPairingPage();

    QPointer<UiContext> m_context;
    // The request whose page was opened last, so each request opens one page.
    std::optional<PairingDecision> m_shownPairing;
    // The page on screen, closed when a newer request replaces it.
    QPointer<QObject> m_pairingPage;
};

} // namespace tavrimex
