#pragma once

#include "ui/netlog/network_log_view_model.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QWindow>
#include <QtQml/qqml.h>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavrimex {

// The page's model and its lines under their own names, for the views' typed properties.
struct NetworkLogViewModelForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::NetworkLogViewModel)
    QML_NAMED_ELEMENT(NetworkLogViewModel)
    QML_UNCREATABLE("Made by NetworkLogScreens")
};
struct NetworkLogLinesForeign {
    Q_GADGET
    QML_FOREIGN(tavrimex::NetworkLogLines)
    QML_NAMED_ELEMENT(NetworkLogLines)
    QML_UNCREATABLE("Made by NetworkLogScreens")
};

// The network log page's link to the running app: made by the page, it builds the page's
// view model over the app's services when the page is complete (none without services,
// where `model` stays null), with the media text of the page's window.
class NetworkLogScreens : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(tavrimex::NetworkLogViewModel* model READ model NOTIFY modelChanged)
public:
    explicit NetworkLogScreens(QObject* parent = nullptr);
    ~NetworkLogScreens() override;

    QWindow* window() const { return m_window; }
    void setWindow(QWindow* window);
    NetworkLogViewModel* model() const { return m_model.get(); }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void windowChanged();
    void modelChanged();

private:
    QPointer<QWindow> m_window;
    std::unique_ptr<NetworkLogViewModel> m_model;
};

// The media text of a window: its logical size, pixel ratio and the screen it is on, in the
// form "{size: 1280x800, devicePixelRatio: 1, screen: 1280x800 at 0,0}".
QString windowMediaText(const QWindow* window);

} // namespace tavrimex
