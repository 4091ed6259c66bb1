/*
 * Passes the dialog's edits to one AllowedActionsEdit and reports them as notify signals. The
 * setters signal only on a real change, so a two-way binding settles instead of looping.
 */
#include "ui/devices/allowed_actions_view_model.h"

namespace tavrimex {

// m_rows is built from m_edit, so m_edit must stay declared first. Row edits reach the mask
// property through dataChanged.
AllowedActionsViewModel::AllowedActionsViewModel(FavoriteDevice device, QObject* parent)
    : QObject(parent), m_edit(std::move(device)), m_rows(m_edit) {
    connect(&m_rows, &QAbstractItemModel::dataChanged, this, &AllowedActionsViewModel::maskChanged);
}

void AllowedActionsViewModel::setNameField(const QString& text) {
    if (text != m_edit.nameField()) {
        m_edit.setNameField(text);
        emit nameChanged();
    }
}

void AllowedActionsViewModel::setHidden(bool hidden) {
    if (hidden != m_edit.hidden()) {
        m_edit.setHidden(hidden);
        emit hiddenChanged();
    }
}

void AllowedActionsViewModel::startEditingName() {
    m_edit.startEditingName();
    emit nameChanged();
}

void AllowedActionsViewModel::commitName() {
    m_edit.commitName();
    emit nameChanged();
}

FavoriteDevice AllowedActionsViewModel::ok() {
    const FavoriteDevice result = m_edit.result();
    emit nameChanged();
    emit accepted(result);
    return result;
}

} // namespace tavrimex
