/*
 * Tallies delivered events under a text key that joins the event's name with a description of its
 * receiver. The filter is installed once, in the constructor, and stays; start and stop merely
 * switch m_counting, so outside a count an event costs one flag test.
 */
#include "event_census.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaEnum>
#include <QTimer>

namespace tavrimex::test_control {

namespace {

// Events that every delivered event brings along or that only the census itself causes.
bool counted(QEvent::Type type) {
    switch (type) {
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::ChildPolished:
    case QEvent::DeferredDelete:
        return false;
    default:
        return true;
    }
}

std::string receiverOf(const QObject* object) {
    std::string text = object->metaObject()->className();
    if (!object->objectName().isEmpty()) {
        text += " \"" + object->objectName().toStdString() + "\"";
    }
    if (const auto* timer = qobject_cast<const QTimer*>(object)) {
        text +=
            " every " + std::to_string(timer->interval()) + " ms" + (timer->isSingleShot() ? " once" : "");
    }
    // Names one ancestor as the place to look: the nearest with an object name, else the root.
    // Unnamed ones in between are skipped.
    for (const QObject* p = object->parent(); p; p = p->parent()) {
        if (!p->objectName().isEmpty() || p->parent() == nullptr) {
            text += std::string(" in ") + p->metaObject()->className();
            if (!p->objectName().isEmpty()) {
                text += " \"" + p->objectName().toStdString() + "\"";
            }
            break;
        }
    }
    return text;
}

} // namespace

EventCensus::EventCensus(QObject* parent) : QObject(parent) {
    QCoreApplication::instance()->installEventFilter(this);
}

void EventCensus::start() {
    m_counts.clear();
    m_counting = true;
}

std::map<std::string, int> EventCensus::stop() {
    m_counting = false;
    // Moving hands the map over without a copy; start clears m_counts before it is used again.
    return std::move(m_counts);
}

bool EventCensus::eventFilter(QObject* watched, QEvent* event) {
    if (m_counting && counted(event->type())) {
        // valueToKey gives null for a type without an enumerator, such as an application's own,
        // which is then listed by number, as in "Event1001".
        const char* kind = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
        const std::string name = kind ? std::string(kind) : "Event" + std::to_string(int(event->type()));
        ++m_counts[name + " " + receiverOf(watched)];
    }
    // False lets the event go on to its receiver, so counting does not change what the app does.
    return false;
}

} // namespace tavrimex::test_control
