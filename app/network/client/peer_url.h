#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace tavrimex {

// Query parameters in the order they are sent.
using QueryParameters = QList<QPair<QString, QString>>;

// "https://" + host + ":" + port + route path.
QUrl peerUrl(const QString& routePath, const QString& host, int port);
// The same with a query; every key and value is percent-encoded (only unreserved
// characters stay as they are), so no value can add a parameter or end the query.
QUrl peerUrl(const QString& routePath, const QString& host, int port, const QueryParameters& query);

} // namespace tavrimex
