#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace tavrimex {

// Switches the app's translations. The start-up wires the localization module in; the
// settings and the persistence start-up only call it.
class LocaleSwitcher {
public:
    virtual ~LocaleSwitcher() = default;
    // A language tag ("de", "zh-Hant") makes that language current; none follows the
    // device language again.
    virtual QCoro::Task<> switchTo(std::optional<QString> tag) = 0;
};

} // namespace tavrimex
