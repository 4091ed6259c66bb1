#pragma once

#include "core/providers/ui_text.h"
#include "core/state_holder.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace tavrimex {

// The latest message for the user posted by background code; the user interface shows
// each new one once as a toast, translating its key with its arguments (translateUiText)
// in the language shown then. Ids count from 1.
struct UiNotice {
    int id = 0;
    // A catalogue key; empty for a plain text in args["text"] (see UiText).
    QString key;
    QVariantMap args;
    bool error = false;

    UiText text() const { return UiText{key, args}; }
    static UiNotice info(UiText text) {
        return UiNotice{0, std::move(text.key), std::move(text.args), false};
    }
    static UiNotice failure(UiText text) {
        return UiNotice{0, std::move(text.key), std::move(text.args), true};
    }

    bool operator==(const UiNotice&) const = default;
};

// Holds the latest UiNotice; nothing at first.
class UiNoticeNotifier : public ValueHolder<std::optional<UiNotice>> {
public:
    explicit UiNoticeNotifier(QObject* parent = nullptr)
        : ValueHolder<std::optional<UiNotice>>(std::nullopt, parent) {}

    // Never fail.
    void postInfoNotice(UiText text) { post(UiNotice::info(std::move(text))); }
    void postErrorNotice(UiText text) { post(UiNotice::failure(std::move(text))); }
    // Posts the notice under the next id (its own id is ignored).
    void post(UiNotice notice) {
        notice.id = ++m_lastId;
        publish(std::move(notice));
    }

private:
    int m_lastId = 0;
};

} // namespace tavrimex
