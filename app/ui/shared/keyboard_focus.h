#pragma once

#include <QObject>
#include <QPointer>

class QQuickItem;
class QQuickWindow;

namespace tavrimex {

// What a desktop window does for the keyboard beyond Qt Quick's own Tab chain. Tab and
// Shift+Tab take the rows of every list view in the order they stand on screen. A control
// that takes the focus from a key (Tab, Shift+Tab, an arrow) is scrolled into view in every
// Flickable around it, so a key never acts on a control out of sight. Enter and Return on a
// focused button or closed drop-down act as Space does (Qt Quick's controls answer Space
// only); a control that must never act on a key swallows Space in its own Keys handler, and
// with it Enter and Return.
class KeyboardFocusAssist final : public QObject {
public:
    explicit KeyboardFocusAssist(QQuickWindow* window);
    ~KeyboardFocusAssist() override;

    // Scrolls each Flickable around the item, innermost first, the least that brings the item
    // and the room of its focus ring into its view (the item's start first when it is larger).
    static void reveal(QQuickItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onActiveFocusItemChanged();
    bool activatesLikeSpace(QQuickItem* item) const;

    QPointer<QQuickWindow> m_window;
    // True while a key press is being delivered (reset from the event loop).
    bool m_inKeyPress = false;
    // The control an Enter or Return press went to as Space, whose release follows it.
    QPointer<QQuickItem> m_translated;
};

} // namespace tavrimex
