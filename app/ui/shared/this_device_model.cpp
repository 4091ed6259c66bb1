/*
 * Caches what the reader returns and announces a re-read only when it differs; without a reader
 * the default description stays.
 */
#include "ui/shared/this_device_model.h"

namespace tavrimex {

ThisDeviceModel::ThisDeviceModel(Reader reader, QObject* parent)
    : QObject(parent), m_reader(std::move(reader)) {
    if (m_reader) {
        m_value = m_reader();
    }
}

void ThisDeviceModel::refresh() {
    if (!m_reader) {
        return;
    }
    Description next = m_reader();
    if (next == m_value) {
        return;
    }
    m_value = std::move(next);
    emit changed();
}

} // namespace tavrimex
