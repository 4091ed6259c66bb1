/*
 * Holds the keep-awake choice while the dialog edits it and stores it when it is confirmed. load()
 * fills the values from the store, the setters change them, and set() writes the seconds and then
 * the unit. accepted() follows only if both writes succeed, and it is how a view that calls
 * submit() learns the outcome.
 */
#include "ui/power/keep_awake_dialog_view_model.h"

#include "core/persistence/persistence_logging.h"
#include "core/persistence/persistence_service.h"
#include "i18n/duration_format.h"

namespace tavrimex {

KeepAwakeDialogViewModel::KeepAwakeDialogViewModel(const PersistenceService& persistence, TextSource texts,
                                                   QObject* parent)
    : QObject(parent), m_persistence(std::make_unique<PersistenceService>(persistence)),
      m_texts(std::move(texts)) {}

// Defined here, where PersistenceService is a complete type, because the unique_ptr has to delete
// it.
KeepAwakeDialogViewModel::~KeepAwakeDialogViewModel() = default;

void KeepAwakeDialogViewModel::setHoursMode(bool hours) {
    if (hours == m_values.hoursMode) {
        return;
    }
    m_values.hoursMode = hours;
    emit valuesChanged();
}

void KeepAwakeDialogViewModel::setValue(double value) {
    const int rounded = roundSliderValue(value, m_values.hoursMode);
    // Refers to the shown unit's own field, so the other unit's number is still there after
    // switching over and back.
    int& shown = m_values.hoursMode ? m_values.hours : m_values.minutes;
    if (rounded == shown) {
        return;
    }
    shown = rounded;
    emit valuesChanged();
}

QString KeepAwakeDialogViewModel::valueText() const {
    const QString number = QString::number(value());
    return m_texts ? withLanguageDigits(m_texts(), number) : number;
}

int KeepAwakeDialogViewModel::maximum() const {
    return m_values.hoursMode ? kKeepAwakeDialogMaxHours : kKeepAwakeDialogMaxMinutes;
}

void KeepAwakeDialogViewModel::load() {
    // A second load would overwrite what the user has changed since the first.
    if (m_choiceLoaded) {
        return;
    }
    m_choiceLoaded = true;
    m_values =
        initialKeepAwakeValues(m_persistence->lastKeepAwakeSeconds(), m_persistence->lastKeepAwakeHours());
    // Emitted even when the stored choice equals the start values, because choiceLoaded has
    // changed and shares this signal.
    emit valuesChanged();
}

void KeepAwakeDialogViewModel::submit() {
    // The task is a parameter of the wrapper coroutine and so lives in its frame until the writes
    // end, although submit() returns at the first wait.
    [](QCoro::Task<std::optional<std::int64_t>> task) -> QCoro::Task<> { co_await task; }(set());
}

QCoro::Task<std::optional<std::int64_t>> KeepAwakeDialogViewModel::set() {
    // The choice, the watch and the service are taken as locals before the first wait, since the
    // dialog may be edited or destroyed while the writes run. No member is touched after that
    // until the alive check.
    const std::int64_t seconds = durationSeconds();
    const bool hours = m_values.hoursMode;
    const auto alive = m_alive.watch();
    PersistenceService persistence = *m_persistence;
    try {
        // At most 24 h, or 86400 s, so the value fits an int.
        co_await persistence.setLastKeepAwakeSeconds(int(seconds));
        co_await persistence.setLastKeepAwakeHours(hours);
    } catch (const std::exception& e) {
        qCWarning(lcPersistence) << "Could not store the keep-awake choice:" << e.what();
        co_return std::nullopt;
    }
    if (alive.alive()) {
        emit accepted(qint64(seconds));
    }
    // The caller gets the duration even if the dialog has gone and accepted() was not emitted.
    co_return seconds;
}

} // namespace tavrimex
