// The devices road's QML views over their real view models, offscreen: what each click, key
// and Escape on the pairing page answers (once), that the page gives Approve no keyboard
// focus, the allowed-actions dialog's rows and OK, the nearby rows and the add-by-address
// check, and that nothing a peer names renders as rich text.
#include "async_test.h"
#include "quick_test_support.h"

#include "network/server/server_state.h"
#include "translations.h"
#include "ui/devices/allowed_actions_view_model.h"
#include "ui/devices/nearby_devices_view_model.h"
#include "ui/devices/pairing_request_view_model.h"
#include "ui/shared/power_sources.h"
#include "ui/shared/quick_dialog_service.h"
#include "ui/shared/reorder_list_model.h"
#include "ui/shared/route_stack.h"
#include "ui/shared/ui_context.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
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
    DevicesDialogs dialogs;
    DevicesNetwork network;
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

TEST_F(PairingPageTest, NoKeyApprovesAndTheFingerprintStandsBesideTheAddress) {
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

    EXPECT_EQ(f.find(QStringLiteral("pairingFingerprint"))->property("text").toString(),
              QStringLiteral("ab12 cd34 ef56 7890 \u2026"));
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
    DevicesNetwork network;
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
    delegate: Item {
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

} // namespace
