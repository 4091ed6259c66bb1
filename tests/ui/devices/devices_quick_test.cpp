// The devices road's QML views over their real view models, offscreen: what each click, key
// and Escape on the pairing page answers (once), that the page gives Approve no keyboard
// focus, the allowed-actions dialog's rows and OK, the nearby rows and the add-by-address
// check, and that nothing a peer names renders as rich text.
#include "async_test.h"
#include "quick_test_support.h"

#include "i18n/app_locale.h"
#include "network/server/server_state.h"
#include "translations.h"
#include "ui/devices/allowed_actions_view_model.h"
#include "ui/devices/nearby_devices_view_model.h"
#include "ui/devices/pairing_request_view_model.h"
#include "ui/shared/power_sources.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/reorder_list_model.h"
#include "ui/shared/route_stack.h"
#include "ui/shared/theme.h"
#include "ui/shared/toast_presenter.h"
#include "ui/shared/ui_context.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <optional>

Q_IMPORT_QML_PLUGIN(Tavrimex_UiPlugin)

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

const QString kHostile = QStringLiteral("<b>Den</b> <img src=\"http://127.0.0.1:9/x.png\">");

class TestServerState : public ServerStateValue {
public:
    TestServerState() : ServerStateValue(std::nullopt) {}
    using ServerStateValue::publish;
};

template <typename T> QCoro::Task<> keep(QCoro::Task<T> task, std::optional<T>* out) {
    *out = co_await task;
}

// Every text item of the window that shows something renders plain text only (an empty one,
// such as a check box's unused label, renders nothing).
void expectPlainTexts(const test::QuickWindowFixture& f) {
    for (QQuickItem* item : f.allItems()) {
        if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty()) {
            EXPECT_EQ(item->property("textFormat").toInt(), 0 /* Text.PlainText */)
                << item->property("text").toString().toStdString();
        }
    }
}

class PairingPageTest : public ::testing::Test {
protected:
    PairingPageTest() {
        candidate.id = QStringLiteral("id-1");
        candidate.fingerprint = QStringLiteral("ab12cd34ef567890aa55bb66cc77dd88ee99ff00");
        candidate.ip = QStringLiteral("192.0.2.44");
        candidate.alias = kHostile;
        ServerState s;
        s.alias = QStringLiteral("Here");
        s.pairFingerprint = candidate.fingerprint;
        s.pairCandidate = candidate;
        s.pairResponseHandler = PairingDecision();
        server.publish(s);
        network.answerPairing = [this](bool approve,
                                       FavoriteDevice device) -> QCoro::Task<PairingAnswerResult> {
            answers.push_back(approve);
            stored = device;
            co_return PairingAnswerResult::answered;
        };
        dialogs.infoToast = [this](QString text) { toasts << text; };
        network.ownFingerprint = [] { return QStringLiteral("FEDCBA9876543210FEDC"); };
    }

    // Opens the page as the devices screens do: a dismissal declines unless answered.
    void open(test::QuickWindowFixture& f) {
        page = std::make_unique<PairingRequestViewModel>(server, dialogs, network,
                                                         [this]() -> const Translations& { return english; });
        [](QuickDialogService* service, PairingRequestViewModel* model, bool* closed) -> QCoro::Task<> {
            co_await service->showView(QStringLiteral("PairingRequestPage"), model);
            model->dismiss();
            *closed = true;
        }(f.context().dialogs(), page.get(), &closed);
        ASSERT_TRUE(f.waitFor(QStringLiteral("pairingApprove")));
    }

    Translations english;
    TestServerState server;
    FavoriteDevice candidate;
    DevicesDialogPorts dialogs;
    DevicesNetworkPorts network;
    std::vector<bool> answers;
    std::optional<FavoriteDevice> stored;
    QStringList toasts;
    std::unique_ptr<PairingRequestViewModel> page;
    bool closed = false;
};

TEST_F(PairingPageTest, EachWayOutAnswersExactlyOnce) {
    const struct {
        const char* how;
        bool approve;
    } rows[] = {
        {"pairingApprove", true}, {"pairingDecline", false}, {"escape", false}, {"pageCloseButton", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        test::QuickWindowFixture f;
        answers.clear();
        closed = false;
        open(f);
        if (QString::fromLatin1(row.how) == QLatin1String("escape")) {
            f.key(Qt::Key_Escape);
        } else {
            f.click(f.find(QString::fromLatin1(row.how)));
        }
        ASSERT_TRUE(test::runLoopUntil([&] { return closed; }, 5s));
        EXPECT_TRUE(f.waitForNoRoutes());
        EXPECT_EQ(answers, std::vector<bool>{row.approve});
        EXPECT_EQ(toasts.size(), row.approve ? 1 : 0);
        toasts.clear();
        page.reset();
    }
}

TEST_F(PairingPageTest, NoKeyApprovesAndBothFingerprintsAreShown) {
    test::QuickWindowFixture f;
    open(f);
    QQuickItem* approve = f.find(QStringLiteral("pairingApprove"));
    QQuickItem* focused = f.window().activeFocusItem();
    EXPECT_FALSE(approve->hasActiveFocus());
    EXPECT_TRUE(!focused || !approve->isAncestorOf(focused));
    // A person typing into another window presses these; none may decide the request.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        f.key(key);
    }
    test::runLoopFor(200ms);
    EXPECT_TRUE(answers.empty());
    // Nor once Tab has brought the focus to a decision button: only a click decides.
    for (const char* decision : {"pairingApprove", "pairingDecline"}) {
        SCOPED_TRACE(decision);
        QQuickItem* button = f.find(QString::fromLatin1(decision));
        for (int tab = 0; tab < 12 && !button->hasActiveFocus(); ++tab) {
            f.key(Qt::Key_Tab);
        }
        ASSERT_TRUE(button->hasActiveFocus());
        for (const int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            f.key(key);
        }
        test::runLoopFor(200ms);
        ASSERT_TRUE(answers.empty());
    }

    EXPECT_EQ(f.find(QStringLiteral("pairingFingerprint"))->property("text").toString(),
              QStringLiteral("ab12 cd34 ef56 7890 \u2026"));
    QQuickItem* own = f.find(QStringLiteral("pairingOwnFingerprint"));
    ASSERT_TRUE(own) << "this computer's fingerprint is not shown";
    EXPECT_EQ(own->property("text").toString(), QStringLiteral("fedc ba98 7654 3210 \u2026"));
    EXPECT_EQ(f.find(QStringLiteral("pairingAddress"))->property("text").toString(), candidate.ip);
    EXPECT_EQ(f.find(QStringLiteral("pairingName"))->property("text").toString(), kHostile);
    expectPlainTexts(f);

    // Compact below 606 of height, roomy from there.
    f.window().resize(800, 600);
    EXPECT_TRUE(test::runLoopUntil([&] { return page->compact(); }, 2s));
    f.window().resize(800, 620);
    EXPECT_TRUE(test::runLoopUntil([&] { return !page->compact(); }, 2s));

    // The request ends (its time ran out): the page says so before anyone presses Approve,
    // and Approve then stores nothing.
    ServerState ended = *server.state();
    ended.pairCandidate.reset();
    ended.pairFingerprint.reset();
    ended.pairResponseHandler.reset();
    server.publish(ended);
    EXPECT_TRUE(test::runLoopUntil(
        [&] {
            QQuickItem* status = f.find(QStringLiteral("pairingStatus"));
            return status && status->property("text").toString().contains(QStringLiteral("expired"));
        },
        2s));
    f.click(f.find(QStringLiteral("pairingApprove")));
    test::runLoopFor(200ms);
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(stored);
}

TEST(AllowedActionsViewTest, RowsTickAndOkAnswersTheEditedDevice) {
    test::QuickWindowFixture f;
    FavoriteDevice device;
    device.alias = kHostile;
    device.allowedPowerActions = 1022;
    AllowedActionsViewModel model(device);
    std::optional<QVariant> answer;
    keep(f.context().dialogs()->showView(QStringLiteral("AllowedActionsDialog"), &model), &answer);
    ASSERT_TRUE(f.waitFor(QStringLiteral("allowedActionsOk")));
    for (const char* row : {"sleep", "lock", "display", "restart", "shutdown", "logout", "keepAwake"}) {
        QQuickItem* box = f.find(QStringLiteral("permission_") + QLatin1String(row));
        ASSERT_TRUE(box) << row;
        EXPECT_TRUE(box->property("checked").toBool()) << row;
    }
    f.click(f.find(QStringLiteral("permission_keepAwake")));
    EXPECT_EQ(model.mask(), 254);
    f.click(f.find(QStringLiteral("allowedActionsHidden")));
    EXPECT_TRUE(model.hidden());
    expectPlainTexts(f);

    std::optional<FavoriteDevice> result;
    QObject::connect(&model, &AllowedActionsViewModel::accepted,
                     [&](const FavoriteDevice& d) { result = d; });
    f.click(f.find(QStringLiteral("allowedActionsOk")));
    ASSERT_TRUE(test::runLoopUntil([&] { return answer.has_value(); }, 5s));
    EXPECT_FALSE(answer->isNull());
    ASSERT_TRUE(result);
    EXPECT_EQ(result->allowedPowerActions, 254);
    EXPECT_TRUE(result->hideDevice);
}

namespace {

QRectF sceneRect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

// Inside the window and every clipping ancestor (the dialog's scrolling viewport).
bool fullyShown(QQuickItem* item) {
    const QRectF whole = sceneRect(item);
    QRectF shown = whole.intersected(QRectF(QPointF(0, 0), item->window()->size()));
    for (QQuickItem* up = item->parentItem(); up; up = up->parentItem()) {
        if (up->clip()) {
            shown = shown.intersected(sceneRect(up));
        }
    }
    return shown.width() >= whole.width() - 0.5 && shown.height() >= whole.height() - 0.5;
}

} // namespace

// At the app's default 820 x 680 the dialog's last row is below the fold: the wheel brings it
// up, the scroll bar keeps beside it, and a press on its switch toggles the switch (and does
// not land on OK).
TEST(AllowedActionsViewTest, TheHideSwitchIsReachedByTheWheelAndTakesItsPress) {
    test::QuickWindowFixture f;
    f.window().resize(820, 680);
    test::runLoopFor(100ms);
    FavoriteDevice device;
    device.alias = QStringLiteral("Studio (upstairs)");
    device.allowedPowerActions = 1022;
    AllowedActionsViewModel model(device);
    std::optional<QVariant> answer;
    keep(f.context().dialogs()->showView(QStringLiteral("AllowedActionsDialog"), &model), &answer);
    QQuickItem* scroller = f.waitFor(QStringLiteral("dialogScroller"));
    QQuickItem* hide = f.find(QStringLiteral("allowedActionsHidden"));
    QQuickItem* ok = f.find(QStringLiteral("allowedActionsOk"));
    ASSERT_TRUE(scroller && hide && ok);
    EXPECT_TRUE(fullyShown(ok));
    const QPointF over = scroller->mapToScene(QPointF(scroller->width() / 2, scroller->height() / 2));
    for (int notch = 0; notch < 40 && !fullyShown(hide); ++notch) {
        QWheelEvent wheel(over, f.window().mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // Flickable reads the wheel's speed from the events' times, as a real wheel sends them.
        wheel.setTimestamp(quint64(50 * (notch + 1)));
        QCoreApplication::sendEvent(&f.window(), &wheel);
        test::runLoopFor(30ms);
    }
    test::runLoopFor(400ms);
    ASSERT_TRUE(fullyShown(hide)) << "the wheel did not bring up the hide switch";
    if (QQuickItem* bar = f.find(QStringLiteral("dialogScrollBar"))) {
        EXPECT_FALSE(sceneRect(bar).intersects(sceneRect(hide))) << "the scroll bar covers the switch";
    }
    f.clickAt(sceneRect(hide).center());
    test::runLoopFor(200ms);
    EXPECT_TRUE(model.hidden()) << "the press did not toggle the switch";
    EXPECT_FALSE(answer.has_value()) << "the press closed the dialog";
    f.context().dialogs()->dismissAll();
    EXPECT_TRUE(f.waitForNoRoutes());
}

// A toast shown over the pairing page (a failed server restart, a command received) keeps
// clear of its buttons, at the app's smallest size and at its default: Approve takes its press.
TEST_F(PairingPageTest, AToastOverThePageLeavesItsButtonsToTheirPresses) {
    for (const QSize size : {QSize(400, 500), QSize(820, 680)}) {
        SCOPED_TRACE(::testing::Message() << size.width() << "x" << size.height());
        test::QuickWindowFixture f;
        f.window().resize(size);
        test::runLoopFor(100ms);
        answers.clear();
        closed = false;
        open(f);
        f.context().toasts()->showErrorToast(
            QStringLiteral("cannot listen on port 41285: The bound address is already in use"));
        QQuickItem* toast = f.waitFor(QStringLiteral("toastBackground"));
        ASSERT_TRUE(toast);
        for (const char* name : {"pairingApprove", "pairingDecline", "pairingAdvanced"}) {
            QQuickItem* button = f.find(QString::fromLatin1(name));
            ASSERT_TRUE(button) << name;
            EXPECT_FALSE(sceneRect(toast).intersects(sceneRect(button))) << "the toast covers " << name;
        }
        f.clickAt(sceneRect(f.find(QStringLiteral("pairingApprove"))).center());
        ASSERT_TRUE(test::runLoopUntil([&] { return closed; }, 5s)) << "Approve took no press";
        EXPECT_EQ(answers, std::vector<bool>{true});
        f.context().toasts()->close();
        toasts.clear();
        page.reset();
    }
}

// The decision buttons keep their size at every window size the app allows: at least 280 x
// 100 roomy and 200 x 70 compact as drawn (the painted background, not the button's box), side
// by side where the column holds both and one under the other where it does not, and both
// inside the window or brought into it by the wheel at the smallest size.
TEST_F(PairingPageTest, TheDecisionButtonsKeepTheirSizeAndStayReachable) {
    const struct {
        QSize window;
        bool compact;
    } rows[] = {{QSize(820, 680), false}, {QSize(400, 700), false}, {QSize(820, 580), true},
                {QSize(460, 580), true},  {QSize(420, 500), true},  {QSize(400, 500), true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.window.width() << "x" << row.window.height());
        test::QuickWindowFixture f;
        f.window().resize(row.window);
        test::runLoopFor(100ms);
        open(f);
        ASSERT_TRUE(test::runLoopUntil([&] { return page->compact() == row.compact; }, 2s));
        test::runLoopFor(100ms);
        const QSizeF least = row.compact ? QSizeF(200, 70) : QSizeF(280, 100);
        QRectF drawn[2];
        int index = 0;
        for (const char* name : {"pairingApprove", "pairingDecline"}) {
            SCOPED_TRACE(name);
            QQuickItem* button = f.find(QString::fromLatin1(name));
            ASSERT_TRUE(button);
            auto* background = button->property("background").value<QQuickItem*>();
            ASSERT_TRUE(background);
            drawn[index] = sceneRect(background);
            EXPECT_GE(drawn[index].width(), least.width() - 0.5);
            EXPECT_GE(drawn[index].height(), least.height() - 0.5);
            EXPECT_GE(drawn[index].left(), -0.5);
            EXPECT_LE(drawn[index].right(), row.window.width() + 0.5);
            ++index;
        }
        EXPECT_FALSE(drawn[0].intersects(drawn[1])) << "the buttons overlap";

        // Scrolled to the end by the wheel where the page is taller than the window; a page that
        // scrolls says so with its bar, beside the buttons rather than over them.
        QQuickItem* scroller = f.find(QStringLiteral("pairingScroller"));
        ASSERT_TRUE(scroller);
        const bool scrolls = scroller->property("contentHeight").toReal() > scroller->height() + 0.5;
        QQuickItem* bar = f.find(QStringLiteral("pairingScrollBar"));
        EXPECT_EQ(bar != nullptr, scrolls);
        if (bar) {
            for (const QRectF& button : drawn) {
                EXPECT_FALSE(sceneRect(bar).intersects(button)) << "the scroll bar lies over a button";
            }
        }
        const QPointF over = scroller->mapToScene(QPointF(scroller->width() / 2, scroller->height() / 2));
        for (int notch = 0; notch < 40 && !scroller->property("atYEnd").toBool(); ++notch) {
            QWheelEvent wheel(over, f.window().mapToGlobal(over), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            wheel.setTimestamp(quint64(50 * (notch + 1)));
            QCoreApplication::sendEvent(&f.window(), &wheel);
            test::runLoopFor(30ms);
        }
        test::runLoopFor(400ms);
        for (const char* name : {"pairingApprove", "pairingDecline"}) {
            EXPECT_TRUE(fullyShown(f.find(QString::fromLatin1(name)))) << name << " is out of reach";
        }
        f.context().dialogs()->dismissAll();
        EXPECT_TRUE(f.waitForNoRoutes());
        page.reset();
    }
}

TEST(NearbyViewTest, RowsPairWithoutTheSheetAndTheAddressIsChecked) {
    test::QuickWindowFixture f;
    PowerSources sources;
    Device desk;
    desk.ip = QStringLiteral("192.0.2.31");
    desk.fingerprint = QStringLiteral("77aa");
    desk.alias = QStringLiteral("Desk");
    Device paired = desk;
    paired.ip = QStringLiteral("192.0.2.32");
    paired.fingerprint = QStringLiteral("88bb");
    paired.alias = QStringLiteral("Paired");
    FavoriteDevice favorite;
    favorite.fingerprint = paired.fingerprint;
    sources.setFavorites({favorite});
    sources.setNearby({desk, paired}, false);
    std::vector<std::pair<QString, bool>> pairings;
    int scans = 0;
    DevicesNetworkPorts network;
    network.smartScan = [&scans](bool, bool) -> QCoro::Task<> {
        ++scans;
        co_return;
    };
    network.pairWithDevice = [&pairings](Device d, bool confirmFirst) -> QCoro::Task<> {
        pairings.emplace_back(d.alias, confirmFirst);
        co_return;
    };
    std::vector<QString> probed;
    network.probeInfo = [&probed](QString host, int) -> QCoro::Task<std::optional<Device>> {
        probed.push_back(host);
        co_return std::nullopt;
    };

    NearbyDevicesViewModel nearby(sources, network);
    std::optional<QVariant> closed;
    keep(f.context().dialogs()->showView(QStringLiteral("NearbyDevicesDialog"), &nearby), &closed);
    ASSERT_TRUE(f.waitFor(QStringLiteral("nearbyDevice_Desk")));
    EXPECT_FALSE(f.find(QStringLiteral("nearbyDevice_Paired"))) << "a paired device is offered again";
    EXPECT_TRUE(test::runLoopUntil([&] { return scans == 1; }, 2s));
    f.click(f.find(QStringLiteral("nearbyDevice_Desk")));
    ASSERT_TRUE(test::runLoopUntil([&] { return closed.has_value(); }, 5s));
    ASSERT_EQ(pairings.size(), 1u);
    EXPECT_EQ(pairings[0], (std::pair<QString, bool>{QStringLiteral("Desk"), false}));
    EXPECT_TRUE(f.waitForNoRoutes());

    static const Translations english;
    AddDeviceByAddressViewModel address(41285, network, []() -> const Translations& { return english; });
    std::optional<QVariant> done;
    keep(f.context().dialogs()->showView(QStringLiteral("AddDeviceByAddressDialog"), &address), &done);
    ASSERT_TRUE(f.waitFor(QStringLiteral("addDeviceAddress")));
    f.click(f.find(QStringLiteral("addDeviceAddress")));
    for (const QChar c : QStringLiteral("10.0.0.1/x")) {
        QTest::keyClick(&f.window(), char(c.unicode()));
    }
    f.click(f.find(QStringLiteral("addDeviceSubmit")));
    EXPECT_TRUE(test::runLoopUntil([&] { return f.find(QStringLiteral("addDeviceError")) != nullptr; }, 2s));
    EXPECT_TRUE(probed.empty()) << "an address with a path was sent";
    f.click(f.find(QStringLiteral("addDeviceCancel")));
    ASSERT_TRUE(test::runLoopUntil([&] { return done.has_value(); }, 5s));
    EXPECT_TRUE(f.waitForNoRoutes());
}

// Pins: the quick options and "Hide from list" showed the stock Material switch while the
// settings page drew its own, and the drawn one kept its thumb on the right when on under
// right-to-left text.
TEST(SwitchViewTest, EverySwitchIsTheAppsOwnAndItsThumbStandsAtTheEndWhenOn) {
    test::QuickWindowFixture f;
    QQmlComponent rowComponent(&f.engine(), QUrl(QStringLiteral("qrc:/Tavrimex/Ui/SettingsSwitchRow.qml")));
    const auto child = [](QQuickItem* root, const char* name) -> QQuickItem* {
        for (QQuickItem* item : root->findChildren<QQuickItem*>()) {
            if (item->objectName() == QLatin1String(name)) {
                return item;
            }
        }
        return nullptr;
    };
    for (const bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        f.context().theme()->setLocale(rightToLeft ? AppLocale::ar : AppLocale::en);
        for (const bool on : {true, false}) {
            SCOPED_TRACE(on ? "on" : "off");
            std::unique_ptr<QObject> object(rowComponent.createWithInitialProperties(
                {{QStringLiteral("objectName"), QStringLiteral("settingProbe")},
                 {QStringLiteral("title"), QStringLiteral("Save to history")},
                 {QStringLiteral("value"), on}}));
            ASSERT_TRUE(object) << rowComponent.errorString().toStdString();
            auto* row = qobject_cast<QQuickItem*>(object.get());
            row->setParentItem(f.window().contentItem());
            row->setWidth(360);
            test::runLoopFor(300ms);
            QQuickItem* track = child(row, "switchTrack");
            QQuickItem* thumb = child(row, "switchThumb");
            ASSERT_TRUE(track && thumb);
            const qreal trackMiddle = track->mapToScene(QPointF(track->width() / 2, 0)).x();
            const qreal thumbMiddle = thumb->mapToScene(QPointF(thumb->width() / 2, 0)).x();
            // The end of the track is its right under left-to-right text, its left otherwise.
            EXPECT_EQ(thumbMiddle > trackMiddle, on != rightToLeft);
        }
        // The quick options sheet and the allowed-actions dialog draw the same switch.
        std::optional<QVariant> options;
        keep(f.context().dialogs()->showView(QStringLiteral("PowerOptionsSheet"), nullptr), &options);
        QQuickItem* saveHistory = f.waitFor(QStringLiteral("optionSaveHistorySwitch"));
        ASSERT_TRUE(saveHistory);
        EXPECT_TRUE(child(saveHistory, "switchTrack")) << "the quick options show another switch";
        f.context().dialogs()->dismissAll();
        ASSERT_TRUE(f.waitForNoRoutes());
        FavoriteDevice device;
        device.alias = QStringLiteral("Studio");
        AllowedActionsViewModel model(device);
        std::optional<QVariant> allowed;
        keep(f.context().dialogs()->showView(QStringLiteral("AllowedActionsDialog"), &model), &allowed);
        QQuickItem* hide = f.waitFor(QStringLiteral("allowedActionsHidden"));
        ASSERT_TRUE(hide);
        EXPECT_TRUE(child(hide, "switchTrack")) << "\"Hide from list\" shows another switch";
        f.context().dialogs()->dismissAll();
        ASSERT_TRUE(f.waitForNoRoutes());
    }
    f.context().theme()->setLocale(AppLocale::en);
}

// Pins: every dialog kept 24 from the window's edges. The allowed-actions dialog keeps 16; the
// nearby dialog 40 at its sides on a window 480 wide or more (24 on a narrower one, where its
// buttons' labels need the room) and, once its content no longer fits, 80 above it on a window
// taller than 500 and 24 on a lower one.
TEST(DialogInsetsTest, EachDialogKeepsItsOwnDistanceFromTheWindowsEdges) {
    test::QuickWindowFixture f;
    PowerSources sources;
    std::vector<Device> many;
    for (int i = 0; i < 16; ++i) {
        Device d;
        d.ip = QStringLiteral("192.0.2.%1").arg(40 + i);
        d.fingerprint = QStringLiteral("f%1").arg(i);
        d.alias = QStringLiteral("Desk %1").arg(i);
        many.push_back(d);
    }
    sources.setNearby(many, false);
    DevicesNetworkPorts network;
    network.smartScan = [](bool, bool) -> QCoro::Task<> { co_return; };
    FavoriteDevice device;
    device.alias = QStringLiteral("Studio");
    device.allowedPowerActions = 1022;

    const struct {
        const char* dialog;
        QSize window;
        qreal side;
        qreal above;
    } rows[] = {
        {"AllowedActionsDialog", {400, 500}, 16, 16}, {"NearbyDevicesDialog", {400, 500}, 24, 24},
        {"NearbyDevicesDialog", {820, 680}, -1, 80},  {"NearbyDevicesDialog", {480, 680}, 40, 80},
        {"NearbyDevicesDialog", {440, 680}, 24, 80},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << row.dialog << " in " << row.window.width() << "x" << row.window.height());
        f.window().resize(row.window);
        test::runLoopFor(100ms);
        AllowedActionsViewModel allowed(device);
        NearbyDevicesViewModel nearby(sources, network);
        const bool isNearby = QLatin1String(row.dialog) == QLatin1String("NearbyDevicesDialog");
        std::optional<QVariant> closed;
        keep(f.context().dialogs()->showView(QString::fromLatin1(row.dialog),
                                             isNearby ? static_cast<QObject*>(&nearby) : &allowed),
             &closed);
        QQuickItem* background = f.waitFor(QStringLiteral("dialogBackground"));
        ASSERT_TRUE(background);
        test::runLoopFor(500ms); // the opening transition scales the dialog
        const QRectF rect = background->mapRectToScene(background->boundingRect());
        if (row.side >= 0) {
            EXPECT_NEAR(rect.left(), row.side, 0.5);
            EXPECT_NEAR(row.window.width() - rect.right(), row.side, 0.5);
        }
        EXPECT_NEAR(rect.top(), row.above, 0.5);
        f.context().dialogs()->dismissAll();
        ASSERT_TRUE(f.waitForNoRoutes());
    }
}

// While a typed address is asked, the dialog shows that it works on it; when the address
// does not answer, the message appears below the field without the dialog moving, and the
// field keeps the keyboard, so the address is corrected and sent again by keys alone.
TEST(AddByAddressViewTest, ProgressWhileAskedAndTheFieldKeepsTheKeyboardAfterAFailure) {
    test::QuickWindowFixture f;
    f.window().resize(820, 680);
    test::runLoopFor(50ms);
    bool answer = false;
    std::vector<QString> probed;
    DevicesNetworkPorts network;
    network.probeInfo = [&answer, &probed](QString host, int) -> QCoro::Task<std::optional<Device>> {
        probed.push_back(host);
        while (!answer) {
            co_await QCoro::sleepFor(10ms);
        }
        co_return std::nullopt;
    };
    static const Translations english;
    AddDeviceByAddressViewModel address(41285, network, []() -> const Translations& { return english; });
    std::optional<QVariant> done;
    keep(f.context().dialogs()->showView(QStringLiteral("AddDeviceByAddressDialog"), &address), &done);
    QQuickItem* field = f.waitFor(QStringLiteral("addDeviceAddress"));
    ASSERT_TRUE(field);
    test::runLoopFor(300ms);
    for (const QChar c : QStringLiteral("192.0.2.50")) {
        QTest::keyClick(&f.window(), char(c.unicode()));
    }
    EXPECT_FALSE(f.find(QStringLiteral("addDeviceProgress")));
    QQuickItem* background = f.find(QStringLiteral("dialogBackground"));
    ASSERT_TRUE(background);
    const double top = sceneRect(background).top();

    f.click(f.find(QStringLiteral("addDeviceSubmit")));
    ASSERT_TRUE(test::runLoopUntil([&] { return !probed.empty(); }, 2s));
    EXPECT_TRUE(
        test::runLoopUntil([&] { return f.find(QStringLiteral("addDeviceProgress")) != nullptr; }, 2s))
        << "nothing shows that the address is being asked";

    answer = true;
    ASSERT_TRUE(test::runLoopUntil([&] { return f.find(QStringLiteral("addDeviceError")) != nullptr; }, 2s));
    test::runLoopFor(100ms);
    EXPECT_FALSE(f.find(QStringLiteral("addDeviceProgress")));
    EXPECT_TRUE(field->hasActiveFocus()) << "the field lost the keyboard";
    EXPECT_NEAR(sceneRect(background).top(), top, 0.5) << "the dialog moved as the message appeared";

    // Corrected by keys and sent again with Return.
    answer = false;
    QTest::keyClick(&f.window(), Qt::Key_Backspace);
    QTest::keyClick(&f.window(), '1');
    QTest::keyClick(&f.window(), Qt::Key_Return);
    ASSERT_TRUE(test::runLoopUntil([&] { return probed.size() == 2; }, 2s));
    EXPECT_EQ(probed.back(), QStringLiteral("192.0.2.51"));
    answer = true;
    f.click(f.find(QStringLiteral("addDeviceCancel")));
    ASSERT_TRUE(test::runLoopUntil([&] { return done.has_value(); }, 5s));
    EXPECT_TRUE(f.waitForNoRoutes());
}

// Three rows under a header, each moved by its handle, as the devices tab builds them.
const char* const kReorderList = R"(
import QtQuick
import Tavrimex.Ui
ReorderableItems {
    id: rows
    width: 300
    height: 400
    rowHeight: 50
    spacing: 8
    header: Item { width: 300; height: 40 }
    delegate: FocusScope {
        id: slot
        required property int index
        required property string key
        width: 300
        height: 50
        Rectangle {
            id: row
            objectName: "row_" + slot.key
            width: 300
            height: 50
            focus: true
            activeFocusOnTab: true
            Keys.onPressed: (event) => rows.moveOnKey(event, slot.index)
            DragHandle {
                objectName: "handle_" + slot.key
                anchors.right: parent.right
                index: slot.index
                target: row
                list: rows
            }
        }
    }
}
)";

TEST(ReorderableItemsTest, ARowDraggedByItsHandleLandsWhereItWasDropped) {
    test::QuickWindowFixture f;
    QQmlComponent component(&f.engine());
    component.setData(kReorderList, QUrl(QStringLiteral("qrc:/ReorderTest.qml")));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    auto* list = qobject_cast<QQuickItem*>(object.get());
    list->setParentItem(f.window().contentItem());
    ReorderListModel model;
    model.setKeys({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    list->setProperty("model", QVariant::fromValue<QObject*>(&model));
    // As the devices tab does: the list's drop goes to the model.
    const QMetaObject* meta = list->metaObject();
    const QMetaObject* modelMeta = model.metaObject();
    ASSERT_TRUE(QObject::connect(list, meta->method(meta->indexOfSignal("dropped(int,int)")), &model,
                                 modelMeta->method(modelMeta->indexOfMethod("drop(int,int)"))));
    QSignalSpy reordered(&model, &ReorderListModel::reordered);

    const auto drag = [&](const QString& key, qreal dy) {
        QQuickItem* handle = f.waitFor(QStringLiteral("handle_") + key);
        ASSERT_TRUE(handle) << key.toStdString();
        const QPoint start = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        QTest::mousePress(&f.window(), Qt::LeftButton, Qt::NoModifier, start);
        for (int step = 1; step <= 10; ++step) {
            QTest::mouseMove(&f.window(), start + QPoint(0, int(dy * step / 10)));
        }
        QTest::mouseRelease(&f.window(), Qt::LeftButton, Qt::NoModifier, start + QPoint(0, int(dy)));
        test::runLoopFor(300ms);
    };
    // The first of three below the last: the store moves it from 0 to 2.
    drag(QStringLiteral("a"), 2 * 58 + 20);
    ASSERT_EQ(reordered.size(), 1);
    EXPECT_EQ(reordered[0][0].toInt(), 0);
    EXPECT_EQ(reordered[0][1].toInt(), 2);
    EXPECT_EQ(model.keys(), (QStringList{"b", "c", "a"}));
    // The last to the top, over the header: from 2 to 0.
    drag(QStringLiteral("a"), -(2 * 58 + 45));
    ASSERT_EQ(reordered.size(), 2);
    EXPECT_EQ(reordered[1][0].toInt(), 2);
    EXPECT_EQ(reordered[1][1].toInt(), 0);
    EXPECT_EQ(model.keys(), (QStringList{"a", "b", "c"}));
    // A press on the handle without a move changes nothing.
    drag(QStringLiteral("b"), 0);
    EXPECT_EQ(reordered.size(), 2);
    // The dropped row's visual is back in its slot.
    EXPECT_EQ(f.find(QStringLiteral("row_a"))->y(), 0);
}

// Ctrl+Up and Ctrl+Down move the focused row one slot through the same drop, the focus going
// along with it; at either end the key does nothing.
TEST(ReorderableItemsTest, CtrlUpAndDownMoveTheFocusedRowAndKeepItsFocus) {
    test::QuickWindowFixture f;
    QQmlComponent component(&f.engine());
    component.setData(kReorderList, QUrl(QStringLiteral("qrc:/ReorderTest.qml")));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    auto* list = qobject_cast<QQuickItem*>(object.get());
    list->setParentItem(f.window().contentItem());
    ReorderListModel model;
    model.setKeys({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    list->setProperty("model", QVariant::fromValue<QObject*>(&model));
    const QMetaObject* meta = list->metaObject();
    const QMetaObject* modelMeta = model.metaObject();
    ASSERT_TRUE(QObject::connect(list, meta->method(meta->indexOfSignal("dropped(int,int)")), &model,
                                 modelMeta->method(modelMeta->indexOfMethod("drop(int,int)"))));
    QSignalSpy reordered(&model, &ReorderListModel::reordered);

    QQuickItem* rowA = f.waitFor(QStringLiteral("row_a"));
    ASSERT_TRUE(rowA);
    rowA->forceActiveFocus(Qt::TabFocusReason);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QStringList keys;
    } steps[] = {
        {Qt::Key_Down, Qt::ControlModifier, {"b", "a", "c"}},
        {Qt::Key_Down, Qt::ControlModifier, {"b", "c", "a"}},
        {Qt::Key_Down, Qt::ControlModifier, {"b", "c", "a"}}, // already last
        {Qt::Key_Up, Qt::ControlModifier, {"b", "a", "c"}},
        {Qt::Key_Up, Qt::ControlModifier, {"a", "b", "c"}},
        {Qt::Key_Up, Qt::ControlModifier, {"a", "b", "c"}}, // already first
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.keys.join(u' ').toStdString());
        QTest::keyClick(&f.window(), step.key, step.modifiers);
        test::runLoopFor(300ms);
        EXPECT_EQ(model.keys(), step.keys);
        EXPECT_EQ(f.window().activeFocusItem(), f.find(QStringLiteral("row_a")));
    }
    // Each move went to the store once, as a drop does.
    EXPECT_EQ(reordered.size(), 4);
    // The moved row stands in the first slot of the view.
    EXPECT_EQ(f.find(QStringLiteral("row_a"))->parentItem()->y(), 0);
}

} // namespace
