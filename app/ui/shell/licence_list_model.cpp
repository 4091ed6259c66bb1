/*
 * Holds a fixed table of third-party components and presents it to QML as a flat, read-only list,
 * one row per component. Names and licence identifiers come straight from the table, while the use
 * is stored as a key and looked up at each read, so a language change only needs retranslate to
 * make views ask again. The licence texts are not part of the roles: paragraphs opens a row's
 * resource files on each call and cuts them into pieces.
 */
#include "ui/shell/licence_list_model.h"

#include "translations.h"

#include <QFile>
#include <QRegularExpression>

namespace tavrimex {

QList<LicenceEntry> shippedLicences() {
    // Every library linked into the app or the host, every bundled asset set, and the
    // published work the theme's colour maths follows. Keep in step with the link lines
    // and assets/: a component added there without a row here ships unattributed.
    const auto texts = [](std::initializer_list<const char*> names) {
        QStringList paths;
        for (const char* name : names) {
            // The name "qtbase" becomes ":/licences/qtbase.txt"; the order of the names is kept,
            // and paragraphs later shows the files in that order.
            paths << QStringLiteral(":/licences/") + QLatin1String(name) + QStringLiteral(".txt");
        }
        return paths;
    };
    return {
        {QStringLiteral("Qt"), QStringLiteral("LGPL-3.0-only"), QStringLiteral("aboutTab.usageFramework"),
         texts({"qtbase", "qtdeclarative", "qtsvg", "LGPL-3", "GPL-3"})},
        {QStringLiteral("OpenSSL"), QStringLiteral("Apache-2.0"), QStringLiteral("aboutTab.usageTls"),
         texts({"openssl", "Apache-2.0"})},
        {QStringLiteral("QCoro"), QStringLiteral("MIT"), QStringLiteral("aboutTab.usageCoroutines"),
         texts({"qcoro"})},
        {QStringLiteral("Boost (Beast)"), QStringLiteral("BSL-1.0"), QStringLiteral("aboutTab.usageHttp"),
         texts({"boost"})},
        {QStringLiteral("nlohmann-json"), QStringLiteral("MIT"), QStringLiteral("aboutTab.usageJson"),
         texts({"nlohmann-json"})},
        {QStringLiteral("Avahi"), QStringLiteral("LGPL-2.1-or-later"), QStringLiteral("aboutTab.usageMdns"),
         texts({"avahi", "LGPL-2.1"})},
        {QStringLiteral("ICU"), QStringLiteral("Unicode-3.0 AND ICU"),
         QStringLiteral("aboutTab.usageUnicode"), texts({"icu"})},
        {QStringLiteral("libuuid (util-linux)"), QStringLiteral("BSD-3-Clause"),
         QStringLiteral("aboutTab.usageIdentifiers"), texts({"libuuid"})},
        {QStringLiteral("libxcb (X.Org)"), QStringLiteral("MIT"), QStringLiteral("aboutTab.usageX11"),
         texts({"libxcb"})},
        {QStringLiteral("Material Design Icons (Google)"), QStringLiteral("Apache-2.0"),
         QStringLiteral("aboutTab.usageIcons"), texts({"material-design-icons"})},
        {QStringLiteral("Material Design Icons (Pictogrammers)"), QStringLiteral("Apache-2.0"),
         QStringLiteral("aboutTab.usageIcons"), texts({"mdi", "Apache-2.0"})},
        {QStringLiteral("Material Color Utilities"), QStringLiteral("Apache-2.0"),
         QStringLiteral("aboutTab.usageColorAlgorithm"), texts({"Apache-2.0"})},
    };
}

LicenceListModel::LicenceListModel(QList<LicenceEntry> entries, TextSource texts, QObject* parent)
    : QAbstractListModel(parent), m_entries(std::move(entries)), m_texts(std::move(texts)) {}

void LicenceListModel::retranslate() {
    // An empty list has no last row: the range would end at row -1, which is no valid index. Only
    // UsageRole is named because the other two roles do not depend on the language.
    if (!m_entries.isEmpty()) {
        emit dataChanged(index(0), index(int(m_entries.size()) - 1), {UsageRole});
    }
}

int LicenceListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a row is being asked for its children; a flat list has to answer 0
    // there.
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
        // Calling an empty std::function throws, so the source is tested first and the bare key
        // stands in for the text.
        return m_texts ? m_texts().text(entry.usageKey) : entry.usageKey;
    default:
        return {};
    }
}

QHash<int, QByteArray> LicenceListModel::roleNames() const {
    return {{NameRole, "name"}, {LicenceRole, "licence"}, {UsageRole, "usage"}};
}

QStringList LicenceListModel::paragraphs(int row) const {
    if (row < 0 || row >= m_entries.size()) {
        return {};
    }
    // Spaces and tabs between the two newlines still count as blank, so "A\n \nB" gives "A" and
    // "B". Static, so the pattern is built once and shared by later calls.
    static const QRegularExpression blankLines(QStringLiteral("\\n[ \\t]*\\n"));
    QStringList out;
    for (const QString& path : m_entries.at(row).texts) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            // The note takes the place of the missing text and the loop goes on, so one unreadable
            // file does not hide the row's other texts.
            out << QStringLiteral("(%1 could not be read)").arg(path);
            continue;
        }
        const QString text = QString::fromUtf8(file.readAll());
        for (const QString& paragraph : text.split(blankLines, Qt::SkipEmptyParts)) {
            const QString trimmed = paragraph.trimmed();
            if (!trimmed.isEmpty()) {
                // The trimmed copy only decides whether there is anything to show; the paragraph
                // goes out untrimmed, which keeps the indentation of its first line.
                out << paragraph;
            }
        }
    }
    return out;
}

} // namespace tavrimex
