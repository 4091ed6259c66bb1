#pragma once

#include "ui/shared/text_source.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QStringList>

namespace tavrimex {

// One component the app ships or builds on, with the licence it is used under.
struct LicenceEntry {
    QString name;
    // SPDX identifier(s).
    QString licence;
    // What the app uses it for: a catalogue key, shown in the app's language (the licence
    // texts themselves stay in their own).
    QString usageKey;
    // The licence texts shown for it, as resource paths (":/licences/..."): the package's
    // own copyright file first, then the common licences it refers to.
    QStringList texts;

    bool operator==(const LicenceEntry&) const = default;
};

// The libraries, assets and algorithm origins of this build, in the order the licence
// page lists them.
QList<LicenceEntry> shippedLicences();

// The licence page's rows.
class LicenceListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { NameRole = Qt::UserRole + 1, LicenceRole, UsageRole };
    Q_ENUM(Role)

    // Without texts a row's use reads as its key.
    explicit LicenceListModel(QList<LicenceEntry> entries = shippedLicences(), TextSource texts = {},
                              QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<LicenceEntry>& entries() const { return m_entries; }
    // The language changed: every row's use is read again.
    void retranslate();

    // The licence texts of a row, read from the bundled files and cut into paragraphs at
    // blank lines (a long text scrolls by paragraph); empty for a row out of range. A file
    // that cannot be read gives a paragraph naming it.
    Q_INVOKABLE QStringList paragraphs(int row) const;

private:
    QList<LicenceEntry> m_entries;
    TextSource m_texts;
};

} // namespace tavrimex
