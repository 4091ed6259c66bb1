#pragma once

#include "core/network_log/log_entry.h"
#include "core/state_holder.h"

#include <QList>

#include <functional>

namespace tavrimex {

using NetworkLogList = QList<LogEntry>;

// Lines kept by the network log; older ones drop off the front.
inline constexpr int kMaxNetworkLogEntries = 300;

// The in-memory network log, oldest line first, at most 300 lines. Every line also goes to
// the "Network" logger at INFO so the console shows it. Nothing is persisted.
class NetworkLogNotifier : public ValueHolder<NetworkLogList> {
public:
    using Clock = std::function<QDateTime()>;

    explicit NetworkLogNotifier(Clock clock = {}, QObject* parent = nullptr);

    // Synchronous and never fails: lines appear in the order of the calls.
    void appendNetworkLog(const QString& line);
    void clearNetworkLog();

private:
    Clock m_clock;
};

} // namespace tavrimex
