#pragma once

#include "ui/shared/text_source.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace tavrimex {

class PowerSources;
struct KeepAwakeState;

struct KeepAwakeBannerState {
    bool active = false;
    // The share of the time left, 0..1; none while it cannot be told (no start time, or no
    // positive total), which the ring shows as indeterminate.
    std::optional<double> progress;
    // The countdown while active.
    QString remaining;

    bool operator==(const KeepAwakeBannerState&) const = default;
};

KeepAwakeBannerState keepAwakeBannerState(const KeepAwakeState& state, const QDateTime& now);

// The power tab's banner about this computer's keep-awake: the countdown and its ring
// while active (moving with a 1 s tick that runs only then), else the hint to pick a device.
class KeepAwakeBannerViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool progressKnown READ progressKnown NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)

public:
    // The sources must outlive the banner; the clock is the wall clock when unset.
    KeepAwakeBannerViewModel(PowerSources& sources, TextSource texts, std::function<QDateTime()> clock = {},
                             std::chrono::milliseconds tickInterval = std::chrono::seconds(1),
                             QObject* parent = nullptr);

    bool active() const { return m_state.active; }
    bool progressKnown() const { return m_state.progress.has_value(); }
    double progress() const { return m_state.progress.value_or(0.0); }
    QString text() const;
    const KeepAwakeBannerState& state() const { return m_state; }

    // Each tick repaints only while keep-awake is active.
    void onTick();
    bool ticking() const { return m_ticker.isActive(); }

public slots:
    void retranslate() { emit changed(); }

signals:
    void changed();

private:
    void update(bool force);
    void followState();
    QDateTime now() const;

    PowerSources& m_sources;
    TextSource m_texts;
    std::function<QDateTime()> m_clock;
    KeepAwakeBannerState m_state;
    QTimer m_ticker;
};

} // namespace tavrimex
