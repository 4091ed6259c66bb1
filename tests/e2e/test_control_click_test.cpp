// Where the test control's clicks land: a person clicks the part of an item they can see, so a
// toast over an item's middle, a list that scrolled it out of view or a window edge that cuts
// it decide the point, and an item nobody can reach is an error, not a click into whatever
// lies on top.
#include "test_control/test_control_ui.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using tavrimex::test_control::clickTarget;
using tavrimex::test_control::findItem;

namespace {

// A window of 400x300 with a full-width button over its lower half, a toast-like non-modal
// popup along the bottom edge that covers the button's middle, a list of which only the first
// rows are in view, a button half past the right edge, one wholly past it and one beneath a
// popup whole.
constexpr auto kScene = R"(
import QtQuick
import QtQuick.Controls
Window {
    id: root
    width: 400; height: 300; visible: true
    property int clicks: 0
    Button {
        objectName: "covered"; x: 0; y: 150; width: 400; height: 150
        onClicked: root.clicks += 1
    }
    ListView {
        objectName: "list"; x: 0; y: 0; width: 200; height: 100; clip: true
        model: 20
        delegate: Rectangle { objectName: "row" + index; width: 200; height: 40 }
    }
    Rectangle { objectName: "halfOut"; x: 350; y: 10; width: 100; height: 40 }
    Rectangle { objectName: "underPopup"; x: 250; y: 60; width: 40; height: 40 }
    Rectangle { objectName: "pastTheEdge"; x: 410; y: 10; width: 60; height: 40 }
    Popup {
        objectName: "toast"; visible: true; modal: false; closePolicy: Popup.NoAutoClose
        x: 0; y: 200; width: 400; height: 100; padding: 0
        enter: null; exit: null
    }
    Popup {
        visible: true; modal: false; closePolicy: Popup.NoAutoClose
        x: 240; y: 50; width: 60; height: 60; padding: 0
        enter: null; exit: null
        contentItem: Rectangle { objectName: "inPopup" }
    }
}
)";

class ClickTargetTest : public ::testing::Test {
protected:
    void SetUp() override {
        QQmlComponent component(&m_engine);
        component.setData(kScene, QUrl());
        m_window.reset(qobject_cast<QQuickWindow*>(component.create()));
        ASSERT_TRUE(m_window) << component.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }

    QQuickItem& item(const char* name) {
        QQuickItem* found = findItem(*m_window, QString::fromLatin1(name), false);
        EXPECT_TRUE(found) << name;
        return found ? *found : *m_window->contentItem();
    }

    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

TEST_F(ClickTargetTest, APopupOverTheMiddleMovesTheClickToTheFreePart) {
    const std::optional<QPoint> at = clickTarget(*m_window, item("covered"));
    ASSERT_TRUE(at);
    // Above the toast's top edge, and as near the middle as that allows.
    EXPECT_LT(at->y(), 200);
    EXPECT_GE(at->y(), 150);
    EXPECT_NEAR(at->x(), 200, 20);
    // The click reaches the button, not the toast.
    QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, *at);
    EXPECT_EQ(m_window->property("clicks").toInt(), 1);
}

TEST_F(ClickTargetTest, TheItemsOwnPopupAndWhatIsInViewAreClickedInTheMiddle) {
    struct Case {
        const char* name;
        QPoint expected;
    };
    for (const Case& c : {Case{"inPopup", {270, 80}}, Case{"row0", {100, 20}},
                          // Half past the window's right edge: the middle of the half inside.
                          Case{"halfOut", {375, 30}},
                          // Half past the list's bottom edge.
                          Case{"row2", {100, 90}}}) {
        const std::optional<QPoint> at = clickTarget(*m_window, item(c.name));
        ASSERT_TRUE(at) << c.name;
        EXPECT_NEAR(at->x(), c.expected.x(), 1) << c.name;
        EXPECT_NEAR(at->y(), c.expected.y(), 1) << c.name;
    }
}

TEST_F(ClickTargetTest, AnItemNobodyCanReachIsAnErrorWithItsReason) {
    QQuickItem& list = item("list");
    // row5 lies below the list's view (rows of 40 in a view of 100), once created.
    list.setProperty("cacheBuffer", 400);
    QTest::qWait(50);
    // Below the list's view, under a popup whole, wholly past the window's right edge.
    for (const char* name : {"row5", "underPopup", "pastTheEdge"}) {
        QString why;
        EXPECT_FALSE(clickTarget(*m_window, item(name), &why)) << name;
        EXPECT_FALSE(why.isEmpty()) << name;
    }
}

TEST_F(ClickTargetTest, ARowBelowTheListsViewIsScrolledToUntilItCanBeClicked) {
    QQuickItem& list = item("list");
    list.setProperty("cacheBuffer", 400);
    QTest::qWait(50);
    QQuickItem& row = item("row5");
    ASSERT_FALSE(clickTarget(*m_window, row));
    tavrimex::test_control::scrollIntoView(row);
    // In the view's middle: row 5 of rows of 40 in a view of 100.
    EXPECT_DOUBLE_EQ(list.property("contentY").toDouble(), 170.0);
    const std::optional<QPoint> at = clickTarget(*m_window, row);
    ASSERT_TRUE(at);
    EXPECT_NEAR(at->y(), 50, 1);
    // A row in view whole stays where it is.
    tavrimex::test_control::scrollIntoView(item("row5"));
    EXPECT_DOUBLE_EQ(list.property("contentY").toDouble(), 170.0);
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
