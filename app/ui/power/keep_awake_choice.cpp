/*
 * Converts between stored seconds and the dialog's whole minutes or hours. The opening values and
 * the slider share one rounding helper, so both stay between 1 and the unit's maximum.
 */
#include "ui/power/keep_awake_choice.h"

#include "network/power/keep_awake_notifier.h"

#include <algorithm>
#include <cmath>

namespace tavrimex {

namespace {

// std::round takes halves away from zero, as the dialog wants (1.5 h opens as 2 h).
int roundHeld(double value, int high) {
    // NaN would pass through the clamp, and converting it to int is undefined. Infinities give 1
    // as well, even the positive one.
    if (!std::isfinite(value)) {
        return 1;
    }
    // Rounding comes first, then the limits: 0.4 rounds to 0 and is raised to 1, and 24.6 hours
    // rounds to 25 and is held to 24.
    return int(std::clamp(std::round(value), 1.0, double(high)));
}

} // namespace

KeepAwakeDialogValues initialKeepAwakeValues(std::optional<std::int64_t> storedSeconds,
                                             std::optional<bool> storedHours) {
    const std::int64_t seconds = std::clamp<std::int64_t>(storedSeconds.value_or(kKeepAwakeDefaultSeconds),
                                                          kKeepAwakeMinSeconds, kKeepAwakeMaxSeconds);
    KeepAwakeDialogValues values;
    values.hoursMode = storedHours.value_or(false);
    if (values.hoursMode) {
        values.hours = roundHeld(double(seconds) / 3600.0, kKeepAwakeDialogMaxHours);
    } else {
        // A stored 5400 s in minutes mode opens as 60, the slider's end, not as 90.
        values.minutes = roundHeld(double(seconds) / 60.0, kKeepAwakeDialogMaxMinutes);
    }
    return values;
}

std::int64_t keepAwakeDurationSeconds(const KeepAwakeDialogValues& values) {
    return values.hoursMode ? std::int64_t(values.hours) * 3600 : std::int64_t(values.minutes) * 60;
}

int roundSliderValue(double value, bool hoursMode) {
    return roundHeld(value, hoursMode ? kKeepAwakeDialogMaxHours : kKeepAwakeDialogMaxMinutes);
}

} // namespace tavrimex
