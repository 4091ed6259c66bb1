/*
 * Tracks open routes, newest last, through guarded pointers that turn null when a route is
 * destroyed. Routes enter by push() and leave by remove() or by closeTop(), which also asks the
 * route to close. The readers skip null entries, so their answers hold even before prune() has
 * run.
 */
#include "ui/shared/route_stack.h"

#include <QMetaObject>

#include <algorithm>

namespace tavrimex {

RouteStack::RouteStack(QObject* parent) : QObject(parent) {}

RouteStack::~RouteStack() = default;

int RouteStack::depth() const {
    return int(
        std::count_if(m_routes.begin(), m_routes.end(), [](const Route& r) { return !r.item.isNull(); }));
}

void RouteStack::prune() {
    std::erase_if(m_routes, [](const Route& r) { return r.item.isNull(); });
}

void RouteStack::push(QObject* route, RouteKind kind) {
    if (!route) {
        return;
    }
    prune();
    // The old entry goes first, so a route is listed once, with the kind given last.
    std::erase_if(m_routes, [route](const Route& r) { return r.item == route; });
    m_routes.push_back(Route{route, kind});
    // A route destroyed without closing (its window went) must not stay on the stack.
    connect(route, &QObject::destroyed, this, &RouteStack::onRouteDestroyed, Qt::UniqueConnection);
    emit depthChanged();
}

void RouteStack::onRouteDestroyed() {
    // QPointers are cleared before destroyed() is emitted, so the dead route is already null here
    // and needs no argument to find it.
    prune();
    emit depthChanged();
}

void RouteStack::remove(QObject* route) {
    const auto before = m_routes.size();
    // When closeTop() has already taken the route off, the route's own call finds nothing and
    // emits nothing, unless a null entry is swept out.
    std::erase_if(m_routes, [route](const Route& r) { return r.item == route || r.item.isNull(); });
    if (m_routes.size() != before) {
        emit depthChanged();
    }
}

RouteStack::RouteKind RouteStack::topKind() const {
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if (it->item) {
            return it->kind;
        }
    }
    return RouteKind::Page;
}

QObject* RouteStack::top() const {
    for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
        if (it->item) {
            return it->item;
        }
    }
    return nullptr;
}

bool RouteStack::closeTop() {
    prune();
    if (m_routes.empty()) {
        return false;
    }
    // A depthChanged handler may destroy the route before it is asked to close; this guarded copy
    // is then null and the call is skipped.
    const QPointer<QObject> top = m_routes.back().item;
    m_routes.pop_back();
    emit depthChanged();
    // Taken off first: a route whose dismiss() fails or re-enters still leaves the stack.
    if (top && !QMetaObject::invokeMethod(top, "dismiss")) {
        QMetaObject::invokeMethod(top, "close");
    }
    // True means a route was taken off, even if it has neither function.
    return true;
}

void RouteStack::setMounted(bool mounted) {
    if (m_mounted == mounted) {
        return;
    }
    m_mounted = mounted;
    emit mountedChanged();
}

} // namespace tavrimex
