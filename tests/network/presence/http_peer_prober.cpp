/*
 * Asks a peer who it is over a TLS client, by a GET on the info route or by posting this side's
 * own description to the hello route, and turns the answer into a Device. Both paths share one
 * client and the same check of the answer, and both end in nullopt when a standard exception is
 * thrown, so a caller cannot tell a refused connection from a bad answer.
 */
#include "http_peer_prober.h"

#include "network/client/peer_url.h"
#include "network/protocol/api_route.h"

namespace tavrimex::test {

namespace {

std::optional<Device> deviceFrom(const PeerAnswer& answer, const QString& ip, int port) {
    if (!answer.isJsonObject()) {
        return std::nullopt;
    }
    const RegisterDto dto = registerDtoFromJson(*answer.json);
    // The fingerprint the peer claims must be that of the certificate it presented. Case is
    // ignored because hex digits may be written either way.
    if (dto.fingerprint.compare(answer.peerFingerprint, Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    return deviceFromRegisterDto(dto, ip, port);
}

} // namespace

HttpPeerProber::HttpPeerProber(PeerClientIdentity identity, RegisterDto self)
    : m_self(std::move(self)),
      m_client(createPeerRequestClient(HttpClients::kDiscoveryTimeout, identity,
                                       std::make_shared<PeerCertificateRegistry>())) {}

QCoro::Task<std::optional<Device>> HttpPeerProber::probeInfo(QString ip, int port,
                                                             std::optional<QString> expected) {
    // Counted before the request, so failed probes count too.
    ++probes;
    try {
        const QUrl url = peerUrl(apiRoutePath(ApiRoute::info), ip, port);
        const PeerAnswer answer = co_await m_client->get(url, expected);
        co_return deviceFrom(answer, ip, port);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<Device>> HttpPeerProber::sendHello(QString ip, int port,
                                                             std::optional<QString> expected) {
    // Counts first, then compares: with failingHellos at 3, hellos 1 to 3 give none and the fourth
    // is sent.
    if (++hellos <= failingHellos) {
        co_return std::nullopt;
    }
    try {
        const QUrl url = peerUrl(apiRoutePath(ApiRoute::hello), ip, port);
        const Json body = toJson(m_self);
        const PeerAnswer answer = co_await m_client->postJson(url, body, expected);
        co_return deviceFrom(answer, ip, port);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

} // namespace tavrimex::test
