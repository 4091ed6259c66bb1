/*
 * Runs the devices view model's flows against real favourites and settings, with scripted dialogs
 * and a recording network. A test queues the answers, runs a flow with runTask, then compares the
 * stored state, the recorded calls and the toasts. Records pile up within a test, so a step that
 * compares the whole call list clears it first if earlier steps left lines there.
 */
#include "async_test.h"
#include "devices_test_support.h"
#include "ui/devices/devices_view_model.h"

#include <QCoroTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {

class DevicesViewModelTest : public DevicesFixture {
protected:
    // Answers may be scripted after this call, because the ports read the fixture's fakes when
    // they are invoked.
    std::unique_ptr<DevicesViewModel> makeViewModel() {
        return std::make_unique<DevicesViewModel>(sources, favorites, settings, dialogs.ports(),
                                                  network.ports(), texts());
    }
};

} // namespace

TEST_F(DevicesViewModelTest, ListFollowsTheFavouritesAndReorders) {
    auto vm = makeViewModel();
    EXPECT_TRUE(vm->empty());
    Device me;
    me.alias = QStringLiteral("-");
    sources.setThisDevice(me);
    EXPECT_EQ(vm->thisDeviceName(), "-") << "the server is stopped";
    EXPECT_EQ(vm->thisDeviceFingerprint(), "") << "no certificate yet";
    // The spy starts after the first setThisDevice, so it counts only the change that brings the
    // fingerprint.
    QSignalSpy changed(vm.get(), &DevicesViewModel::thisDeviceChanged);
    me.fingerprint = QStringLiteral("0A1B2C3D4E5F60718293A4B5C6D7E8F9");
    sources.setThisDevice(me);
    EXPECT_EQ(changed.size(), 1);
    // Only the first 16 of the 32 digits are shown, in lower case and in groups of four, followed
    // by an ellipsis.
    EXPECT_EQ(vm->thisDeviceFingerprint(), "0a1b 2c3d 4e5f 6071 \u2026");

    addFavorites({"one", "two", "three"});
    ASSERT_EQ(vm->model().rowCount(), 3);
    EXPECT_FALSE(vm->empty());
    EXPECT_EQ(vm->model().data(vm->model().index(1), FavoriteListModel::NameRole), "two");

    // The first row dropped below the last.
    runTask(vm->moveFavoriteFlow(0, 2));
    // The target index counts after the row is taken out: without "one" the list is two, three,
    // and index 2 is then its end.
    EXPECT_EQ(favoriteAliases(), (QStringList{"two", "three", "one"}));
    EXPECT_EQ(vm->model().data(vm->model().index(2), FavoriteListModel::IdRole), "id-one");
    // A move outside the list changes nothing and reports it.
    runTask(vm->moveFavoriteFlow(0, 7));
    EXPECT_EQ(favoriteAliases(), (QStringList{"two", "three", "one"}));
    EXPECT_EQ(dialogs.errorToasts.size(), 1);
}

TEST_F(DevicesViewModelTest, DeleteOnlyOnAnExplicitYesWhileShown) {
    addFavorites({"one", "two"});
    auto vm = makeViewModel();
    // One answer for each of the two runs below: false is a declined question, nullopt a dismissed
    // one.
    dialogs.confirmAnswers = {false, std::nullopt};
    runTask(vm->removeFavoriteFlow(0));
    runTask(vm->removeFavoriteFlow(0));
    EXPECT_EQ(favoriteAliases(), (QStringList{"one", "two"})) << "declined and dismissed keep it";
    EXPECT_EQ(dialogs.asked.front(), "confirm: Delete one? / This action cannot be undone.");

    dialogs.confirmAnswers = {true};
    runTask(vm->removeFavoriteFlow(1));
    EXPECT_EQ(favoriteAliases(), (QStringList{"one"}));
    EXPECT_TRUE(network.calls.isEmpty()) << "nothing is sent to the peer";

    // Confirmed after the tab went away: skipped.
    DevicesDialogPorts slow = dialogs.ports();
    // The delay keeps the flow suspended at the question long enough for the view model to be
    // destroyed before the yes arrives.
    slow.confirm = [](QString, QString) -> QCoro::Task<std::optional<bool>> {
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return true;
    };
    auto gone =
        std::make_unique<DevicesViewModel>(sources, favorites, settings, slow, network.ports(), texts());
    // The task runs up to the sleeping dialog as soon as it is created. The reset then destroys
    // the view model, so when the flow resumes it must notice this before touching any member or
    // deleting the favourite.
    auto task = gone->removeFavoriteFlow(0);
    gone.reset();
    runTask(std::move(task));
    EXPECT_EQ(favoriteAliases(), (QStringList{"one"}));
}

TEST_F(DevicesViewModelTest, EditStoresInPlaceAndTellsThePeerOnlyOfANewMask) {
    addFavorites({"one", "two"});
    auto vm = makeViewModel();

    // Only the name: stored, nothing sent.
    FavoriteDevice renamed = favorites.state().at(0);
    renamed.editedAlias = QStringLiteral("Desk");
    dialogs.allowedActionsAnswers = {renamed};
    runTask(vm->editFavoriteFlow(0));
    EXPECT_EQ(favoriteAliases(), (QStringList{"Desk", "two"}));
    EXPECT_TRUE(network.calls.isEmpty());

    // Unticking an action: a forced hello to the listed device.
    FavoriteDevice narrowed = favorites.state().at(1);
    // 254 has the lowest bit clear and the next seven set, so this edit changes the mask, unlike
    // the rename above.
    narrowed.allowedPowerActions = 254;
    // The listed address ends in .20 while the stored one ends in .10, so the verify line proves
    // that the listed address was used.
    network.listed = deviceOf(QStringLiteral("two"), DeviceType::linux, QStringLiteral("fp-two"),
                              QStringLiteral("192.0.2.20"));
    dialogs.allowedActionsAnswers = {narrowed};
    runTask(vm->editFavoriteFlow(1));
    EXPECT_EQ(favorites.state().at(1).allowedPowerActions, 254);
    EXPECT_EQ(network.calls, (QStringList{"find fp-two", "verify 192.0.2.20:41285 fp-two"}));

    // Not listed and offline: checked at its stored address, then nothing.
    network.calls.clear();
    network.listed.reset();
    // The value has to differ from the 254 stored above, or the edit would not count as a new mask
    // and no call would be made.
    narrowed.allowedPowerActions = 2;
    dialogs.allowedActionsAnswers = {narrowed};
    runTask(vm->editFavoriteFlow(1));
    // recheckAnswers is still false, so the flow stops after the recheck and no verify follows.
    EXPECT_EQ(network.calls, (QStringList{"find fp-two", "recheck 192.0.2.10:41285"}));

    // Cancelled: nothing.
    network.calls.clear();
    // The answer queue is empty by now, so the dialog returns nullopt, which counts as a cancel.
    runTask(vm->editFavoriteFlow(1));
    EXPECT_EQ(favorites.state().at(1).allowedPowerActions, 2);
    EXPECT_TRUE(network.calls.isEmpty());
}

// Fault pinned: an edit confirmed after its device was deleted stored it again.
TEST_F(DevicesViewModelTest, AnEditOfADeletedDeviceDoesNotBringItBack) {
    addFavorites({"one"});
    DevicesDialogPorts ports = dialogs.ports();
    FavoritesNotifier* store = &favorites;
    // Plays a user who confirms the edit after the device has gone: the favourite is removed
    // first, then an edited copy is returned. The flow thus receives a real answer for a
    // fingerprint that is no longer stored.
    ports.allowedActions = [store](FavoriteDevice device) -> QCoro::Task<std::optional<FavoriteDevice>> {
        const RemoveFavoriteAction remove{device.fingerprint};
        co_await store->dispatch(remove);
        device.editedAlias = QStringLiteral("Desk");
        co_return device;
    };
    DevicesViewModel vm(sources, favorites, settings, ports, network.ports(), texts());
    runTask(vm.editFavoriteFlow(0));
    EXPECT_TRUE(favorites.state().isEmpty());
}

TEST_F(DevicesViewModelTest, RenameThisComputer) {
    runTask(settings.setDeviceName(QStringLiteral("Office")));
    auto vm = makeViewModel();
    // Same name, empty text, cancelled: nothing restarts.
    dialogs.textAnswers = {QStringLiteral("Office"), QString(), std::nullopt};
    // Each pass takes the next answer: the unchanged name, the empty text, then the cancel.
    for (int i = 0; i < 3; ++i) {
        runTask(vm->renameThisDeviceFlow());
    }
    EXPECT_EQ(dialogs.asked.front(), "text: Device name / Office");
    EXPECT_TRUE(network.calls.isEmpty());

    // Blanks are kept: the name is what was typed.
    dialogs.textAnswers = {QStringLiteral(" Den ")};
    runTask(vm->renameThisDeviceFlow());
    EXPECT_EQ(settings.state().deviceName, " Den ");
    // The double spaces come from the blanks typed around the name. The order matters too: the
    // server restarts under the new name before the nearby list is reset and a light, unforced
    // scan begins.
    EXPECT_EQ(network.calls, (QStringList{QStringLiteral("restart  Den  %1").arg(settings.state().port),
                                          "reset nearby", "scan light=1 force=0"}));

    // A failed restart keeps the new name, goes no further and says so.
    network.calls.clear();
    network.restartFails = true;
    dialogs.textAnswers = {QStringLiteral("Lab")};
    runTask(vm->renameThisDeviceFlow());
    EXPECT_EQ(settings.state().deviceName, "Lab");
    // The single line is the restart itself, logged before the fake throws, so neither the reset
    // nor the scan was reached.
    EXPECT_EQ(network.calls.size(), 1);
    // The toast carries the text of the exception thrown by the fake.
    EXPECT_EQ(dialogs.errorToasts, (QStringList{"port in use"}));
}
