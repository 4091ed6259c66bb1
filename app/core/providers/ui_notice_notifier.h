#pragma once

#include "core/providers/state_holder.h"

#include <QString>

#include <optional>

namespace tavrimex {

// The latest message for the user posted by background code; the user interface shows
// each new one once as a toast. Ids count from 1.
struct UiNotice {
    int id = 0;
    QString text;
    bool error = false;

    bool operator==(const UiNotice&) const = default;
};

// Holds the latest UiNotice; nothing at first.
class UiNoticeNotifier : public ValueHolder<std::optional<UiNotice>> {
public:
    explicit UiNoticeNotifier(QObject* parent = nullptr)
        : ValueHolder<std::optional<UiNotice>>(std::nullopt, parent) {}

    // Never fail.
    void postInfoNotice(const QString& text) { post(text, false); }
    void postErrorNotice(const QString& text) { post(text, true); }

private:
    void post(const QString& text, bool error) { publish(UiNotice{++m_lastId, text, error}); }

    int m_lastId = 0;
};

} // namespace tavrimex
