#include "ui/shared/keyboard_focus.h"

#include "ui/shared/theme.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>

namespace tavrimex {

namespace {

// The room kept around a revealed control: its focus ring and a little air.
constexpr qreal kRevealMargin = Theme::focusRingGap() + Theme::focusRingWidth() + Theme::spacingS();

bool isActivationKey(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

qreal number(const QObject* object, const char* name) {
    return object->property(name).toReal();
}

// The new scroll position on one axis: the least move that shows [start, end] in a view of
// `extent` at `position`, within the Flickable's bounds.
qreal scrolledTo(qreal position, qreal extent, qreal start, qreal end, qreal lowest, qreal highest) {
    qreal target = position;
    if (end - start > extent || start < position) {
        target = start;
    } else if (end > position + extent) {
        target = end - extent;
    }
    return std::clamp(target, lowest, std::max(lowest, highest));
}

// A list view makes its rows in the order it needs them (the header and footer first, rows
// scrolled back to after the others, pooled rows reused anywhere), and Qt Quick's Tab chain
// follows the order of the items' children. Restacks each list's rows in the order they
// stand on screen, so Tab reaches them as they are read. Rows never overlap, so their
// drawing order does not show.
void orderListRows(QQuickItem* item) {
    if (item->inherits("QQuickListView")) {
        if (QQuickItem* content = item->property("contentItem").value<QQuickItem*>()) {
            const bool horizontal = item->property("orientation").toInt() == 1;
            const bool rightToLeft = item->property("effectiveLayoutDirection").toInt() == Qt::RightToLeft;
            QList<QQuickItem*> rows = content->childItems();
            std::stable_sort(rows.begin(), rows.end(), [&](const QQuickItem* a, const QQuickItem* b) {
                if (!horizontal) {
                    return a->y() < b->y();
                }
                return rightToLeft ? a->x() > b->x() : a->x() < b->x();
            });
            if (rows != content->childItems()) {
                for (qsizetype i = 1; i < rows.size(); ++i) {
                    rows[i]->stackAfter(rows[i - 1]);
                }
            }
        }
    }
    for (QQuickItem* child : item->childItems()) {
        orderListRows(child);
    }
}

void revealIn(QQuickItem* flickable, QQuickItem* item) {
    auto* content = flickable->property("contentItem").value<QQuickItem*>();
    if (!content) {
        return;
    }
    const QRectF area =
        item->mapRectToItem(content, QRectF(-kRevealMargin, -kRevealMargin, item->width() + 2 * kRevealMargin,
                                            item->height() + 2 * kRevealMargin));
    // The screens keep a list's bottom margin as room for what floats over its end (the action
    // button, the selection bar): a control is revealed above it where there is room.
    const qreal bottomMargin = number(flickable, "bottomMargin");
    const qreal clearHeight = flickable->height() - bottomMargin >= area.height()
                                  ? flickable->height() - bottomMargin
                                  : flickable->height();
    const qreal originY = number(flickable, "originY");
    const qreal y =
        scrolledTo(number(flickable, "contentY"), clearHeight, area.top(), area.bottom(),
                   originY - number(flickable, "topMargin"),
                   originY + number(flickable, "contentHeight") + bottomMargin - flickable->height());
    const qreal originX = number(flickable, "originX");
    const qreal x = scrolledTo(number(flickable, "contentX"), flickable->width(), area.left(), area.right(),
                               originX - number(flickable, "leftMargin"),
                               originX + number(flickable, "contentWidth") +
                                   number(flickable, "rightMargin") - flickable->width());
    if (y != number(flickable, "contentY")) {
        flickable->setProperty("contentY", y);
    }
    if (x != number(flickable, "contentX")) {
        flickable->setProperty("contentX", x);
    }
}

} // namespace

KeyboardFocusAssist::KeyboardFocusAssist(QQuickWindow* window) : m_window(window) {
    window->installEventFilter(this);
    connect(window, &QQuickWindow::activeFocusItemChanged, this,
            &KeyboardFocusAssist::onActiveFocusItemChanged);
}

KeyboardFocusAssist::~KeyboardFocusAssist() {
    if (m_window) {
        m_window->removeEventFilter(this);
    }
}

void KeyboardFocusAssist::reveal(QQuickItem* item) {
    for (QQuickItem* parent = item ? item->parentItem() : nullptr; parent; parent = parent->parentItem()) {
        if (parent->inherits("QQuickFlickable")) {
            revealIn(parent, item);
        }
    }
}

bool KeyboardFocusAssist::activatesLikeSpace(QQuickItem* item) const {
    if (!item || !item->isEnabled()) {
        return false;
    }
    if (item->inherits("QQuickAbstractButton")) {
        return true;
    }
    // A closed drop-down opens; an open one takes Enter itself (it picks the entry).
    if (item->inherits("QQuickComboBox")) {
        const auto* popup = item->property("popup").value<QObject*>();
        return !popup || !popup->property("visible").toBool();
    }
    return false;
}

bool KeyboardFocusAssist::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_window || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)) {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    if (event->type() == QEvent::KeyPress && !m_inKeyPress) {
        m_inKeyPress = true;
        QTimer::singleShot(0, this, [this] { m_inKeyPress = false; });
    }
    if (event->type() == QEvent::KeyPress && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
        orderListRows(m_window->contentItem());
        return false;
    }
    if (!isActivationKey(key)) {
        return false;
    }
    QQuickItem* focused = m_window->activeFocusItem();
    if (event->type() == QEvent::KeyPress) {
        if (!activatesLikeSpace(focused)) {
            return false;
        }
        if (!key->isAutoRepeat()) {
            m_translated = focused;
            QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            QCoreApplication::sendEvent(m_window, &space);
        }
        return true;
    }
    if (key->isAutoRepeat() || !m_translated) {
        return m_translated != nullptr;
    }
    m_translated = nullptr;
    QKeyEvent space(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(m_window, &space);
    return true;
}

void KeyboardFocusAssist::onActiveFocusItemChanged() {
    if (m_inKeyPress && m_window) {
        reveal(m_window->activeFocusItem());
    }
}

} // namespace tavrimex
