#pragma once

#include <QObject>

#include <utility>

namespace tavrimex {

// Base of every long-lived holder: one signal, sent after the held value was replaced.
// Holders derive from ValueHolder without Q_OBJECT of their own; this keeps moc away from
// headers that pull in coroutine and record headers it cannot parse (its predefined
// `linux` macro collides with DeviceType::linux).
class StateHolder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void changed();
};

// Holds one immutable value, replaces it whole and tells its listeners. Readers keep the
// copy they read; a later change publishes a new value.
template <typename T> class ValueHolder : public StateHolder {
public:
    explicit ValueHolder(T initial = T{}, QObject* parent = nullptr)
        : StateHolder(parent), m_state(std::move(initial)) {}

    const T& state() const { return m_state; }

protected:
    // Publishes a new value; an equal one changes nothing and notifies nobody.
    void publish(T next) {
        if (next == m_state) {
            return;
        }
        m_state = std::move(next);
        emit changed();
    }

private:
    T m_state;
};

} // namespace tavrimex
