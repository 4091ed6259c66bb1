// The layout check on small windows, offscreen: each fault it is there to find, once, by its
// rule and item, and nothing on the same window laid out right.
#include "ui/scenario/layout_check.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>

using tavrimex::checkLayout;
using tavrimex::LayoutCheckOptions;
using tavrimex::LayoutFinding;

namespace {

// One of each fault: a text wider than its item, two texts over one another, a button under
// an area that takes its presses (beside a free one), a row that runs left to right, a word the wrap breaks,
// an app's text cut by an elide, a field's typed text under the field's own button and a popup whose
// lines run past its bottom without a scroll.
constexpr auto kFaulty = R"(
import QtQuick
import QtQuick.Controls
Window {
    id: root
    width: 400; height: 300; visible: true
    property bool clicked: false
    Button { objectName: "free"; x: 200; y: 100; width: 80; height: 40; onClicked: root.clicked = true }
    Text { objectName: "overflowing"; x: 10; y: 10; width: 50; height: 20; text: "A text far wider than this" }
    Text { objectName: "first"; x: 10; y: 40; text: "Overlapping one" }
    Text { objectName: "second"; x: 20; y: 44; text: "Overlapping two" }
    Button { objectName: "covered"; x: 200; y: 10; width: 100; height: 40 }
    MouseArea { objectName: "blocker"; x: 190; y: 0; width: 150; height: 70 }
    Row { objectName: "row"; x: 10; y: 80; spacing: 4; Rectangle { width: 20; height: 20 } Rectangle { width: 20; height: 20 } }
    Text { objectName: "broken"; x: 10; y: 110; width: 60; wrapMode: Text.Wrap; text: "Herunterfahren" }
    Text { objectName: "elided"; x: 10; y: 200; width: 40; elide: Text.ElideRight; text: "Ruhezustand" }
    TextField {
        objectName: "field"; x: 10; y: 240; width: 160; height: 40; text: "41285"
        leftPadding: 8; rightPadding: 40
        Button { objectName: "fieldInfo"; x: 4; y: 4; width: 32; height: 32 }
    }
    Popup {
        objectName: "short"; visible: true; modal: false; closePolicy: Popup.NoAutoClose
        x: 250; y: 150; width: 120; height: 50; padding: 0
        enter: null; exit: null
        contentItem: Column {
            Text { objectName: "line1"; text: "One" }
            Text { objectName: "line2"; text: "Two" }
            Text { objectName: "line3"; text: "Three" }
            Text { objectName: "line4"; text: "Four" }
        }
    }
}
)";

// The same window laid out right: the texts fit, the button is free, the row runs right to
// left, the word wraps whole, the app's text fits, the field keeps its text clear of its button
// and the popup scrolls its lines.
constexpr auto kClean = R"(
import QtQuick
import QtQuick.Controls
Window {
    width: 400; height: 300; visible: true
    Text { objectName: "overflowing"; x: 10; y: 10; width: 180; text: "A text far wider than this" }
    Text { objectName: "first"; x: 10; y: 40; text: "Overlapping one" }
    Text { objectName: "second"; x: 200; y: 44; text: "Overlapping two" }
    Button { objectName: "covered"; x: 200; y: 10; width: 100; height: 40 }
    Row {
        objectName: "row"; x: 10; y: 80; spacing: 4
        layoutDirection: Qt.RightToLeft
        Rectangle { width: 20; height: 20 } Rectangle { width: 20; height: 20 }
    }
    Text { objectName: "broken"; x: 10; y: 110; width: 160; wrapMode: Text.Wrap; text: "Herunterfahren" }
    Text { objectName: "elided"; x: 10; y: 200; width: 140; elide: Text.ElideRight; text: "Ruhezustand" }
    TextField {
        objectName: "field"; x: 10; y: 240; width: 160; height: 40; text: "41285"
        leftPadding: 40; rightPadding: 8
        Button { objectName: "fieldInfo"; x: 4; y: 4; width: 32; height: 32 }
    }
    Popup {
        objectName: "short"; visible: true; modal: false; closePolicy: Popup.NoAutoClose
        x: 250; y: 150; width: 120; height: 50; padding: 0
        enter: null; exit: null
        contentItem: Flickable {
            clip: true
            contentHeight: lines.implicitHeight
            Column {
                id: lines
                Text { objectName: "line1"; text: "One" }
                Text { objectName: "line2"; text: "Two" }
                Text { objectName: "line3"; text: "Three" }
                Text { objectName: "line4"; text: "Four" }
            }
        }
    }
}
)";

std::unique_ptr<QQuickWindow> show(QQmlEngine& engine, const char* scene) {
    QQmlComponent component(&engine);
    component.setData(scene, QUrl());
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    EXPECT_TRUE(window) << component.errorString().toStdString();
    if (window) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QTest::qWait(50);
    }
    return window;
}

LayoutCheckOptions options() {
    LayoutCheckOptions o;
    o.rightToLeft = true;
    o.catalogue = {{QStringLiteral("Herunterfahren")}, {QStringLiteral("Ruhezustand")}};
    return o;
}

std::set<std::pair<std::string, std::string>> rulesAndItems(const QList<LayoutFinding>& found) {
    std::set<std::pair<std::string, std::string>> out;
    for (const LayoutFinding& f : found) {
        out.insert({f.rule.toStdString(), f.item.toStdString()});
    }
    return out;
}

std::string describe(const QList<LayoutFinding>& found) {
    std::string text;
    for (const LayoutFinding& f : found) {
        text += (f.rule + QLatin1Char(' ') + f.item + QLatin1Char(' ') + f.detail).toStdString() + "\n";
    }
    return text;
}

TEST(LayoutCheckTest, EachFaultIsFoundByItsRuleAndItem) {
    QQmlEngine engine;
    const std::unique_ptr<QQuickWindow> window = show(engine, kFaulty);
    ASSERT_TRUE(window);
    const QList<LayoutFinding> found = checkLayout(*window, options());
    const auto seen = rulesAndItems(found);
    for (const auto& expected : std::set<std::pair<std::string, std::string>>{
             {"text-overflow", "overflowing"},
             {"text-overlap", "first"},
             {"dead-control", "covered"},
             {"rtl-row", "row"},
             {"broken-word", "broken"},
             {"cut-text", "elided"},
             {"popup-no-scroll", "line4"},
             {"input-under-control", "field"},
         }) {
        EXPECT_TRUE(seen.count(expected)) << expected.first << " " << expected.second << " not found in:\n"
                                          << describe(found);
    }
    EXPECT_FALSE(seen.count({"dead-control", "free"})) << describe(found);
    // The presses of the check click nothing.
    EXPECT_FALSE(window->property("clicked").toBool());
}

TEST(LayoutCheckTest, TheSameWindowLaidOutRightHasNoFinding) {
    QQmlEngine engine;
    const std::unique_ptr<QQuickWindow> window = show(engine, kClean);
    ASSERT_TRUE(window);
    LayoutCheckOptions o = options();
    // Left-aligned texts in a right-to-left layout are a rule of their own; this window is
    // written left to right apart from its row.
    const QList<LayoutFinding> found = checkLayout(*window, o);
    QList<LayoutFinding> layout;
    for (const LayoutFinding& f : found) {
        if (f.rule != QStringLiteral("rtl-text-left")) {
            layout.push_back(f);
        }
    }
    EXPECT_TRUE(layout.isEmpty()) << describe(layout);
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
