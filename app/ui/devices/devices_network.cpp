#include "ui/devices/devices_ports.h"

#include "network/services/network_services.h"
#include "ui/shared/app_services.h"
#include "ui/shared/pairing_flow.h"

namespace tavrimex {

namespace {

QCoro::Task<> pairFromDialog(NetworkServices* network, UiPort* ui, Device device, bool confirmFirst) {
    // Every outcome of the pairing reaches the user through its own notices.
    if (confirmFirst) {
        co_await pairAfterConfirmation(network->commands(), *ui, std::move(device));
        co_return;
    }
    co_await network->commands().pairWithDevice(std::move(device), [ui](UiNotice notice) {
        if (ui->isMounted()) {
            ui->showNotice(std::move(notice));
        }
    });
}

} // namespace

DevicesNetworkPorts devicesNetworkPortsFor(AppServices& services) {
    NetworkServices& network = services.network;
    UiPort& ui = services.ui;
    DevicesNetworkPorts ports;
    ports.restartServerWith = [&network](QString alias, int port) {
        return network.server().restartServerWith(std::move(alias), port);
    };
    ports.resetNearbyDevices = [&network] { network.nearby().resetNearbyDevices(); };
    ports.findDeviceByFingerprint = [&network](QString fingerprint) {
        return network.nearby().findDeviceByFingerprint(fingerprint);
    };
    ports.recheckDevice = [&network](Device device) {
        return network.presence().recheckDevice(std::move(device));
    };
    ports.verifyEndpoint = [&network](QString ip, int port, QString fingerprint) {
        return network.presence().verifyEndpoint(std::move(ip), port, std::move(fingerprint), true);
    };
    ports.smartScan = [&network](bool light, bool force) {
        return network.discovery().smartScan(light, force);
    };
    ports.probeInfo = [&network](QString host, int port) {
        return network.apiClient().probeInfo(true, std::move(host), port);
    };
    // Not a coroutine lambda: callers drop their copy of the port as soon as the pairing
    // has started, and a coroutine lambda would then read its captures from a dead closure.
    ports.pairWithDevice = [&network, &ui](Device device, bool confirmFirst) {
        return pairFromDialog(&network, &ui, std::move(device), confirmFirst);
    };
    ports.answerPairing = [&network](bool approve, FavoriteDevice candidate) {
        return network.server().pairingController().answerPendingPairing(approve, std::move(candidate));
    };
    ports.ownFingerprint = [&network] { return network.thisDevice().fingerprint; };
    return ports;
}

} // namespace tavrimex
