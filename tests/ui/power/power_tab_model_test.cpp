#include "async_test.h"
#include "core/favorites/favorites_notifier.h"
#include "core/settings/settings_notifier.h"
#include "power_test_support.h"
#include "temp_settings_dir.h"
#include "translations.h"
#include "ui/power/device_type_menu_model.h"
#include "ui/power/power_tab_model.h"
#include "ui/shared/power_sources.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {

// The tab over real settings and favourites holders in a temporary store.
class PowerTabModelTest : public SettingsDirTest {
protected:
    PowerTabModelTest()
        : store(std::make_shared<SettingsStore>(settingsDir.path() + QStringLiteral("/app"))),
          favorites(PersistenceService(store, false)), settings(PersistenceService(store, false), nullptr) {
        sources.followFavorites(favorites);
        sources.followSettings(settings);
        sources.setThisDevice(deviceOf(QStringLiteral("me"), DeviceType::linux, QStringLiteral("own"),
                                       QStringLiteral("192.0.2.1")));
    }

    QVariant role(int row, PowerTabModel::Role r) { return model.data(model.index(row), r); }

    Translations english;
    std::shared_ptr<SettingsStore> store;
    FavoritesNotifier favorites;
    SettingsNotifier settings;
    PowerSources sources;
    PowerTabModel model{sources, [this]() -> const Translations& { return english; }};
};

} // namespace

TEST_F(PowerTabModelTest, RowsFollowTheHolders) {
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(role(0, PowerTabModel::TitleRole).toString(), QStringLiteral("This Device"));

    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    FavoriteDevice mac = favoriteOf(QStringLiteral("Studio"), DeviceType::mac, QStringLiteral("m1"));
    mac.editedAlias = QStringLiteral("My Studio");
    runTask(favorites.dispatch(AddFavoriteAction{mac}));
    sources.setNearby({deviceOf(QStringLiteral("Peer"), DeviceType::windows, QStringLiteral("p1"),
                                QStringLiteral("10.0.0.7"))},
                      false);
    EXPECT_EQ(resets.count(), 2);
    ASSERT_EQ(model.rowCount(), 3);

    // Paired, offline: the edited name, the stored address, the offline badge.
    EXPECT_EQ(role(0, PowerTabModel::TitleRole).toString(), QStringLiteral("My Studio"));
    EXPECT_EQ(role(0, PowerTabModel::IpRole).toString(), QStringLiteral("192.0.2.10"));
    EXPECT_EQ(role(0, PowerTabModel::SubtitleRole).toString(), QStringLiteral("Mac"));
    EXPECT_TRUE(role(0, PowerTabModel::ShowStatusRole).toBool());
    EXPECT_EQ(role(0, PowerTabModel::StatusTextRole).toString(), QStringLiteral("Offline"));
    EXPECT_EQ(model.tapAction(0), PowerTabModel::TapAction::openSheet);
    // The tile's objectName keeps the reported alias; only online paired tiles get the accent.
    EXPECT_EQ(role(0, PowerTabModel::AliasRole).toString(), QStringLiteral("Studio"));
    EXPECT_FALSE(role(0, PowerTabModel::AccentCardRole).toBool());

    // Unpaired peer: marked with " *", no badge, a tap pairs.
    EXPECT_EQ(role(1, PowerTabModel::TitleRole).toString(), QStringLiteral("Peer *"));
    EXPECT_FALSE(role(1, PowerTabModel::ShowStatusRole).toBool());
    EXPECT_FALSE(role(1, PowerTabModel::PairedRole).toBool());
    EXPECT_EQ(model.tapAction(1), PowerTabModel::TapAction::pair);
    EXPECT_FALSE(role(1, PowerTabModel::AccentCardRole).toBool());
    EXPECT_EQ(role(1, PowerTabModel::AliasRole).toString(), QStringLiteral("Peer"));

    EXPECT_EQ(role(2, PowerTabModel::KindRole).value<PowerTabModel::RowKind>(),
              PowerTabModel::RowKind::thisDevice);
    EXPECT_FALSE(role(2, PowerTabModel::ShowStatusRole).toBool());
    EXPECT_EQ(role(2, PowerTabModel::TitleRole).toString(), QStringLiteral("This Device"));
    EXPECT_EQ(model.tapAction(2), PowerTabModel::TapAction::openThisDeviceSheet);
    EXPECT_EQ(model.tapAction(3), PowerTabModel::TapAction::none);

    // The stored settings move rows to the hidden section.
    QSignalSpy layoutSpy(&model, &PowerTabModel::layoutChanged);
    runTask(settings.setHiddenDeviceTypes({DeviceType::mac}));
    runTask(settings.setHideUnpaired(true));
    EXPECT_GE(layoutSpy.count(), 2);
    EXPECT_EQ(model.visibleCount(), 1);
    EXPECT_EQ(model.hiddenCount(), 2);
    EXPECT_EQ(model.hiddenTypeValues(), QList<int>{int(DeviceType::mac)});
    EXPECT_TRUE(role(model.rowCount() - 1, PowerTabModel::HiddenRole).toBool());
}

TEST_F(PowerTabModelTest, HidingATypeWithoutRowsStillNotifies) {
    // Pins a missed notification: no row changes, but the menu's ticks read the property.
    QSignalSpy layoutSpy(&model, &PowerTabModel::layoutChanged);
    runTask(settings.setHiddenDeviceTypes({DeviceType::mac}));
    EXPECT_EQ(layoutSpy.count(), 1);
    EXPECT_EQ(model.hiddenTypeValues(), QList<int>{int(DeviceType::mac)});
}

TEST_F(PowerTabModelTest, UnpairedFavoriteOfflineDoesNothingOnTap) {
    runTask(favorites.dispatch(AddFavoriteAction{
        favoriteOf(QStringLiteral("Half"), DeviceType::windows, QStringLiteral("h1"), false)}));
    EXPECT_EQ(model.tapAction(0), PowerTabModel::TapAction::none);
    sources.setNearby({deviceOf(QStringLiteral("Half"), DeviceType::windows, QStringLiteral("h1"),
                                QStringLiteral("10.0.0.3"))},
                      false);
    EXPECT_EQ(model.tapAction(0), PowerTabModel::TapAction::pair);
}

TEST_F(PowerTabModelTest, PlaceholderAnimatesOnlyBetweenFramesWithRows) {
    runTask(settings.setHiddenDeviceTypes({DeviceType::thisDevice}));
    EXPECT_EQ(model.visibleCount(), 0);
    EXPECT_TRUE(model.showPlaceholder());
    model.frameDrawn();

    // The first frame with rows after an empty one switches at once.
    runTask(favorites.dispatch(
        AddFavoriteAction{favoriteOf(QStringLiteral("M"), DeviceType::mac, QStringLiteral("m"))}));
    EXPECT_FALSE(model.showPlaceholder());
    EXPECT_FALSE(model.animatePlaceholder());
    model.frameDrawn();

    // A scan starting above existing rows grows in animated.
    sources.setNearby({}, true);
    EXPECT_TRUE(model.scanning());
    EXPECT_TRUE(model.showPlaceholder());
    EXPECT_TRUE(model.animatePlaceholder());
}

TEST_F(PowerTabModelTest, OpeningTheHiddenSectionAsksForAScrollAfterAPause) {
    QSignalSpy scroll(&model, &PowerTabModel::scrollToHiddenEndRequested);
    model.toggleHiddenDevices(false);
    EXPECT_TRUE(model.hiddenSectionOpen());
    EXPECT_EQ(scroll.count(), 0);
    EXPECT_TRUE(scroll.wait(2000));

    model.toggleHiddenDevices(true);
    EXPECT_FALSE(model.hiddenSectionOpen());
    runLoopFor(std::chrono::milliseconds(300));
    EXPECT_EQ(scroll.count(), 1);
}

// The list's rows: the toggle after the visible rows; the hidden rows inserted when the
// section opens and removed when it closes, each with the tab's roles and its tab row.
TEST_F(PowerTabModelTest, ListRowsInsertAndRemoveTheHiddenSection) {
    runTask(favorites.dispatch(
        AddFavoriteAction{favoriteOf(QStringLiteral("Studio"), DeviceType::mac, QStringLiteral("m1"))}));
    FavoriteDevice hiddenPc = favoriteOf(QStringLiteral("Attic"), DeviceType::windows, QStringLiteral("w1"));
    hiddenPc.hideDevice = true;
    runTask(favorites.dispatch(AddFavoriteAction{hiddenPc}));
    ASSERT_EQ(model.visibleCount(), 2);
    ASSERT_EQ(model.hiddenCount(), 1);

    QAbstractItemModel& list = *model.listRows();
    const QHash<int, QByteArray> names = list.roleNames();
    const int toggleRole = names.key("sectionToggle");
    const int tabRowRole = names.key("tabRow");
    auto at = [&list](int row, int role) { return list.data(list.index(row, 0), role); };
    ASSERT_EQ(list.rowCount(), 3);
    EXPECT_EQ(at(0, PowerTabModel::TitleRole).toString(), QStringLiteral("Studio"));
    EXPECT_EQ(at(1, PowerTabModel::KindRole).value<PowerTabModel::RowKind>(),
              PowerTabModel::RowKind::thisDevice);
    EXPECT_FALSE(at(1, toggleRole).toBool());
    EXPECT_TRUE(at(2, toggleRole).toBool());
    EXPECT_EQ(at(2, tabRowRole).toInt(), -1);
    // Values of the roles' types, for the toggle's delegate.
    EXPECT_EQ(at(2, PowerTabModel::TitleRole), QVariant(QString()));
    EXPECT_EQ(at(2, PowerTabModel::OnlineRole), QVariant(false));

    QSignalSpy inserted(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&list, &QAbstractItemModel::rowsRemoved);
    model.toggleHiddenDevices(false);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted[0][1].toInt(), 3);
    EXPECT_EQ(inserted[0][2].toInt(), 3);
    ASSERT_EQ(list.rowCount(), 4);
    EXPECT_EQ(at(3, PowerTabModel::TitleRole).toString(), QStringLiteral("Attic"));
    EXPECT_TRUE(at(3, PowerTabModel::HiddenRole).toBool());
    EXPECT_EQ(at(3, tabRowRole).toInt(), 2);

    // A change of the rows while open resets the list with the section still open.
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    runTask(favorites.dispatch(
        AddFavoriteAction{favoriteOf(QStringLiteral("Den"), DeviceType::linux, QStringLiteral("l1"))}));
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(list.rowCount(), 5);
    EXPECT_TRUE(at(3, toggleRole).toBool());
    EXPECT_EQ(at(4, tabRowRole).toInt(), 3);

    model.toggleHiddenDevices(true);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), 4);
    EXPECT_EQ(list.rowCount(), 4);
}

TEST_F(PowerTabModelTest, TypeMenuStoresItsWholeCopyAndTheTabFollows) {
    DeviceTypeMenuModel menu(
        sources, [this](QList<DeviceType> types) { return settings.setHiddenDeviceTypes(types); });
    EXPECT_EQ(menu.entries(), (QList<int>{int(DeviceType::mac), int(DeviceType::windows),
                                          int(DeviceType::linux), int(DeviceType::thisDevice)}));
    // Two picks before either store ends: the second sends both, and the setting ends as
    // the last pick left it (overlapping writes of one setting can finish out of order).
    auto first = menu.toggle(DeviceType::windows);
    auto second = menu.toggle(DeviceType::thisDevice);
    EXPECT_TRUE(menu.isHidden(int(DeviceType::windows)));
    EXPECT_TRUE(menu.isHidden(int(DeviceType::thisDevice)));
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(settings.state().hideDeviceTypes,
              deviceTypeBit(DeviceType::windows) | deviceTypeBit(DeviceType::thisDevice));
    EXPECT_TRUE(model.thisHidden());

    runTask(menu.toggle(DeviceType::thisDevice));
    EXPECT_EQ(settings.state().hideDeviceTypes, deviceTypeBit(DeviceType::windows));
    EXPECT_TRUE(model.thisVisible());

    // An own type the tab cannot control has no entry for this computer.
    sources.setThisDevice(
        deviceOf(QStringLiteral("me"), DeviceType::android, QStringLiteral("own"), QStringLiteral("x")));
    EXPECT_EQ(menu.entries().size(), 3);
}

TEST_F(PowerTabModelTest, TypeMenuSurvivesAFailedStore) {
    DeviceTypeMenuModel menu(sources, [](QList<DeviceType>) -> QCoro::Task<> {
        throw SettingsStoreError("disk full");
        co_return;
    });
    runTask(menu.toggle(DeviceType::mac));
    EXPECT_EQ(settings.state().hideDeviceTypes, 0);
    // Reopened, the menu shows the stored setting again.
    menu.open();
    EXPECT_FALSE(menu.isHidden(int(DeviceType::mac)));
}

TEST(PowerSourcesTest, ThisDeviceIsReadAgainAndLifelongListenersOutliveTheSources) {
    Device me = deviceOf(QStringLiteral("me"), DeviceType::linux, QStringLiteral("own"), QStringLiteral("-"));
    std::function<void()> listener;
    {
        PowerSources sources;
        QSignalSpy changes(&sources, &PowerSources::thisDeviceChanged);
        sources.followThisDevice([&] { return me; });
        EXPECT_EQ(sources.thisDevice(), me);
        listener = sources.thisDeviceListener();
        me.ip = QStringLiteral("192.0.2.4");
        listener();
        EXPECT_EQ(sources.thisDevice().ip, me.ip);
        listener(); // unchanged: no signal
        EXPECT_EQ(changes.count(), 2);
    }
    // A holder that keeps its listeners for life may still call this one.
    listener();
}
