/*
 * Fills a tile from the favourite and, when there is one, the online device, whose address, type
 * and model then replace the stored ones.
 */
#include "ui/shared/device_tile.h"

namespace tavrimex {

DeviceTileView deviceTileView(const FavoriteDevice& favorite, const std::optional<Device>& online,
                              bool showStatus, bool paired,
                              const std::function<QString(DeviceType)>& typeLabel) {
    DeviceTileView view;
    view.title = favorite.displayName();
    if (!paired) {
        view.title += QLatin1String(kUnpairedMark);
    }
    view.showBadge = showStatus && paired;
    view.online = online.has_value();
    const std::optional<QString>& model = online ? online->deviceModel : favorite.deviceModel;
    view.deviceType = online ? online->deviceType : favorite.deviceType;
    // An online device without a model falls to its type's label, not to the favourite's stored
    // model; without typeLabel the subtitle stays empty.
    view.subtitle = model.value_or(typeLabel ? typeLabel(view.deviceType) : QString());
    view.ip = online ? online->ip : favorite.ip;
    view.accentCard = paired && online.has_value();
    return view;
}

} // namespace tavrimex
