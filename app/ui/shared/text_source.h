#pragma once

#include <functional>

namespace tavrimex {

class Translations;

// The translation object of the current language, read anew for every text so that a
// language change reaches the next rebuild. The object must stay alive while it is current
// (LocaleSettings keeps every object it ever made).
using TextSource = std::function<const Translations&()>;

} // namespace tavrimex
