#pragma once

#include "core/providers/ui_text.h"
#include "core/records/power_action.h"

#include <QString>

namespace tavrimex {

// The notices of incoming power requests, as catalogue keys the screens translate.
// powerActions.received.<action> with {device}.
UiText commandReceivedNotice(PowerAction action, const QString& device);
// notifications.failed.<action> with {device} and {error}.
UiText commandFailedNotice(PowerAction action, const QString& device, const UiText& error);
// historyTab.reasons.<code> for a history reason code ("invalid-state"); a code the
// catalogue has no text for stays as it is.
UiText reasonNotice(const QString& code);

} // namespace tavrimex
