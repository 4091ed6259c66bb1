/*
 * Converts devices, paired devices and the nearby-device state to JSON and, for the first two,
 * back, and builds a Device out of a paired one. The readers check for an object, then take field
 * after field through the json helpers, so the first missing or mistyped one stops the read with
 * MappingError. Peer texts are cut on reading; the writers put them out as they stand.
 */
#include "core/records/device.h"

#include "core/records/peer_text.h"

namespace tavrimex {

namespace {

// A missing, null or non-text value throws, but an unlisted name does not: "tablet" gives
// DeviceType::unknown and the record still loads.
DeviceType requireDeviceType(const Json& object, const char* key) {
    const Json* v = nullptr;
    const auto it = object.find(key);
    if (it != object.end() && !it->is_null()) {
        v = &*it;
    }
    if (!v) {
        throw MappingError(std::string("missing required key \"") + key + "\"");
    }
    if (!v->is_string()) {
        throw MappingError(std::string("expected a text for \"") + key + "\"");
    }
    return deviceTypeFromName(json::toQString(v->get_ref<const std::string&>()));
}

} // namespace

Json toJson(const Device& d) {
    Json j = Json::object();
    j["ip"] = json::toJson(d.ip);
    j["port"] = d.port;
    j["fingerprint"] = json::toJson(d.fingerprint);
    j["alias"] = json::toJson(d.alias);
    j["deviceModel"] = json::toJson(d.deviceModel);
    j["deviceType"] = json::toJson(deviceTypeName(d.deviceType));
    j["macAddresses"] = json::toJson(d.macAddresses);
    j["allowedPowerActions"] = d.allowedPowerActions;
    j["allowWakeOnLan"] = d.allowWakeOnLan;
    return j;
}

Device deviceFromJson(const Json& j) {
    json::requireObject(j, "Device");
    Device d;
    d.ip = json::requireString(j, "ip");
    d.port = json::requireInt(j, "port");
    // Lower-cased so that fingerprints read from JSON compare equal whatever case they were
    // written in.
    d.fingerprint = json::requireString(j, "fingerprint").toLower();
    d.alias = cutAlias(json::requireString(j, "alias"));
    d.deviceModel = cutDeviceModel(json::optionalString(j, "deviceModel"));
    d.deviceType = requireDeviceType(j, "deviceType");
    d.macAddresses = cutMacAddresses(json::optionalStringList(j, "macAddresses"));
    // A record without these two keys still loads, with the default actions and waking allowed.
    d.allowedPowerActions = json::intOr(j, "allowedPowerActions", kDefaultAllowedActions);
    d.allowWakeOnLan = json::boolOr(j, "allowWakeOnLan", true);
    return d;
}

Json toJson(const FavoriteDevice& f) {
    // Json keeps insertion order, so the order of these assignments is the key order of the
    // output.
    Json j = Json::object();
    j["id"] = json::toJson(f.id);
    j["fingerprint"] = json::toJson(f.fingerprint);
    j["ip"] = json::toJson(f.ip);
    j["port"] = f.port;
    j["alias"] = json::toJson(f.alias);
    j["deviceType"] = json::toJson(deviceTypeName(f.deviceType));
    j["deviceModel"] = json::toJson(f.deviceModel);
    j["macAddresses"] = json::toJson(f.macAddresses);
    j["pairId"] = json::toJson(f.pairId);
    j["allowedPowerActions"] = f.allowedPowerActions;
    j["remoteAllowedPowerActions"] = f.remoteAllowedPowerActions;
    j["hideDevice"] = f.hideDevice;
    j["editedAlias"] = json::toJson(f.editedAlias);
    return j;
}

FavoriteDevice favoriteDeviceFromJson(const Json& j) {
    json::requireObject(j, "FavoriteDevice");
    FavoriteDevice f;
    f.id = json::requireString(j, "id");
    f.fingerprint = json::requireString(j, "fingerprint").toLower();
    f.ip = json::requireString(j, "ip");
    f.port = json::requireInt(j, "port");
    // Stored before descriptions were cut, a record may still hold a peer's text whole.
    f.alias = cutAlias(json::requireString(j, "alias"));
    f.deviceType = requireDeviceType(j, "deviceType");
    f.deviceModel = cutDeviceModel(json::optionalString(j, "deviceModel"));
    f.macAddresses = cutMacAddresses(json::optionalStringList(j, "macAddresses"));
    f.pairId = json::optionalString(j, "pairId");
    f.allowedPowerActions = json::intOr(j, "allowedPowerActions", kDefaultAllowedActions);
    f.remoteAllowedPowerActions = json::intOr(j, "remoteAllowedPowerActions", kDefaultAllowedActions);
    f.hideDevice = json::boolOr(j, "hideDevice", false);
    f.editedAlias = json::optionalString(j, "editedAlias");
    return f;
}

QStringList macAddressesOf(const std::optional<QStringList>& macAddresses) {
    QStringList unique;
    if (!macAddresses) {
        return unique;
    }
    // The first appearance decides the place, and texts are compared exactly: "a", "", "b", "a"
    // gives "a", "b".
    for (const QString& mac : *macAddresses) {
        if (!mac.isEmpty() && !unique.contains(mac)) {
            unique.push_back(mac);
        }
    }
    return unique;
}

// Takes the address from the caller, not from favorite.ip. An edited alias becomes the plain alias
// of the result.
Device deviceFromFavorite(const FavoriteDevice& favorite, const QString& ip) {
    Device d;
    d.ip = ip;
    d.port = favorite.port;
    d.fingerprint = favorite.fingerprint;
    d.alias = favorite.displayName();
    d.deviceModel = favorite.deviceModel;
    d.deviceType = favorite.deviceType;
    d.macAddresses = favorite.macAddresses;
    // The point of view matters here: a Device holds what the peer lets this side do, which is the
    // remote set of the paired device. favorite.allowedPowerActions is the opposite direction.
    d.allowedPowerActions = favorite.remoteAllowedPowerActions;
    // Derived, not stored: a list that is absent, empty or made of empty texts gives false.
    d.allowWakeOnLan = !macAddressesOf(favorite.macAddresses).isEmpty();
    return d;
}

Json toJson(const NearbyDevicesState& s) {
    Json j = Json::object();
    // Started as an array so that an empty set gives [] and not null; devices below starts as an
    // object for the same reason.
    Json ips = Json::array();
    // The set yields its entries in text order, so the output does not depend on the order in
    // which they were added.
    for (const QString& ip : s.runningIps) {
        ips.push_back(ip.toStdString());
    }
    j["runningIps"] = ips;
    Json devices = Json::object();
    for (const auto& [ip, device] : s.devices) {
        devices[ip.toStdString()] = toJson(device);
    }
    j["devices"] = devices;
    j["scanningNow"] = s.scanningNow;
    j["discoverable"] = s.discoverable;
    return j;
}

} // namespace tavrimex
