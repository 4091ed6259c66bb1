/*
 * Runs one prober request, chosen by a member pointer, and turns a std::exception into an empty
 * answer.
 */
#include "network/presence/quiet_probe.h"

#include "core/logging.h"

namespace tavrimex {

QCoro::Task<std::optional<Device>> probeQuietly(PeerProber& prober, QuietProbe probe, QString ip, int port,
                                                std::optional<QString> expectedFingerprint) {
    qCDebug(lcNearbyDevices).noquote() << probe.startText << ip;
    std::optional<Device> answer;
    try {
        // Assigned only on success, so after a throw the answer is still empty when it is
        // returned.
        answer = co_await (prober.*probe.request)(ip, port, expectedFingerprint);
    } catch (const std::exception& e) {
        qCDebug(lcNearbyDevices).noquote()
            << probe.failureText << ip << "failed:" << logSafe(QString::fromUtf8(e.what()));
    }
    co_return answer;
}

} // namespace tavrimex
