// The layout check on small windows, offscreen: each fault it is there to find, once, by its
// rule and item, and nothing on the same window laid out right.
#include "scenario/layout_check.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <utility>

using tavrimex::checkLayout;
using tavrimex::LayoutCheckOptions;
using tavrimex::LayoutFinding;

namespace {

// One of each fault: a text wider than its item, two texts over one another, a button under
// an area that takes its presses (beside a free one), a row that runs left to right, a word the wrap breaks,
// an app's text cut by an elide, a field's typed text under the field's own button and a popup whose
// lines run past its bottom without a scroll, a text a clip cuts that nothing brings in, and a
// list's badge under a floating button while the list rests at its top.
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
    Item {
        x: 300; y: 260; width: 60; height: 30; clip: true
        Text { objectName: "peeking"; x: 40; text: "Next" }
    }
    Flickable {
        x: 80; y: 130; width: 110; height: 100; contentHeight: 300; clip: true
        Text { objectName: "listBadge"; x: 55; y: 60; text: "Offline" }
    }
    RoundButton { objectName: "floating"; x: 130; y: 180; width: 40; height: 40 }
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
// and the popup scrolls its lines; the cut text is on a strip a swipe moves; the list's badge
// keeps clear of the floating button. A button's hover
// hint would lie over the button below it (the check's presses hover nothing, so no hint stands
// in front of the next one).
constexpr auto kClean = R"(
import QtQuick
import QtQuick.Controls
Window {
    width: 400; height: 300; visible: true
    Button {
        id: hinted
        objectName: "hinted"; x: 320; y: 4; width: 72; height: 40; hoverEnabled: true
        ToolTip {
            visible: hinted.hovered; text: "A hint as wide as the window's end"
            exit: Transition { NumberAnimation { property: "opacity"; to: 0; duration: 100 } }
        }
    }
    Button { objectName: "belowHint"; x: 320; y: 46; width: 72; height: 36 }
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
    Item {
        x: 300; y: 260; width: 60; height: 30; clip: true
        DragHandler { target: null; xAxis.enabled: true; yAxis.enabled: false }
        Text { objectName: "peeking"; x: 40; text: "Next" }
    }
    Flickable {
        x: 180; y: 100; width: 65; height: 130; contentHeight: 300; clip: true
        Text { objectName: "listBadge"; y: 10; text: "Off" }
    }
    RoundButton { objectName: "floating"; x: 205; y: 180; width: 36; height: 36 }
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
             {"text-cut", "peeking"},
             {"floating-cover", "listBadge"},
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

// The language rules, each on a window of a few texts: as the screens showed them before
// (faulty) and as they show them now (clean). The fault is found on the faulty window only.
struct LanguageCase {
    const char* name;
    const char* rule;
    tavrimex::AppLocale locale;
    const char* faulty;
    const char* clean;
};

// Qt's own English texts, a count in 0-9 beside Arabic-Indic dates, an Arabic date and time
// whose no-break space ran them into one number, a Chinese word split over two lines.
const LanguageCase kLanguageCases[] = {
    {"ArabicDateAndTime", "rtl-number-order", tavrimex::AppLocale::ar,
     R"(Text { objectName: "when"; text: "\u0661\u0667/\u0661\u0662/\u0662\u0660\u0662\u0666\u00a0\u0668:\u0662\u0666 \u0645" })",
     R"(Text { objectName: "when"; text: "\u0661\u0667/\u0661\u0662/\u0662\u0660\u0662\u0666\u00a0\u200f\u0668:\u0662\u0666 \u0645" })"},
    {"CountIn09BesideArabicDigits", "mixed-digits", tavrimex::AppLocale::ar,
     R"(Column { Text { text: "\u0661\u0667/\u0661\u0662/\u0662\u0660\u0662\u0666" } Text { objectName: "count"; text: "\u0627\u0644\u0639\u062f\u062f: 25" } })",
     R"(Column { Text { text: "\u0661\u0667/\u0661\u0662/\u0662\u0660\u0662\u0666" } Text { objectName: "count"; text: "\u0627\u0644\u0639\u062f\u062f: \u0662\u0665" }
                 Text { property bool westernDigits: true; text: "41285" } Text { text: "HTTP/1.1 X11" } })"},
    {"QtsEnglishOnAGermanScreen", "english-text", tavrimex::AppLocale::de,
     R"(Column { Text { text: "Speichern" } Text { objectName: "label"; text: "Files of type:" } })",
     R"(Column { Text { text: "Speichern" } Text { objectName: "label"; text: "Dateityp:" } Text { text: "Tavrimex" } })"},
    {"ChineseWordOverTwoLines", "broken-cjk-word", tavrimex::AppLocale::zhHans,
     R"(Text { id: hint; objectName: "hint"; width: head.advanceWidth + 2; wrapMode: Text.Wrap; text: "\u6253\u5f00\u8bbe\u7f6e\u9875\u9762"
               TextMetrics { id: head; font: hint.font; text: "\u6253\u5f00\u8bbe" } })",
     R"(Text { id: hint; objectName: "hint"; width: head.advanceWidth + 2; wrapMode: Text.Wrap; text: "\u6253\u2060\u5f00\u8bbe\u2060\u7f6e\u9875\u2060\u9762"
               TextMetrics { id: head; font: hint.font; text: "\u6253\u5f00\u8bbe" } })"},
};

std::string windowOf(const char* content) {
    return std::string("import QtQuick\nWindow { width: 400; height: 300; visible: true\n") + content +
           "\n}\n";
}

LayoutCheckOptions languageOptions(tavrimex::AppLocale locale) {
    LayoutCheckOptions o;
    o.geometry = false;
    o.controls = false;
    o.locale = locale;
    o.rightToLeft = locale == tavrimex::AppLocale::ar;
    o.cjk = locale == tavrimex::AppLocale::zhHans;
    if (locale == tavrimex::AppLocale::ar) {
        o.nativeZero = QChar(0x0660);
    }
    if (locale == tavrimex::AppLocale::de) {
        o.englishWords = {QStringLiteral("save"), QStringLiteral("files"), QStringLiteral("type")};
        o.languageWords = {QStringLiteral("speichern"), QStringLiteral("dateityp"),
                           QStringLiteral("tavrimex")};
        o.catalogue = {{QStringLiteral("Speichern")}, {QStringLiteral("Dateityp:")}};
    }
    if (locale == tavrimex::AppLocale::zhHans) {
        o.catalogue = {{QStringLiteral("\u6253\u5f00\u8bbe\u7f6e\u9875\u9762")}};
    }
    return o;
}

class LanguageRuleTest : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageRuleTest, FindsTheFaultAndNotItsMend) {
    const LanguageCase& c = GetParam();
    QQmlEngine engine;
    const std::string faultyScene = windowOf(c.faulty);
    const std::unique_ptr<QQuickWindow> faulty = show(engine, faultyScene.c_str());
    ASSERT_TRUE(faulty);
    const QList<LayoutFinding> before = checkLayout(*faulty, languageOptions(c.locale));
    const auto seen = rulesAndItems(before);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const auto& f) { return f.first == c.rule; }))
        << c.rule << " not found in:\n"
        << describe(before);

    const std::string cleanScene = windowOf(c.clean);
    const std::unique_ptr<QQuickWindow> clean = show(engine, cleanScene.c_str());
    ASSERT_TRUE(clean);
    const QList<LayoutFinding> after = checkLayout(*clean, languageOptions(c.locale));
    QList<LayoutFinding> same;
    for (const LayoutFinding& f : after) {
        if (f.rule == QLatin1String(c.rule)) {
            same.push_back(f);
        }
    }
    EXPECT_TRUE(same.isEmpty()) << describe(same);
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageRuleTest, ::testing::ValuesIn(kLanguageCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
