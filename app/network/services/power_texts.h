#pragma once

#include "core/records/device_type.h"
#include "core/records/power_action.h"

#include <QString>

namespace tavrimex {

class Translations;

// The localized texts of power actions that notices, answers and history use.
QString powerActionLabel(const Translations& texts, PowerAction action);
QString commandReceivedText(const Translations& texts, PowerAction action, const QString& device);
QString commandFailedText(const Translations& texts, PowerAction action, const QString& device,
                          const QString& error);
// A history reason code ("invalid-state") as the history tab words it; an unknown code
// stays as it is.
QString historyReasonText(const Translations& texts, const QString& code);
// The current language's label of a device type ("This Device" for thisDevice).
QString deviceTypeLabel(const Translations& texts, DeviceType type);

} // namespace tavrimex
