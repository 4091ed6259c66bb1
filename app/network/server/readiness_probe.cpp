#include "network/server/readiness_probe.h"

#include "network/http/https_exchange.h"
#include "network/protocol/api_route.h"

#include <QCoroTimer>
#include <QUrl>
#include <QUrlQuery>

namespace tavrimex {

QCoro::Task<> waitForServerReady(QString ownFingerprint, quint16 port, ReadinessOptions options) {
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("127.0.0.1"));
    url.setPort(port);
    url.setPath(apiRoutePath(ApiRoute::info));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("deviceId"), ownFingerprint);
    url.setQuery(query);
    const QByteArray target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);

    QString lastError;
    for (int attempt = 1; attempt <= options.attempts; ++attempt) {
        try {
            HttpsExchangeOptions exchange;
            exchange.timeout = options.attemptTimeout;
            const auto result = co_await httpsExchange(QStringLiteral("127.0.0.1"), port,
                                                       buildHttpRequest("GET", target), exchange);
            if (result.status == 412) {
                co_return;
            }
            lastError = QStringLiteral("Unexpected HTTPS readiness response: %1").arg(result.status);
        } catch (const std::exception& e) {
            lastError = QString::fromUtf8(e.what());
        }
        if (attempt < options.attempts) {
            co_await QCoro::sleepFor(options.pause);
        }
    }
    throw ServerNotReady(("HTTPS server did not become ready: " + lastError).toStdString(), url.toString());
}

} // namespace tavrimex
