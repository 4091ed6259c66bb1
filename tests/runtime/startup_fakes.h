/*
 * Replaces the window, screens, tray and autostart of the desktop with objects that keep their
 * state in public fields. The journal is a shared pointer, so entries from the window, tray and
 * autostart fakes land in one list and their relative order can be checked. Tests set fields to
 * choose a condition and call the user actions to emit the signals a real desktop would cause.
 * Some calls change only a field and leave no entry.
 */
#pragma once

#include "core/desktop/tray_port.h"
#include "core/desktop/window_port.h"
#include "platform/autostart.h"

#include <QStringList>

#include <memory>
#include <stdexcept>

namespace tavrimex::test {

// What the fakes were asked to do, in order, shared by all of them.
using Journal = std::shared_ptr<QStringList>;

class JournalWindow final : public WindowPort {
public:
    explicit JournalWindow(Journal journal) : m_journal(std::move(journal)) {}

    WindowBounds current{{0, 0}, {500, 600}};
    bool visible = false;
    bool minimized = false;
    bool preventClose = false;
    bool dark = false;
    bool failDarkFrame = false;
    int destroyCalls = 0;

    WindowBounds bounds() const override { return current; }
    void setSize(const WindowSize& size) override {
        current.size = size;
        log(QStringLiteral("window.setSize %1x%2").arg(size.width).arg(size.height));
    }
    void setPosition(const WindowPoint& p) override {
        current.position = p;
        log(QStringLiteral("window.setPosition %1,%2").arg(p.x).arg(p.y));
    }
    void setMinimumSize(const WindowSize&) override { log(QStringLiteral("window.setMinimumSize")); }
    void hide() override {
        visible = false;
        log(QStringLiteral("window.hide"));
    }
    // Leaves no journal entry and keeps visible as it is, so a shown window still reports itself
    // visible and focused after being minimized.
    void minimize() override { minimized = true; }
    void showAndFocus() override {
        visible = true;
        minimized = false;
        log(QStringLiteral("window.show"));
    }
    bool isVisible() const override { return visible; }
    bool isMinimized() const override { return minimized; }
    bool hasFocus() const override { return visible; }
    void setDarkFrame(bool d) override {
        // Thrown before the field and the journal change, so a failed call leaves no trace in
        // either.
        if (failDarkFrame) {
            throw std::runtime_error("no frame to darken");
        }
        dark = d;
        log(QStringLiteral("window.brightness %1").arg(d ? QStringLiteral("dark") : QStringLiteral("light")));
    }
    void setPreventClose(bool prevent) override { preventClose = prevent; }
    void destroy() override {
        ++destroyCalls;
        log(QStringLiteral("window.destroy"));
    }

    // Sets the position directly, so there is no window.setPosition entry. It is stored before the
    // signal, so a slot that reads bounds() sees the new place.
    void userMovesTo(WindowPoint p) {
        current.position = p;
        emit moved();
    }
    // Only raises the request: preventClose is not consulted, and the window stays as it was
    // unless a slot acts.
    void userCloses() { emit closeRequested(); }

private:
    void log(const QString& line) { m_journal->append(line); }
    Journal m_journal;
};

class JournalScreens final : public ScreenPort {
public:
    std::vector<DisplayInfo> list{DisplayInfo{{1920, 1080}, WindowPoint{0, 0}, WindowSize{1920, 1040}}};
    std::vector<DisplayInfo> displays() const override { return list; }
    // The first entry counts as primary, so a test that replaces the list must leave at least one
    // display; front() on an empty vector is undefined.
    DisplayInfo primaryDisplay() const override { return list.front(); }
};

class JournalTray final : public TrayPort {
public:
    explicit JournalTray(Journal journal) : m_journal(std::move(journal)) {}

    bool available = true;
    bool shown = false;
    QList<TrayMenuItem> menu;
    QString toolTip;
    int removeCalls = 0;

    bool isAvailable() const override { return available; }
    void setIcon(const QString&) override {
        shown = true;
        m_journal->append(QStringLiteral("tray.icon"));
    }
    void setMenu(const QList<TrayMenuItem>& items) override { menu = items; }
    void setToolTip(const QString& text) override { toolTip = text; }
    void popUpMenu() override {}
    void remove() override {
        ++removeCalls;
        shown = false;
    }
    bool isShown() const override { return shown; }

    // The key is passed on unchecked, even if the current menu has no such item.
    void click(const QString& key) { emit menuItemClicked(key); }

private:
    Journal m_journal;
};

// Records the wanted states; the real XDG entry is tested in its own test.
class JournalAutoStart final : public AutoStart {
public:
    explicit JournalAutoStart(Journal journal) : m_journal(std::move(journal)) {}
    QCoro::Task<bool> apply(bool wanted) override {
        m_journal->append(
            QStringLiteral("autostart %1").arg(wanted ? QStringLiteral("on") : QStringLiteral("off")));
        co_return true;
    }

private:
    Journal m_journal;
};

} // namespace tavrimex::test
