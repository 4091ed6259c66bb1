// The settings area's own views (network settings dialog, accent colour dialog, theme row) in
// the real window, offscreen, over real settings in a temporary store: what a click, a key or
// a close does to what is stored.
#include "async_test.h"
#include "quick_test_support.h"
#include "settings_test_support.h"

#include "i18n/catalogue_translator.h"
#include "i18n/locale_settings.h"
#include "ui/settings/network_settings_dialog_view_model.h"
#include "ui/settings/primary_color_dialog_view_model.h"
#include "ui/settings/settings_page_view_model.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/ui_context.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;
using namespace std::chrono_literals;

namespace {

// The flag is separate from the answer because an invalid answer is a real outcome too: a dialog
// closed by Escape ends with done true and no value.
struct Shown {
    bool done = false;
    QVariant answer;
};
// Called without co_await: a QCoro task starts at once and runs on after its handle is dropped, so
// the test can click while the dialog is up. The model and the Shown must therefore live until
// done is set. The answer is written before done, so whoever sees done can read it.
QCoro::Task<> show(QuickDialogService* dialogs, QString view, QObject* model, Shown* out) {
    out->answer = co_await dialogs->showView(view, model);
    out->done = true;
}

class SettingsViewsTest : public SettingsFixture {
protected:
    // Replaces the field's text by real key events: focus, Ctrl+A, Delete, then one click per
    // character, so the field filters and reports each key as it would for a user. The text must
    // be Latin-1, since toLatin1() turns other characters into 0. A missing field ends just this
    // helper, not the calling test.
    void type(const QString& field, const QString& text) {
        QQuickItem* item = window.waitFor(field);
        ASSERT_TRUE(item) << field.toStdString();
        item->forceActiveFocus();
        window.key(Qt::Key_A, Qt::ControlModifier);
        window.key(Qt::Key_Delete);
        for (const QChar c : text) {
            QTest::keyClick(&window.window(), c.toLatin1());
        }
    }
    // As a member of the derived class the window is destroyed before the settings, store and log
    // of the base class, so its views go first.
    QuickWindowFixture window;
};

} // namespace

// Goes through one dialog twice over the same settings. The first round stores port 8080, which
// the second must leave alone although 9000 was typed.
TEST_F(SettingsViewsTest, NetworkDialogStoresWhatWasTypedOnOkAndNothingOnEscape) {
    std::optional<int> storedPort;
    NetworkSettingsDialogViewModel vm(settings, texts(), scriptedBackend(log), toast,
                                      [&](int port) { storedPort = port; });
    Shown shown;
    show(window.context().dialogs(), QStringLiteral("NetworkSettingsDialog"), &vm, &shown);
    ASSERT_TRUE(window.waitFor(QStringLiteral("networkPortField")));

    // The multicast field follows its switch, and is read either way.
    QQuickItem* multicast = window.find(QStringLiteral("networkMulticastField"));
    ASSERT_TRUE(multicast);
    window.click(window.find(QStringLiteral("networkMulticastSwitch")));
    ASSERT_TRUE(runLoopUntil([&] { return !vm.multicastScan(); }));
    EXPECT_FALSE(multicast->isEnabled());
    EXPECT_TRUE(settings.state().multicastScan); // not stored before OK

    type(QStringLiteral("networkPortField"), QStringLiteral("80a80")); // digits only
    EXPECT_EQ(vm.port(), QStringLiteral("8080"));
    type(QStringLiteral("networkRangeField"), QStringLiteral("192.168.0.10-20"));

    // The firewall link takes the texts as typed.
    window.click(window.find(QStringLiteral("networkSettingsFirewall")));
    ASSERT_TRUE(runLoopUntil([&] { return !log->firewall.empty(); }));
    // The link got the typed 8080 while the stored port is still 41285, so using it does not store
    // the fields.
    EXPECT_EQ(log->firewall[0].first, QStringLiteral("8080"));
    EXPECT_EQ(settings.state().port, 41285);

    // Enter in a field is OK.
    window.key(Qt::Key_Return);
    ASSERT_TRUE(runLoopUntil([&] { return shown.done; }, 5s));
    // The port comes out in three places that must agree: the dialog's answer, the callback and
    // the stored state.
    EXPECT_EQ(shown.answer.toInt(), 8080);
    EXPECT_EQ(storedPort, 8080);
    EXPECT_EQ(settings.state().port, 8080);
    EXPECT_FALSE(settings.state().multicastScan);
    EXPECT_EQ(settings.state().scanIpRange, QStringLiteral("192.168.0.10-20"));
    // The first dialog has to be gone before the second opens, or the search for networkPortField
    // could find the old field.
    EXPECT_TRUE(window.waitForNoRoutes());

    // Escape: closed with no answer, nothing stored.
    NetworkSettingsDialogViewModel second(settings, texts(), scriptedBackend(log), toast,
                                          [&](int port) { storedPort = port; });
    // The second model's callback writes to the same storedPort, so a value still at 8080 in the
    // end shows that 9000 did not reach it.
    Shown escaped;
    show(window.context().dialogs(), QStringLiteral("NetworkSettingsDialog"), &second, &escaped);
    ASSERT_TRUE(window.waitFor(QStringLiteral("networkPortField")));
    type(QStringLiteral("networkPortField"), QStringLiteral("9000"));
    window.key(Qt::Key_Escape);
    ASSERT_TRUE(runLoopUntil([&] { return escaped.done; }, 5s));
    // An invalid variant, not a zero: toInt() would give 0 for both, so validity is what tells a
    // closed dialog from an answer.
    EXPECT_FALSE(escaped.answer.isValid());
    EXPECT_EQ(settings.state().port, 8080);
    EXPECT_EQ(storedPort, 8080);
}

// Pins: the settings page's model goes with the dialog's answer, and the dialog faded out with
// emptied fields and switches turned off.
TEST_F(SettingsViewsTest, NetworkDialogKeepsItsValuesWhileItFadesOut) {
    // Held by pointer so that the test can destroy the model while its dialog is still fading out.
    auto vm = std::make_unique<NetworkSettingsDialogViewModel>(settings, texts(), scriptedBackend(log), toast,
                                                               [](int) {});
    Shown shown;
    show(window.context().dialogs(), QStringLiteral("NetworkSettingsDialog"), vm.get(), &shown);
    ASSERT_TRUE(window.waitFor(QStringLiteral("networkPortField")));
    type(QStringLiteral("networkPortField"), QStringLiteral("8080"));
    // Both items are looked up while the dialog is up and read again after the model is gone. The
    // later check that the field can still be found comes before those reads, as the pointers
    // would dangle once the dialog is deleted.
    QQuickItem* port = window.find(QStringLiteral("networkPortField"));
    QQuickItem* multicast = window.find(QStringLiteral("networkMulticastSwitchSwitch"));
    ASSERT_TRUE(port && multicast);
    // The switch has to start on, or finding it on later would not show that it kept its value.
    ASSERT_TRUE(multicast->property("checked").toBool());
    window.click(window.find(QStringLiteral("networkSettingsOk")));
    ASSERT_TRUE(runLoopUntil([&] { return shown.done; }, 5s));
    // As the settings page does: the model is gone once the answer is in.
    vm.reset();
    // Long enough for bindings to react to the lost model, short enough that the dialog is still
    // fading; the next check fails if it has already gone.
    test::runLoopFor(30ms);
    ASSERT_TRUE(window.find(QStringLiteral("networkPortField"))) << "the dialog was gone at once";
    EXPECT_EQ(port->property("text").toString(), QStringLiteral("8080"));
    EXPECT_TRUE(multicast->property("checked").toBool());
    EXPECT_TRUE(window.waitForNoRoutes());
}

TEST_F(SettingsViewsTest, ColourDialogStoresEachPickAndCancelRestoresTheOpeningColour) {
    // The colour Cancel has to bring back. It is stored before the model is built, so it is the
    // one the dialog opens with.
    runTask(settings.setPrimaryColor(ArgbColor{0xFFE64A19}));
    {
        PrimaryColorDialogViewModel vm(settings, std::nullopt);
        Shown shown;
        show(window.context().dialogs(), QStringLiteral("PrimaryColorDialog"), &vm, &shown);
        ASSERT_TRUE(window.waitFor(QStringLiteral("colorDynamicToggle")));
        window.click(window.waitFor(QStringLiteral("colorSwatch_6")));
        // Picks are stored while the dialog is still open: first the swatch at index 6, then no
        // colour at all for the dynamic toggle. Cancel thus has two changes to undo.
        ASSERT_TRUE(runLoopUntil([&] { return settings.state().primaryColor == accentSwatches().at(6); }));
        window.click(window.find(QStringLiteral("colorDynamicToggle")));
        ASSERT_TRUE(runLoopUntil([&] { return !settings.state().primaryColor; }));
        window.click(window.find(QStringLiteral("colorDialogCancel")));
        ASSERT_TRUE(runLoopUntil([&] { return shown.done; }, 5s));
        EXPECT_FALSE(shown.answer.isValid());
        // Polled, so the test does not depend on the restored colour being stored before the
        // dialog answers.
        ASSERT_TRUE(runLoopUntil([&] { return settings.state().primaryColor == ArgbColor{0xFFE64A19}; }));
        EXPECT_TRUE(window.waitForNoRoutes());
    }
    {
        // Escape keeps the last pick, like OK.
        PrimaryColorDialogViewModel vm(settings, std::nullopt);
        // This round opens on 0xFFE64A19 again, so a wrongly restored colour would differ from the
        // typed one.
        Shown shown;
        show(window.context().dialogs(), QStringLiteral("PrimaryColorDialog"), &vm, &shown);
        ASSERT_TRUE(window.waitFor(QStringLiteral("colorDynamicToggle")));
        // Six hex digits are enough: the alpha is filled in as FF, so 00897B is stored as
        // 0xFF00897B.
        type(QStringLiteral("colorHexField"), QStringLiteral("00897B"));
        ASSERT_TRUE(runLoopUntil([&] { return settings.state().primaryColor == ArgbColor{0xFF00897B}; }));
        window.key(Qt::Key_Escape);
        ASSERT_TRUE(runLoopUntil([&] { return shown.done; }, 5s));
        // A fixed wait, because the expected colour is already stored and polling for it would
        // succeed at once. It gives a late restore time to show.
        runLoopFor(50ms);
        EXPECT_EQ(settings.state().primaryColor, ArgbColor{0xFF00897B});
    }
}

// The theme row names its modes through the view model's enum: a toggle stores its own mode,
// and the row marks the stored one.
TEST_F(SettingsViewsTest, ThemeRowTogglesStoreTheirModeAndMarkTheStoredOne) {
    // Starts from light, so the clicks on dark and then system each have to change the stored
    // mode.
    runTask(settings.setThemeMode(AppThemeMode::light));
    // Both gates are opened before the model exists, so a scripted delay or Wake-on-LAN query
    // finds its gate open and does not wait.
    log->delayGate.open();
    log->wolGate.open();
    SettingsPageViewModel vm(settings, texts(), scriptedBackend(log), {}, toast, std::nullopt);
    QQmlComponent component(&window.engine());
    component.setData(R"(
        import QtQuick
        import Tavrimex.Ui
        SettingsThemeRow {
            required property SettingsPageViewModel vm
            width: 360
            mode: vm.themeMode
            onModeSelected: mode => vm.selectThemeMode(mode)
        }
    )",
                      QUrl(QStringLiteral("qrc:/settings_quick_test/ThemeRow.qml")));
    // The vm property is required in the QML, so it must be given at creation; set afterwards,
    // creation would already have failed. The row is declared after the model and so destroyed
    // before it, and its bindings never outlive what they read.
    std::unique_ptr<QObject> row(
        component.createWithInitialProperties({{QStringLiteral("vm"), QVariant::fromValue(&vm)}}));
    ASSERT_TRUE(row) << component.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(row.get());
    // Sets the visual parent, which puts the row in the scene where it can be found and clicked.
    // The unique_ptr still owns it.
    item->setParentItem(window.window().contentItem());

    // A toggle that is not found counts as not selected, which lets the waits below go on polling.
    // Waiting for the selected one first makes sure the row is there before another is checked as
    // unselected.
    const auto selected = [&](const char* name) {
        QQuickItem* toggle = window.find(QStringLiteral("themeMode_") + QLatin1String(name));
        return toggle && toggle->property("selected").toBool();
    };
    ASSERT_TRUE(runLoopUntil([&] { return selected("light"); }));
    EXPECT_FALSE(selected("system"));
    window.click(window.find(QStringLiteral("themeMode_dark")));
    ASSERT_TRUE(runLoopUntil([&] { return settings.state().themeMode == AppThemeMode::dark; }));
    ASSERT_TRUE(runLoopUntil([&] { return selected("dark"); }));
    EXPECT_FALSE(selected("light"));
    window.click(window.find(QStringLiteral("themeMode_system")));
    ASSERT_TRUE(runLoopUntil([&] { return settings.state().themeMode == AppThemeMode::system; }));
}

// The switches' hints of the network dialog show whole, however many lines they take, in the
// languages whose hints run longest and at the app's smallest window as at its default.
TEST_F(SettingsViewsTest, NetworkDialogHintsAreNeverCut) {
    LocaleSettings locale;
    CatalogueTranslator translator(locale);
    // Installed for the whole application, so it is removed again at the end; later tests would
    // otherwise run with its texts.
    QCoreApplication::installTranslator(&translator);
    for (const AppLocale language : {AppLocale::en, AppLocale::el, AppLocale::ru, AppLocale::uk,
                                     AppLocale::es, AppLocale::ro, AppLocale::de}) {
        // The language is set before the dialog is built, and each one is tried at both sizes:
        // seven languages and two sizes make 14 dialogs.
        runTask(locale.applyLocale(language));
        for (const QSize size : {QSize(400, 500), QSize(820, 680)}) {
            SCOPED_TRACE(::testing::Message() << translator.currentLanguageTag().toStdString() << " at "
                                              << size.width() << "x" << size.height());
            window.window().resize(size);
            runLoopFor(50ms);
            NetworkSettingsDialogViewModel vm(settings, texts(), scriptedBackend(log), toast, [](int) {});
            Shown shown;
            show(window.context().dialogs(), QStringLiteral("NetworkSettingsDialog"), &vm, &shown);
            ASSERT_TRUE(window.waitFor(QStringLiteral("networkMdnsSwitch")));
            runLoopFor(50ms);
            int hints = 0;
            for (QQuickItem* item : window.allItems()) {
                // Rows are matched by object name over the whole window, and hidden ones are left
                // out because nobody sees their text.
                if (item->objectName() != QLatin1String("rowSubtitle") || !item->isVisible()) {
                    continue;
                }
                ++hints;
                EXPECT_FALSE(item->property("truncated").toBool())
                    << "cut: " << item->property("text").toString().toStdString();
                // Catches text that runs past its item without being marked as truncated. The half
                // pixel allows for rounding: in an item 200 wide, a content width of 200.5 still
                // passes.
                EXPECT_LE(item->property("contentWidth").toReal(), item->width() + 0.5);
            }
            // Without this the test would pass with nothing checked if no item matched the name.
            EXPECT_GE(hints, 1);
            window.context().dialogs()->dismissAll();
            ASSERT_TRUE(window.waitForNoRoutes());
            // The show() coroutine writes into shown and the dialog uses vm, both of which end
            // with this pass of the loop, so the dialog must be finished first.
            ASSERT_TRUE(runLoopUntil([&] { return shown.done; }, 5s));
        }
    }
    QCoreApplication::removeTranslator(&translator);
}
