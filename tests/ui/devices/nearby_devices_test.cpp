/*
 * Drives two view models, the list of nearby devices and the add-by-address flow, through the
 * ports of the fixture's network object. Devices are pushed into the shared sources and favourites
 * into their store, and the tests read back the resulting rows. Port calls leave strings in
 * network.calls, so one comparison at the end checks which calls went out, with which arguments
 * and in what order. runTask drives a flow to its end; the cancel test keeps the task itself so
 * that it can act in the middle of a probe.
 */
#include "async_test.h"
#include "devices_test_support.h"
#include "ui/devices/nearby_devices_view_model.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace tavrimex;
using namespace tavrimex::test;

namespace {

using NearbyDevicesTest = DevicesFixture;

Device nearby(const char* alias, const char* fingerprint, const char* ip) {
    return deviceOf(QString::fromUtf8(alias), DeviceType::windows, QString::fromUtf8(fingerprint),
                    QString::fromUtf8(ip));
}

} // namespace

TEST_F(NearbyDevicesTest, FavouritesAreNeverListedAndTheListIsLive) {
    addFavorites({"paired"});
    NearbyDevicesViewModel vm(sources, network.ports());
    EXPECT_TRUE(vm.empty());
    QSignalSpy changed(&vm, &NearbyDevicesViewModel::devicesChanged);
    // The favourite turns up at another address: still not listed.
    sources.setNearby({nearby("paired", "fp-paired", "192.0.2.99"), nearby("new", "fp-new", "192.0.2.5"),
                       nearby("other", "fp-other", "192.0.2.6")},
                      true);
    // Three devices went in and the favourite is left out; the other two keep their order, so row
    // 0 is "new".
    ASSERT_EQ(vm.rowCount(), 2);
    EXPECT_EQ(vm.data(vm.index(0), NearbyDevicesViewModel::AliasRole), "new");
    EXPECT_TRUE(vm.scanningNow());
    // The push changed both the devices and the scanning flag, yet it is announced once.
    EXPECT_EQ(changed.size(), 1);
    // Paired meanwhile: it leaves the list.
    runTask(favorites.dispatch(
        AddFavoriteAction{favoriteOf(QStringLiteral("new"), DeviceType::windows, QStringLiteral("fp-new"))}));
    ASSERT_EQ(vm.rowCount(), 1);
    EXPECT_EQ(vm.data(vm.index(0), NearbyDevicesViewModel::AliasRole), "other");

    QSignalSpy closed(&vm, &NearbyDevicesViewModel::closeRequested);
    vm.opened();
    vm.scan();
    // Row 0 is "other" by now, because "new" left the list when it was paired. The log below shows
    // the index resolved against the current rows.
    vm.pair(0);
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(network.calls,
              (QStringList{"scan light=0 force=0", "scan light=0 force=1", "pair other confirm=0"}));
}

TEST_F(NearbyDevicesTest, AddByAddressChecksProbesAndPairsWithTheSheet) {
    AddDeviceByAddressViewModel vm(41285, network.ports(), texts());
    EXPECT_EQ(vm.portHint(), "Port is optional, default is 41285.");
    QSignalSpy closed(&vm, &AddDeviceByAddressViewModel::closeRequested);

    // Empty: nothing at all.
    EXPECT_FALSE(runTask(vm.submitFlow()));
    // An untouched field is no error, unlike the three spaces below, which count as an invalid
    // address.
    EXPECT_EQ(vm.state(), AddDeviceByAddressViewModel::State::idle);

    // Refused before anything is sent.
    for (const char* text : {"   ", "10.0.0.1/x", "me@10.0.0.1", "10.0.0.1:70000", ":5000"}) {
        vm.setAddress(QString::fromUtf8(text));
        EXPECT_FALSE(runTask(vm.submitFlow())) << text;
        EXPECT_EQ(vm.state(), AddDeviceByAddressViewModel::State::invalidAddress) << text;
        EXPECT_FALSE(vm.errorText().isEmpty()) << text;
    }
    EXPECT_TRUE(network.calls.isEmpty());

    // Nobody answers: the error row.
    vm.setAddress(QStringLiteral("10.0.0.1"));
    EXPECT_FALSE(runTask(vm.submitFlow()));
    EXPECT_EQ(vm.state(), AddDeviceByAddressViewModel::State::connectionFailed);
    EXPECT_EQ(vm.errorText(), "Connection failed");

    // An answer: the dialog closes and pairing starts behind the confirmation sheet.
    network.probeAnswer = nearby("desk", "fp-desk", "10.0.0.2");
    vm.setAddress(QStringLiteral("10.0.0.2:5000"));
    EXPECT_TRUE(runTask(vm.submitFlow()));
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(network.calls,
              (QStringList{"probe 10.0.0.1:41285", "probe 10.0.0.2:5000", "pair desk confirm=1"}));
}

// Fault pinned: a probe that answered after Cancel still started a pairing.
TEST_F(NearbyDevicesTest, CancelDuringTheProbeEndsTheFlow) {
    network.probeAnswer = nearby("desk", "fp-desk", "10.0.0.2");
    network.holdProbe = true;
    {
        AddDeviceByAddressViewModel vm(41285, network.ports(), texts());
        vm.setAddress(QStringLiteral("10.0.0.2"));
        // A QCoro task starts when the flow is called, so the held probe is already out before
        // runTask is reached.
        auto task = vm.submitFlow();
        EXPECT_TRUE(vm.probing());
        vm.cancel();
        network.releaseProbe();
        EXPECT_FALSE(runTask(std::move(task)));
    }
    {
        // Closed by any other means: the same.
        *network.probeReleased = false;
        auto vm = std::make_unique<AddDeviceByAddressViewModel>(41285, network.ports(), texts());
        vm->setAddress(QStringLiteral("10.0.0.2"));
        auto task = vm->submitFlow();
        // Destroys the view model while its flow is suspended; the flow must still finish without
        // it once the probe is released.
        vm.reset();
        network.releaseProbe();
        runTask(std::move(task));
    }
    // One probe for each block and no "pair" entry, although both probes had an answer ready.
    EXPECT_EQ(network.calls, (QStringList{"probe 10.0.0.2:41285", "probe 10.0.0.2:41285"}));
}
