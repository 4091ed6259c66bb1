#pragma once

#include "ui/devices/permission_rows.h"

#include <QObject>

namespace tavrimex {

// The allowed-actions dialog over one favourite. It stores nothing: OK emits the edited
// device (accepted), Cancel or a dismissal emits nothing, and its caller stores.
class AllowedActionsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
    Q_PROPERTY(QString nameField READ nameField WRITE setNameField NOTIFY nameChanged)
    Q_PROPERTY(bool editingName READ editingName NOTIFY nameChanged)
    Q_PROPERTY(bool hidden READ hidden WRITE setHidden NOTIFY hiddenChanged)
    Q_PROPERTY(int mask READ mask NOTIFY maskChanged)
    Q_PROPERTY(tavrimex::PermissionRows* rows READ rows CONSTANT)

public:
    explicit AllowedActionsViewModel(FavoriteDevice device, QObject* parent = nullptr);

    QString name() const { return m_edit.name(); }
    QString nameField() const { return m_edit.nameField(); }
    void setNameField(const QString& text);
    bool editingName() const { return m_edit.editingName(); }
    bool hidden() const { return m_edit.hidden(); }
    void setHidden(bool hidden);
    int mask() const { return m_edit.mask(); }
    PermissionRows* rows() { return &m_rows; }
    PermissionRows& permissionRows() { return m_rows; }

    Q_INVOKABLE void startEditingName();
    // The confirm button and the field's submit.
    Q_INVOKABLE void commitName();
    // OK: the edited device, also emitted as accepted().
    Q_INVOKABLE FavoriteDevice ok();

signals:
    void nameChanged();
    void hiddenChanged();
    void maskChanged();
    void accepted(const tavrimex::FavoriteDevice& device);

private:
    AllowedActionsEdit m_edit;
    PermissionRows m_rows;
};

} // namespace tavrimex
