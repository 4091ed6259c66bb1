#pragma once

#include "i18n/app_locale.h"

#include <QCoroTask>

#include <bitset>
#include <memory>
#include <stdexcept>

namespace tavrimex {

// A language's unit could not be loaded, or was used before it was loaded.
class LanguageUnitError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The separately loaded units of the 21 further languages. Their text tables are compiled
// into the library, but a unit is usable only after its asynchronous load step, so that
// callers are written for languages that arrive later (and building an unloaded language
// fails instead of blocking). English needs no load. A unit stays loaded once loaded.
class LanguageUnits {
public:
    LanguageUnits();
    virtual ~LanguageUnits();
    LanguageUnits(const LanguageUnits&) = delete;
    LanguageUnits& operator=(const LanguageUnits&) = delete;

    bool isLoaded(AppLocale locale) const;
    // Loads the unit when it is not loaded yet; throws LanguageUnitError on failure, and
    // when the units were destroyed while the load step ran (the app quit meanwhile): the
    // load then ends without touching them, and so does whoever awaited it.
    QCoro::Task<> load(AppLocale locale);

protected:
    // The load step of one unit; the built-in units are ready after one turn of the
    // event loop. Tests replace it to make a load slow or fail.
    virtual QCoro::Task<> loadUnit(AppLocale locale);

private:
    std::bitset<kAppLocaleCount> m_loaded;
    // Expires with the object; a load resumed later sees it and leaves the object alone.
    std::shared_ptr<const char> m_alive = std::make_shared<const char>(0);
};

} // namespace tavrimex
