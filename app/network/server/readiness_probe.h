#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <stdexcept>

namespace tavrimex {

inline constexpr int kReadinessAttempts = 20;
inline constexpr std::chrono::milliseconds kReadinessPause{50};
inline constexpr std::chrono::milliseconds kReadinessConnectTimeout{500};

struct ReadinessOptions {
    int attempts = kReadinessAttempts;
    std::chrono::milliseconds pause = kReadinessPause;
    std::chrono::milliseconds attemptTimeout = kReadinessConnectTimeout;
};

// The server never became ready; what() carries the last error and the probe's URL.
class ServerNotReady : public std::runtime_error {
public:
    ServerNotReady(const std::string& message, QString url)
        : std::runtime_error(message), m_url(std::move(url)) {}
    const QString& url() const { return m_url; }

private:
    QString m_url;
};

// waitForServerReady: the server is ready when it refuses to describe itself to itself:
// GET info on 127.0.0.1 with its own fingerprint as deviceId answers 412. Any other
// status (a 429 of a spent info limit included) or failure counts as not ready.
QCoro::Task<> waitForServerReady(QString ownFingerprint, quint16 port, ReadinessOptions options);
inline QCoro::Task<> waitForServerReady(QString ownFingerprint, quint16 port) {
    return waitForServerReady(std::move(ownFingerprint), port, ReadinessOptions{});
}

} // namespace tavrimex
