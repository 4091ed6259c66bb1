#pragma once

#include "core/async/lifetime_token.h"
#include "ui/power/keep_awake_choice.h"
#include "ui/shared/text_source.h"

#include <QObject>

#include <QCoroTask>

#include <cstdint>
#include <memory>
#include <optional>

namespace tavrimex {

// Held behind a pointer: its header reaches <coroutine> before QCoro does, which moc
// cannot parse.
class PersistenceService;

// The keep-awake duration dialog: a unit (minutes or hours) and a whole number on a
// slider, opening on the last confirmed choice. Only Set writes the store; a failed write
// leaves the dialog open.
class KeepAwakeDialogViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hoursMode READ hoursMode WRITE setHoursMode NOTIFY valuesChanged)
    // The number the selected unit shows.
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valuesChanged)
    // The same number in the language's own digits, as its durations and dates show them.
    Q_PROPERTY(QString valueText READ valueText NOTIFY valuesChanged)
    Q_PROPERTY(int minimum READ minimum CONSTANT)
    Q_PROPERTY(int maximum READ maximum NOTIFY valuesChanged)
    // Slider steps between minimum and maximum.
    Q_PROPERTY(int divisions READ divisions NOTIFY valuesChanged)
    Q_PROPERTY(bool choiceLoaded READ choiceLoaded NOTIFY valuesChanged)

public:
    // Without texts the number keeps the digits 0-9.
    explicit KeepAwakeDialogViewModel(const PersistenceService& persistence, TextSource texts = {},
                                      QObject* parent = nullptr);
    ~KeepAwakeDialogViewModel() override;

    bool hoursMode() const { return m_values.hoursMode; }
    void setHoursMode(bool hours);
    int value() const { return m_values.hoursMode ? m_values.hours : m_values.minutes; }
    // The slider moved: the rounded value goes into the shown unit.
    Q_INVOKABLE void setValue(double value);
    void setValue(int value) { setValue(double(value)); }
    QString valueText() const;
    int minimum() const { return 1; }
    int maximum() const;
    int divisions() const { return maximum() - minimum(); }
    bool choiceLoaded() const { return m_choiceLoaded; }
    const KeepAwakeDialogValues& values() const { return m_values; }

    // Once, when first shown: the stored last choice.
    Q_INVOKABLE void load();
    std::int64_t durationSeconds() const { return keepAwakeDurationSeconds(m_values); }
    // Stores the choice and yields its duration in whole seconds (also emitted as
    // accepted() while the dialog still exists); none when the store failed.
    QCoro::Task<std::optional<std::int64_t>> set();
    // Set from the view: stores the choice, then emits accepted(); a failed store emits
    // nothing and the dialog stays open.
    Q_INVOKABLE void submit();

signals:
    void valuesChanged();
    void accepted(qint64 seconds);

private:
    std::unique_ptr<PersistenceService> m_persistence;
    TextSource m_texts;
    KeepAwakeDialogValues m_values;
    bool m_choiceLoaded = false;
    LifetimeToken m_alive;
};

} // namespace tavrimex
