/*
 * Paints a window in one flat colour through a backing store of its own. An event filter on the
 * window repaints it when it is exposed, resized or asked to update, and a change of brightness
 * repaints it directly.
 */
#include "ui/blank_page.h"

#include <QBackingStore>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

namespace tavrimex {

BlankPage::BlankPage(QWindow* view, QObject* parent) : QObject(parent), m_view(view) {
    if (m_view) {
        m_store = std::make_unique<QBackingStore>(m_view);
        m_view->installEventFilter(this);
    }
}

BlankPage::~BlankPage() {
    if (m_view) {
        m_view->removeEventFilter(this);
    }
}

void BlankPage::setDark(bool dark) {
    m_dark = dark;
    paint();
}

bool BlankPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && (event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest ||
                              event->type() == QEvent::Resize)) {
        paint();
    }
    return QObject::eventFilter(watched, event);
}

void BlankPage::paint() {
    // Nothing is drawn while the window is hidden or empty; m_dark is kept, and the next Expose
    // event paints with it.
    if (!m_view || !m_store || !m_view->isExposed() || m_view->size().isEmpty()) {
        return;
    }
    const QRect area(QPoint(0, 0), m_view->size());
    m_store->resize(m_view->size());
    m_store->beginPaint(area);
    if (QPaintDevice* device = m_store->paintDevice()) {
        // The painter must be destroyed before endPaint, which the end of this block ensures.
        QPainter painter(device);
        painter.fillRect(area, m_dark ? QColor(0x12, 0x12, 0x12) : QColor(0xFA, 0xFA, 0xFA));
    }
    m_store->endPaint();
    m_store->flush(area);
}

bool platformPrefersDark() {
    const QPalette palette = QGuiApplication::palette();
    // A background darker than its text means a dark palette: black (0) under white text (255)
    // gives true, and equal lightness gives false.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

} // namespace tavrimex
