#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace tavrimex {

// One component the app ships or builds on, with the licence it is used under.
struct LicenceEntry {
    QString name;
    // SPDX identifier(s).
    QString licence;
    // What the app uses it for.
    QString usage;
    // A licence file shipped with the app, relative to its data folder; empty when the
    // licence text comes with the system's package instead.
    QString noticeFile;

    bool operator==(const LicenceEntry&) const = default;
};

// The libraries, assets and algorithm origins of this build, in the order the licence
// page lists them.
QList<LicenceEntry> shippedLicences();

// The licence page's rows.
class LicenceListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { NameRole = Qt::UserRole + 1, LicenceRole, UsageRole, NoticeFileRole };
    Q_ENUM(Role)

    explicit LicenceListModel(QList<LicenceEntry> entries = shippedLicences(), QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<LicenceEntry>& entries() const { return m_entries; }

private:
    QList<LicenceEntry> m_entries;
};

} // namespace tavrimex
