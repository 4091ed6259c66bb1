#pragma once

#include <QString>

#include <chrono>

namespace tavrimex {

// How long a toast stays unless it is closed or replaced earlier.
inline constexpr std::chrono::milliseconds kInfoToastDuration{4000};
inline constexpr std::chrono::milliseconds kErrorToastDuration{10000};

enum class ToastKind { info, error };

inline constexpr std::chrono::milliseconds toastDuration(ToastKind kind) {
    return kind == ToastKind::error ? kErrorToastDuration : kInfoToastDuration;
}

// Brief outcomes for the user along the bottom of the window. A new toast replaces the one on
// screen at once; toasts are never queued, and one shown while no window is mounted is dropped.
class ToastService {
public:
    virtual ~ToastService() = default;
    virtual void showToast(ToastKind kind, const QString& text) = 0;

    void showInfoToast(const QString& text) { showToast(ToastKind::info, text); }
    void showErrorToast(const QString& text) { showToast(ToastKind::error, text); }
};

} // namespace tavrimex
