#pragma once

#include <QString>
#include <QStringView>
#include <QVariantMap>

namespace tavrimex {

// Fills the {name} placeholders of an already translated text from args in one pass over
// the text: an inserted value is never read again, so a device called "{error}" stays
// "{error}". A placeholder that args does not name stays as it is. For texts that reached
// their reader without a key (qsTrId in QML); Translations::text does this itself.
QString fillPlaceholders(QStringView text, const QVariantMap& args);

class Translations;

namespace i18n_detail {
// The object's text of a key path with its placeholders left as "{name}", for readers that
// fill them later (the QML translator); a plural is built for n (n < 0: none given).
// Unknown paths as in Translations::text.
QString unfilledText(const Translations& translations, QStringView path, int n);
} // namespace i18n_detail

} // namespace tavrimex
