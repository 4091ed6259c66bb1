#pragma once

#include <cstdint>
#include <optional>

namespace tavrimex {

inline constexpr int kKeepAwakeDefaultSeconds = 1800;
inline constexpr int kKeepAwakeDialogMaxMinutes = 60;
inline constexpr int kKeepAwakeDialogMaxHours = 24;

// The keep-awake dialog's two values side by side; the unit decides which is shown and used.
struct KeepAwakeDialogValues {
    int minutes = 30;
    int hours = 1;
    bool hoursMode = false;

    bool operator==(const KeepAwakeDialogValues&) const = default;
};

// The dialog's opening values from the stored last choice (absent: 1800 s in minutes). The
// stored seconds are held to the keep-awake range, then rounded (halves away from zero)
// into the stored unit and held to its slider; the other unit keeps its start value.
KeepAwakeDialogValues initialKeepAwakeValues(std::optional<std::int64_t> storedSeconds,
                                             std::optional<bool> storedHours);

// The chosen duration in whole seconds.
std::int64_t keepAwakeDurationSeconds(const KeepAwakeDialogValues& values);

// A slider position rounded to the whole number the unit shows, held to its range.
int roundSliderValue(double value, bool hoursMode);

} // namespace tavrimex
