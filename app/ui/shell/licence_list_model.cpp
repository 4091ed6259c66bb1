#include "ui/shell/licence_list_model.h"

namespace tavrimex {

QList<LicenceEntry> shippedLicences() {
    // Every library linked into the app or the host, every bundled asset set, and the
    // published work the theme's colour maths follows. Keep in step with the link lines
    // and assets/: a component added there without a row here ships unattributed.
    return {
        {QStringLiteral("Qt"), QStringLiteral("LGPL-3.0-only"), QStringLiteral("Application framework"), {}},
        {QStringLiteral("OpenSSL"),
         QStringLiteral("Apache-2.0"),
         QStringLiteral("TLS, keys and certificates"),
         {}},
        {QStringLiteral("QCoro"), QStringLiteral("MIT"), QStringLiteral("Coroutines over Qt"), {}},
        {QStringLiteral("Boost (Beast)"), QStringLiteral("BSL-1.0"), QStringLiteral("HTTP/1.1 parsing"), {}},
        {QStringLiteral("nlohmann-json"), QStringLiteral("MIT"), QStringLiteral("JSON"), {}},
        {QStringLiteral("Avahi"), QStringLiteral("LGPL-2.1-or-later"), QStringLiteral("mDNS and DNS-SD"), {}},
        {QStringLiteral("ICU"),
         QStringLiteral("Unicode-3.0 AND ICU"),
         QStringLiteral("Date and time formats"),
         {}},
        {QStringLiteral("libuuid (util-linux)"),
         QStringLiteral("BSD-3-Clause"),
         QStringLiteral("Time-based identifiers"),
         {}},
        {QStringLiteral("libxcb (X.Org)"),
         QStringLiteral("MIT"),
         QStringLiteral("Keyboard focus and display power on X11"),
         {}},
        {QStringLiteral("Material Design Icons (Google)"), QStringLiteral("Apache-2.0"),
         QStringLiteral("Icons"), QStringLiteral("assets/icons/LICENSE.material-design-icons")},
        {QStringLiteral("Material Design Icons (Pictogrammers)"), QStringLiteral("Apache-2.0"),
         QStringLiteral("Icons"), QStringLiteral("assets/icons/LICENSE.mdi")},
        {QStringLiteral("Material Color Utilities"),
         QStringLiteral("Apache-2.0"),
         QStringLiteral("Origin of the theme's colour algorithm"),
         {}},
    };
}

LicenceListModel::LicenceListModel(QList<LicenceEntry> entries, QObject* parent)
    : QAbstractListModel(parent), m_entries(std::move(entries)) {}

int LicenceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant LicenceListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_entries.size()) {
        return {};
    }
    const LicenceEntry& entry = m_entries.at(index.row());
    switch (role) {
    case NameRole:
        return entry.name;
    case LicenceRole:
        return entry.licence;
    case UsageRole:
        return entry.usage;
    case NoticeFileRole:
        return entry.noticeFile;
    default:
        return {};
    }
}

QHash<int, QByteArray> LicenceListModel::roleNames() const {
    return {
        {NameRole, "name"}, {LicenceRole, "licence"}, {UsageRole, "usage"}, {NoticeFileRole, "noticeFile"}};
}

} // namespace tavrimex
