/*
 * Appends lines to a bounded list in memory, echoes them to the log and publishes the changed list
 * as a whole.
 */
#include "core/network_log/network_log_notifier.h"

#include "core/logging.h"

namespace tavrimex {

// An empty clock is replaced here, so appendNetworkLog can call m_clock without a test.
NetworkLogNotifier::NetworkLogNotifier(Clock clock, QObject* parent)
    : ValueHolder<NetworkLogList>({}, parent),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })) {}

void NetworkLogNotifier::appendNetworkLog(const QString& line) {
    qCInfo(lcNetwork).noquote() << line;
    NetworkLogList next = state();
    next.push_back({m_clock(), line});
    // With 300 lines held, a new one makes 301 and the oldest is removed.
    if (next.size() > kMaxNetworkLogEntries) {
        next.remove(0, next.size() - kMaxNetworkLogEntries);
    }
    publish(std::move(next));
}

void NetworkLogNotifier::clearNetworkLog() {
    publish({});
}

} // namespace tavrimex
