/*
 * Wraps one text as an argument of another and later turns the whole tree into one string.
 * nested() writes a map under two marker keys, fromNested() recognises it by the first, and
 * translateUiText() resolves such arguments before the text around them.
 */
#include "core/providers/ui_text.h"

#include "translations.h"

namespace tavrimex {

namespace {

const QString kNestedKey = QStringLiteral("uiTextKey");
const QString kNestedArgs = QStringLiteral("uiTextArgs");

} // namespace

QVariant UiText::nested() const {
    return QVariantMap{{kNestedKey, key}, {kNestedArgs, args}};
}

std::optional<UiText> UiText::fromNested(const QVariant& value) {
    if (value.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    const QVariantMap inner = value.toMap();
    // The key alone marks a nested text; missing arguments read as an empty map.
    if (!inner.contains(kNestedKey)) {
        return std::nullopt;
    }
    return UiText{inner.value(kNestedKey).toString(), inner.value(kNestedArgs).toMap()};
}

QString translateUiText(const Translations& texts, const UiText& text) {
    if (text.key.isEmpty()) {
        return text.args.value(QStringLiteral("text")).toString();
    }
    // Changed on a copy, where each translated inner text takes the place of its map.
    QVariantMap args = text.args;
    for (auto it = args.begin(); it != args.end(); ++it) {
        if (const std::optional<UiText> inner = UiText::fromNested(it.value())) {
            it.value() = translateUiText(texts, *inner);
        }
    }
    return texts.text(text.key, args);
}

} // namespace tavrimex
