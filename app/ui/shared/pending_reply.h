#pragma once

#include <QCoroSignal>
#include <QObject>
#include <QVariant>

#include <memory>

namespace tavrimex {

// One answer a flow waits for from QML (a page animation that ended, a save dialog that
// closed). The flow keeps it alive through a shared pointer while it waits; the screen that
// owns the other end answers it, and answers null when it goes first, so no flow waits for
// a screen that is gone.
class PendingReply : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isDone() const { return m_done; }
    const QVariant& value() const { return m_value; }

    // The first answer wins.
    void finish(const QVariant& value = {}) {
        if (m_done) {
            return;
        }
        m_done = true;
        m_value = value;
        emit finished();
    }

signals:
    void finished();

private:
    QVariant m_value;
    bool m_done = false;
};

// Waits for the reply and gives its value.
inline QCoro::Task<QVariant> awaitReply(std::shared_ptr<PendingReply> reply) {
    if (!reply->isDone()) {
        co_await qCoro(reply.get(), &PendingReply::finished);
    }
    co_return reply->value();
}

} // namespace tavrimex
