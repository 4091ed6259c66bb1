// The UI services without a window: the toast presenter, the notice observer, the route stack,
// the dialog requests and the command port over the services.
#include "async_test.h"
#include "fakes/fake_dialog_service.h"
#include "fakes/fake_navigator.h"
#include "fakes/fake_toast_service.h"

#include "core/desktop/window_port.h"
#include "core/providers/ui_notice_notifier.h"
#include "core/providers/ui_text.h"
#include "i18n/locale_settings.h"
#include "network/commands/command_ports.h"
#include "translations.h"
#include "ui/shared/dialog_request.h"
#include "ui/shared/notice_toaster.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/quick_ui_port.h"
#include "ui/shared/route_stack.h"
#include "ui/shared/this_device_model.h"
#include "ui/shared/toast_presenter.h"

#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

using namespace tavrimex;
using namespace std::chrono_literals;
using Shown = test::FakeToastService::Shown;

namespace {

// --- ToastPresenter ---

TEST(ToastPresenterTest, ANewToastReplacesTheShownOneAtOnceAndKeepsItsOwnTime) {
    // The navigator is declared first because the presenter is built on it and must be destroyed
    // before it. Its mounted flag starts out true, which is why a toast asked for here is
    // accepted.
    test::FakeNavigator navigator;
    ToastPresenter toasts(navigator);
    toasts.showErrorToast(QStringLiteral("first"));
    EXPECT_TRUE(toasts.isShown());
    EXPECT_EQ(toasts.durationMs(), 10000);
    // Read as a starting point, so the test pins the step of one per toast and not an absolute
    // number.
    const int firstSerial = toasts.serial();

    // The spy is attached after the first toast, so it counts only what the replacement itself
    // emits.
    QSignalSpy ended(&toasts, &ToastPresenter::toastEnded);
    toasts.showInfoToast(QStringLiteral("second"));
    // Replaced without ending: nothing queued, no closing step in between.
    EXPECT_TRUE(toasts.isShown());
    EXPECT_EQ(toasts.text(), QStringLiteral("second"));
    EXPECT_FALSE(toasts.isError());
    // The first toast was an error with 10000 ms. A replacement that kept the running time would
    // still report that instead of the 4000 ms of an info toast.
    EXPECT_EQ(toasts.durationMs(), 4000);
    // isShown() stays true across the replacement, so the serial is what tells the second toast
    // from the first.
    EXPECT_EQ(toasts.serial(), firstSerial + 1);
    EXPECT_EQ(ended.count(), 0);
}

TEST(ToastPresenterTest, AnInfoToastEndsByItselfAfterFourSeconds) {
    test::FakeNavigator navigator;
    ToastPresenter toasts(navigator);
    QElapsedTimer clock;
    // Started before the toast is asked for, so the measured time covers the toast's whole life.
    clock.start();
    toasts.showInfoToast(QStringLiteral("sent"));
    // Stops 500 ms short of the 4 s limit, which proves that the toast does not go early. The 3 s
    // wait below then bounds how late it may go, at about 6.5 s in all.
    test::runLoopFor(3500ms);
    EXPECT_TRUE(toasts.isShown()) << "gone after " << clock.elapsed() << " ms";
    EXPECT_TRUE(test::runLoopUntil([&] { return !toasts.isShown(); }, 3s));
    EXPECT_GE(clock.elapsed(), 4000);
}

TEST(ToastPresenterTest, CloseEndsTheToastOnce) {
    test::FakeNavigator navigator;
    ToastPresenter toasts(navigator);
    QSignalSpy ended(&toasts, &ToastPresenter::toastEnded);
    toasts.showInfoToast(QStringLiteral("x"));
    toasts.close();
    // The second call finds no toast. It must not emit toastEnded again, so the count stays at
    // one.
    toasts.close();
    EXPECT_FALSE(toasts.isShown());
    EXPECT_EQ(ended.count(), 1);
}

TEST(ToastPresenterTest, AToastAskedForWithoutAMountedWindowIsDropped) {
    test::FakeNavigator navigator;
    // Lowered before the toast is asked for, since the presenter has to look at the window at the
    // moment of the call.
    navigator.mounted = false;
    ToastPresenter toasts(navigator);
    toasts.showErrorToast(QStringLiteral("nobody sees this"));
    EXPECT_FALSE(toasts.isShown());
    navigator.mounted = true;
    // Running the loop gives a queued or delayed toast the chance to appear, which checking right
    // after the flag goes up would not.
    test::runLoopFor(50ms);
    EXPECT_FALSE(toasts.isShown()) << "a dropped toast must not come back later";
}

// --- NoticeToaster ---

struct NoticeFixture {
    test::FakeNavigator navigator;
    // Takes the address of the navigator declared above, so the member order matters. Lowering the
    // navigator's mounted flag also reaches this fake.
    test::FakeToastService toasts{&navigator};
    UiNoticeNotifier notices;
    LocaleSettings locales;
    // The returned function captures the fixture, so the fixture has to outlive the toaster that
    // holds it. The tests declare f first for that reason. The translations are looked up on each
    // call, so a text follows the language in force when it is shown.
    NoticeToaster::Translate translate() {
        return [this](const UiText& text) { return translateUiText(locales.currentTranslations(), text); };
    }
};

TEST(NoticeToasterTest, EachNewNoticeIsShownOnceWithItsKindAndTheFirstIdIsOne) {
    NoticeFixture f;
    NoticeToaster toaster(f.notices, f.toasts, f.navigator, f.translate());
    toaster.windowMounted();
    f.notices.postInfoNotice(UiText::plain(QStringLiteral("Sleep received from Desk")));
    ASSERT_TRUE(f.notices.state());
    EXPECT_EQ(f.notices.state()->id, 1);
    f.notices.postErrorNotice(UiText::plain(QStringLiteral("Restart failed")));
    EXPECT_EQ(f.notices.state()->id, 2);

    // The store telling its listeners again about the notice it holds shows nothing new.
    emit f.notices.changed();
    // Both repeats carry the notice with id 2, which the toaster has already handled. It has to
    // compare ids, because showing something on each signal would put the restart error in the
    // list three times.
    emit f.notices.changed();

    const std::vector<Shown> expected{{ToastKind::info, QStringLiteral("Sleep received from Desk")},
                                      {ToastKind::error, QStringLiteral("Restart failed")}};
    EXPECT_EQ(f.toasts.shown, expected);
    EXPECT_EQ(toaster.lastHandledId(), 2);
}

TEST(NoticeToasterTest, NoticesPostedBeforeTheWindowAreShownAfterItAppearsEachInTurn) {
    NoticeFixture f;
    f.navigator.mounted = false;
    // The first one before the toaster exists (the store holds it), the second after.
    f.notices.postErrorNotice(UiText::plain(QStringLiteral("The settings file could not be read")));
    // The toaster has to pick up the notice the store already holds when it is constructed, as no
    // signal will come for it. That one and the one posted next make the pending count of two.
    NoticeToaster toaster(f.notices, f.toasts, f.navigator, f.translate());
    // A catalogue notice, translated when it is shown.
    f.notices.postInfoNotice(UiText{QStringLiteral("powerActions.portChanged"), {}});
    EXPECT_TRUE(f.toasts.shown.empty());
    EXPECT_EQ(toaster.pendingCount(), 2);

    // The flag goes up before windowMounted() because the first toast is expected as soon as that
    // call returns, without a turn of the event loop.
    f.navigator.mounted = true;
    toaster.windowMounted();
    // Only the first of the two waiting notices comes out at once. Since a new toast replaces the
    // shown one, releasing both together would leave the error unseen.
    ASSERT_EQ(f.toasts.shown.size(), 1u);
    EXPECT_EQ(f.toasts.shown[0],
              (Shown{ToastKind::error, QStringLiteral("The settings file could not be read")}));

    // A live notice during the backlog waits behind it instead of overwriting it.
    f.notices.postErrorNotice(UiText::plain(QStringLiteral("The server did not start")));
    EXPECT_EQ(f.toasts.shown.size(), 1u);

    // The error toast has its 10 s; then the next early one, then the live one.
    ASSERT_TRUE(test::runLoopUntil([&] { return f.toasts.shown.size() == 2; }, 12s));
    // The notice was posted with a key and no arguments, so the whole sentence, both port numbers
    // included, comes from the translations. Changing that entry means changing this text too.
    EXPECT_EQ(f.toasts.shown[1],
              (Shown{ToastKind::info, QStringLiteral("Network port changed from 49285 to 41285. "
                                                     "Update Tavrimex on your other devices if "
                                                     "they cannot connect.")}));
    // The toast before this one is an info toast with 4 s, so 6 s is enough here, where the error
    // toast needed 12 s. Reordering the notices means changing these limits as well.
    ASSERT_TRUE(test::runLoopUntil([&] { return f.toasts.shown.size() == 3; }, 6s));
    EXPECT_EQ(f.toasts.shown[2], (Shown{ToastKind::error, QStringLiteral("The server did not start")}));
    EXPECT_EQ(toaster.pendingCount(), 0);
}

TEST(NoticeToasterTest, ANoticeWhileTheWindowIsGoneIsDroppedNotKept) {
    NoticeFixture f;
    NoticeToaster toaster(f.notices, f.toasts, f.navigator, f.translate());
    toaster.windowMounted();
    // Gives the loop a turn, so that anything still queued from the mounting has run before the
    // window goes.
    test::runLoopFor(10ms);
    // Unlike the time before the first window, when notices are kept, a window that has been there
    // and gone leaves nothing waiting: the notice posted now is lost.
    f.navigator.mounted = false;
    f.notices.postInfoNotice(UiText::plain(QStringLiteral("Keep awake ended")));
    f.navigator.mounted = true;
    // This notice makes the toaster look at the store again. Had the earlier one been kept, it
    // would come out here first, and the pending count would not be zero.
    f.notices.postInfoNotice(UiText::plain(QStringLiteral("Next")));
    const std::vector<Shown> expected{{ToastKind::info, QStringLiteral("Next")}};
    EXPECT_EQ(f.toasts.shown, expected);
    EXPECT_EQ(toaster.pendingCount(), 0);
}

// --- RouteStack ---

// A route as QML makes it: dismiss() closes it, and the stack hears of it.
class FakeRoute : public QObject {
    Q_OBJECT
public:
    // Keeps a reference to the stack, so the stack must outlive the route. The tests declare the
    // stack first, which destroys the routes before it.
    explicit FakeRoute(RouteStack& stack) : m_stack(stack) {}
    // Q_INVOKABLE makes the method callable by name through Qt's meta-object, so a route needs no
    // base class beyond QObject.
    Q_INVOKABLE void dismiss() {
        ++dismissed;
        // This runs while closeTop() is still at work, as the tests see the dismissal as soon as
        // it returns. The stack therefore has to cope with a route being removed in the middle of
        // its own call.
        m_stack.remove(this);
    }
    int dismissed = 0;

private:
    RouteStack& m_stack;
};

TEST(RouteStackTest, CloseTopClosesOnlyTheNewestRouteAndNothingOnTheBareWindow) {
    RouteStack stack;
    stack.setMounted(true);
    EXPECT_FALSE(stack.closeTop()) << "the bare window has nothing to close";

    FakeRoute page(stack), sheet(stack), dialog(stack);
    stack.push(&page, RouteStack::RouteKind::Page);
    stack.push(&sheet, RouteStack::RouteKind::Sheet);
    stack.push(&dialog, RouteStack::RouteKind::Dialog);
    EXPECT_EQ(stack.depth(), 3);
    EXPECT_EQ(stack.topKind(), RouteStack::RouteKind::Dialog);

    // Returns true when there was a route to close and false on the bare window, so a caller can
    // tell whether the request was used up.
    EXPECT_TRUE(stack.closeTop());
    EXPECT_EQ(dialog.dismissed, 1);
    EXPECT_EQ(sheet.dismissed, 0);
    EXPECT_EQ(page.dismissed, 0);
    EXPECT_EQ(stack.depth(), 2);
    EXPECT_EQ(stack.topKind(), RouteStack::RouteKind::Sheet);
}

TEST(RouteStackTest, ADestroyedRouteLeavesTheStack) {
    RouteStack stack;
    FakeRoute page(stack);
    stack.push(&page, RouteStack::RouteKind::Page);
    {
        // This route goes out of scope without dismiss() or remove() being called, so its
        // destruction is the only sign the stack gets. An entry left behind would be a dangling
        // pointer for the next closeTop().
        FakeRoute dialog(stack);
        stack.push(&dialog, RouteStack::RouteKind::Dialog);
        EXPECT_EQ(stack.depth(), 2);
    }
    EXPECT_EQ(stack.depth(), 1);
    // Reaches the page, which shows that the destroyed dialog left no entry on top of it.
    EXPECT_TRUE(stack.closeTop());
    EXPECT_EQ(page.dismissed, 1);
    EXPECT_EQ(stack.depth(), 0);
}

// --- DialogRequest and the dialog service without a window ---

TEST(DialogRequestTest, TheFirstAnswerWinsAndALateOneChangesNothing) {
    DialogRequest request(DialogRequest::Spec{DialogRequest::Kind::ConfirmDialog});
    QSignalSpy finished(&request, &DialogRequest::finished);
    // Dismissing counts as an answer with a null result. The true that follows comes too late: it
    // neither emits finished again nor replaces that result.
    request.dismiss();
    request.answer(true);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(request.result().isNull());
}

TEST(DialogRequestTest, ATextInputAnswersTrimmedAndANumericOneKeepsOnlyDigits) {
    // Each row gives the typed text, what the field keeps of it and what the dialog answers. A
    // numeric field loses the blank inside " 4 5" as well and gives "45", while a text field keeps
    // its blanks during typing and loses only the outer ones in the answer, so "  Desk PC  "
    // becomes "Desk PC".
    const struct {
        bool numeric;
        QString typed;
        QString filtered;
        QString answer;
    } rows[] = {
        {true, QStringLiteral("12a3"), QStringLiteral("123"), QStringLiteral("123")},
        {true, QStringLiteral(" 4 5\t"), QStringLiteral("45"), QStringLiteral("45")},
        {true, QStringLiteral("\u0661\u0662"), QString(), QString()}, // Arabic-Indic digits are not 0-9
        {false, QStringLiteral("  Desk PC  "), QStringLiteral("  Desk PC  "), QStringLiteral("Desk PC")},
        {false, QStringLiteral("   "), QStringLiteral("   "), QString()},
        {false, QStringLiteral("<b>x</b>"), QStringLiteral("<b>x</b>"), QStringLiteral("<b>x</b>")},
    };
    for (const auto& row : rows) {
        DialogRequest::Spec spec;
        spec.kind = DialogRequest::Kind::TextInput;
        spec.numeric = row.numeric;
        DialogRequest request(spec);
        EXPECT_EQ(request.filterInput(row.typed), row.filtered) << row.typed.toStdString();
        // The answer is given the raw text and not the filtered one, so the request has to clean
        // its input itself and cannot rely on the field having done so.
        request.answer(row.typed);
        EXPECT_EQ(request.result().toString(), row.answer) << row.typed.toStdString();
    }
}

TEST(QuickDialogServiceTest, AScreensOwnViewGetsItsNameAndModelAndGivesWhatItAnswered) {
    test::FakeNavigator navigator;
    QuickDialogService dialogs(navigator);
    QObject model;
    // The answer's type passes through unchanged, as the text and the number show. A null answer
    // stands for dismissal and comes back as a null result.
    const struct {
        QVariant answer; // null: dismissed
        QVariant result;
    } rows[] = {
        {QVariant(QStringLiteral("picked")), QVariant(QStringLiteral("picked"))},
        {QVariant(3600), QVariant(3600)},
        {QVariant(), QVariant()},
    };
    for (const auto& row : rows) {
        QString view;
        QObject* given = nullptr;
        // The handler answers while the signal is still being emitted, before showView() has had a
        // chance to wait. The service must accept an answer that is already there.
        auto connection = QObject::connect(&dialogs, &QuickDialogService::requested, [&](DialogRequest* r) {
            view = r->view();
            given = r->model();
            if (row.answer.isNull()) {
                r->dismiss();
            } else {
                r->answer(row.answer);
            }
        });
        const QVariant result = test::runTask(dialogs.showView(QStringLiteral("KeepAwakeDialog"), &model));
        // The handler refers to this round's locals. Left connected, it would run again in the
        // next round with references to variables that are gone.
        QObject::disconnect(connection);
        EXPECT_EQ(view, QStringLiteral("KeepAwakeDialog"));
        EXPECT_EQ(given, &model);
        EXPECT_EQ(result, row.result);
    }
}

TEST(QuickDialogServiceTest, WithoutAMountedWindowEveryQuestionGetsNoValueAtOnce) {
    test::FakeNavigator navigator;
    navigator.mounted = false;
    QuickDialogService dialogs(navigator);
    QSignalSpy requested(&dialogs, &QuickDialogService::requested);
    // Here no value is distinct from false, which would mean that the user said no. The sheet
    // below is checked only for not giving a yes.
    EXPECT_EQ(test::runTask(dialogs.confirmDialog(QStringLiteral("t"), QStringLiteral("m"))), std::nullopt);
    EXPECT_FALSE(
        test::runTask(dialogs.confirmSheet(QStringLiteral("t"), std::nullopt, QStringLiteral("b"), false)));
    EXPECT_EQ(test::runTask(dialogs.textInput(QStringLiteral("t"), QStringLiteral("x"), false)),
              std::nullopt);
    // No request was announced, so no view could have been left holding a question that nobody can
    // answer.
    EXPECT_EQ(requested.count(), 0);
}

TEST(QuickDialogServiceTest, AnOpenQuestionIsDismissedWhenTheWindowGoes) {
    test::FakeNavigator navigator;
    QuickDialogService dialogs(navigator);
    // A guarded pointer, which turns null if the request is deleted, so the check below also
    // proves that the request is still alive while the question is open.
    QPointer<DialogRequest> shown;
    QObject::connect(&dialogs, &QuickDialogService::requested, [&](DialogRequest* r) { shown = r; });
    // The outer optional tells whether the coroutine has finished, the inner one is the dialog's
    // answer. A dismissed question therefore ends as an outer value that holds an empty inner one.
    std::optional<std::optional<bool>> result;
    // The lambda object is gone at the end of this statement while its coroutine is still
    // suspended, so captures would dangle. The service and the result are passed as parameters
    // because the coroutine frame keeps those references.
    [](QuickDialogService& d, std::optional<std::optional<bool>>& out) -> QCoro::Task<> {
        out = co_await d.confirmDialog(QStringLiteral("t"), QStringLiteral("m"));
    }(dialogs, result);
    ASSERT_TRUE(shown);
    EXPECT_FALSE(result);
    dialogs.dismissAll();
    // The waiting coroutine may be resumed through the event loop, so the result is awaited and
    // not read right after dismissAll().
    ASSERT_TRUE(test::runLoopUntil([&] { return result.has_value(); }, 1s));
    EXPECT_EQ(*result, std::nullopt);
}

// --- This computer's description ---

TEST(ThisDeviceModelTest, ChangedIsSentOncePerChangeOfTheComposedDescription) {
    // The model's function reads this variable by reference. Changing it alone does nothing to the
    // model's signals: refresh() is the step that composes the description again and compares.
    ThisDeviceModel::Description current;
    ThisDeviceModel model([&] { return current; });
    QSignalSpy changed(&model, &ThisDeviceModel::changed);
    EXPECT_EQ(model.ip(), QStringLiteral("-"));
    EXPECT_EQ(model.port(), -1);

    model.refresh(); // a holder moved, the description did not
    EXPECT_EQ(changed.count(), 0);
    current.ip = QStringLiteral("192.168.1.20");
    current.port = 41285;
    current.alias = QStringLiteral("Desk");
    model.refresh();
    // The first refresh reports three changed fields with a single signal. This second one finds
    // the same description and stays silent.
    model.refresh();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(model.alias(), QStringLiteral("Desk"));
    current.port = -1; // the server stopped
    model.refresh();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(model.port(), -1);
}

// --- The one UI port over the services ---

class FakeWindowPort final : public WindowPort {
public:
    WindowBounds bounds() const override { return {}; }
    void setSize(const WindowSize&) override {}
    void setPosition(const WindowPoint&) override {}
    void setMinimumSize(const WindowSize&) override {}
    void hide() override {}
    void minimize() override {}
    void showAndFocus() override {}
    bool isVisible() const override { return visible; }
    bool isMinimized() const override { return false; }
    bool hasFocus() const override { return focused; }
    void setDarkFrame(bool) override {}
    void setPreventClose(bool) override {}
    void destroy() override {}
    // Visible but not focused is the starting state, in which bringing the window forward has
    // something to do.
    bool visible = true;
    bool focused = false;
};

TEST(QuickUiPortTest, UnattachedItIsNotMountedAsksNothingAndShowsNothing) {
    LocaleSettings locales;
    FakeWindowPort window;
    int shown = 0;
    QuickUiPort port(
        window, [&] { ++shown; }, [&]() -> const Translations& { return locales.currentTranslations(); });
    EXPECT_FALSE(port.isMounted());
    // With no dialog service attached a confirmation must end at once as a no, so the pairing is
    // not taken as agreed.
    EXPECT_FALSE(test::runTask(port.confirm(pairingConfirmation(QStringLiteral("Desk")))));
    port.showNotice(UiNotice::info(UiText::plain(QStringLiteral("nowhere"))));

    // Raised only when it is not already the focused, visible window.
    port.bringWindowForward();
    window.focused = true;
    port.bringWindowForward();
    // The first call met a visible window without focus and ran the callback. The second met one
    // with both and left it alone, hence one and not two.
    EXPECT_EQ(shown, 1);
}

TEST(QuickUiPortTest, TheConfirmationIsASheetAndNoticesAreToastsInTheCurrentLanguage) {
    LocaleSettings locales;
    FakeWindowPort window;
    test::FakeNavigator navigator;
    test::FakeDialogService dialogs;
    test::FakeToastService toasts(&navigator);
    // The callback that raises the window is left empty, as nothing in this test brings the window
    // forward.
    QuickUiPort port(window, {}, [&]() -> const Translations& { return locales.currentTranslations(); });
    port.attach(&navigator, &dialogs, &toasts);
    ASSERT_TRUE(port.isMounted());

    // The answers are used up in order: the first question gets a yes, the second is dismissed
    // without a value, which the port has to turn into a no.
    dialogs.confirmAnswers = {true, std::nullopt};
    EXPECT_TRUE(test::runTask(port.confirm(pairingConfirmation(QStringLiteral("<b>Desk</b>")))));
    EXPECT_FALSE(test::runTask(port.confirm(pairingConfirmation(QStringLiteral("Desk")))));
    ASSERT_EQ(dialogs.asked.size(), 2u);
    const auto& sheet = dialogs.asked[0];
    EXPECT_EQ(sheet.kind, test::FakeDialogService::Asked::Kind::confirmSheet);
    // The device name is put into the title as it stands, markup included. The port does not strip
    // or escape it, so showing it as plain text is left to the view.
    EXPECT_EQ(sheet.title, QStringLiteral("Pair with <b>Desk</b>?"));
    EXPECT_EQ(sheet.message, QStringLiteral("As soon as your pairing request is approved, you can send power "
                                            "commands to this device."));
    EXPECT_EQ(sheet.buttonText, QStringLiteral("Send Pairing Request"));
    EXPECT_FALSE(sheet.destructive);

    // A name is inserted once and never read again as a placeholder.
    port.showNotice(UiNotice::info(
        UiText{QStringLiteral("pairDevice.title"), {{QStringLiteral("device"), QStringLiteral("{error}")}}}));
    port.showNotice(UiNotice::failure(UiText::plain(QStringLiteral("[500] boom"))));
    // From here the port stays attached but the window is gone, so the next notice must not reach
    // the list of shown toasts.
    navigator.mounted = false;
    EXPECT_FALSE(port.isMounted());
    port.showNotice(UiNotice::failure(UiText::plain(QStringLiteral("unseen"))));
    const std::vector<Shown> expected{{ToastKind::info, QStringLiteral("Pair with {error}?")},
                                      {ToastKind::error, QStringLiteral("[500] boom")}};
    EXPECT_EQ(toasts.shown, expected);

    port.detach();
    EXPECT_FALSE(port.isMounted());
}

} // namespace

#include "ui_services_test.moc"
