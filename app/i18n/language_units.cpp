/*
 * Tracks which languages are usable as one bit per AppLocale value: load awaits the virtual
 * loadUnit step and sets the bit only once that step has ended without an exception.
 */
#include "i18n/language_units.h"

#include <QCoroTimer>
#include <QTimer>

namespace tavrimex {

LanguageUnits::LanguageUnits() {
    m_loaded.set(static_cast<size_t>(AppLocale::en));
}

LanguageUnits::~LanguageUnits() = default;

bool LanguageUnits::isLoaded(AppLocale locale) const {
    return m_loaded.test(static_cast<size_t>(locale));
}

QCoro::Task<> LanguageUnits::load(AppLocale locale) {
    if (isLoaded(locale)) {
        co_return;
    }
    // Copied before the wait: afterwards this object may be gone, and reading a member to find out
    // would touch freed memory.
    const std::weak_ptr<const char> alive = m_alive;
    co_await loadUnit(locale);
    if (alive.expired()) {
        throw LanguageUnitError("the language units were closed before " + languageTag(locale).toStdString() +
                                " was loaded");
    }
    m_loaded.set(static_cast<size_t>(locale));
}

QCoro::Task<> LanguageUnits::loadUnit(AppLocale /*locale*/) {
    QTimer turn;
    turn.setSingleShot(true);
    turn.start(0);
    co_await turn;
}

} // namespace tavrimex
