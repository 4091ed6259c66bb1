#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace tavrimex {

class Translations;

// A text for the user in the one form it takes outside the screens: a catalogue key and the
// values of its placeholders, translated only where it is shown, so it follows the language
// the screens use then. An argument may itself be a catalogue text (nested(), a reason
// inside a failure notice). An empty key stands for the plain text in args["text"]: a
// failure message from below that has no catalogue entry, shown as it is.
struct UiText {
    QString key;
    QVariantMap args;

    static UiText plain(const QString& text) { return UiText{QString(), {{QStringLiteral("text"), text}}}; }
    // This text as an argument of another, translated with it.
    QVariant nested() const;
    // The text of an argument made by nested(); nothing for any other value.
    static std::optional<UiText> fromNested(const QVariant& value);

    bool operator==(const UiText&) const = default;
};

// The text in the given language, nested texts first; a value is never read again for
// placeholders. An unknown key gives the key itself (Translations::text warns).
QString translateUiText(const Translations& texts, const UiText& text);

} // namespace tavrimex
