#pragma once

#include "core/records/device.h"
#include "network/presence/presence_ports.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tavrimex {

// One of the prober's requests and the words the registry's debug log gives it.
struct QuietProbe {
    QCoro::Task<std::optional<Device>> (PeerProber::*request)(QString ip, int port,
                                                              std::optional<QString> expectedFingerprint);
    // Logged before the address when the probe starts ("Checking").
    const char* startText;
    // Logged before the address and the error when the probe throws ("Probe of").
    const char* failureText;
};

// Sends the probe. To the registry a peer whose probe throws is one that did not answer:
// the error becomes nothing, kept only as a debug line.
QCoro::Task<std::optional<Device>> probeQuietly(PeerProber& prober, QuietProbe probe, QString ip, int port,
                                                std::optional<QString> expectedFingerprint);

} // namespace tavrimex
