#pragma once

#include "ui/shared/navigator.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tavrimex {

// The navigator over the QML window: every page, sheet and dialog registers itself while it
// is open, and the window's one Escape shortcut closes the newest. Routes are QML items with
// a `dismiss()` function that closes them without an answer.
class RouteStack : public QObject, public Navigator {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reached through UiContext.navigator")
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
    Q_PROPERTY(bool mounted READ isMounted NOTIFY mountedChanged)
    // The newest open route (what the window's pointer and keys go to), null when none: the
    // toast bar keeps clear of it.
    Q_PROPERTY(QObject* top READ top NOTIFY depthChanged)
public:
    enum class RouteKind { Page, Sheet, Dialog };
    Q_ENUM(RouteKind)

    explicit RouteStack(QObject* parent = nullptr);
    ~RouteStack() override;

    bool isMounted() const override { return m_mounted; }
    Q_INVOKABLE bool closeTop() override;
    int depth() const override;

    // A route opened; pushing one already on the stack moves it to the top.
    Q_INVOKABLE void push(QObject* route, tavrimex::RouteStack::RouteKind kind);
    // A route closed by itself (answered, dismissed or destroyed).
    Q_INVOKABLE void remove(QObject* route);
    // The kind of the top route, for the shell; Page when empty.
    RouteKind topKind() const;
    QObject* top() const;

    // Set by the shell when the window's root is up, and cleared before it goes.
    void setMounted(bool mounted);

signals:
    void depthChanged();
    void mountedChanged();

private slots:
    void onRouteDestroyed();

private:
    struct Route {
        QPointer<QObject> item;
        RouteKind kind = RouteKind::Page;
    };
    void prune();

    std::vector<Route> m_routes;
    bool m_mounted = false;
};

} // namespace tavrimex
