#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace tavrimex {

// Dates and times of history entries in one language, through ICU's pattern generator
// with CLDR skeletons, so every language gets its own field order, separators, digits and
// 12/24-hour habit instead of one fixed pattern. Building one costs a pattern generator;
// keep it for as long as the language stays.
class HistoryDateFormat {
public:
    // `languageTag` as the catalogue names languages ("de", "zh-Hant"). The time zone is
    // the system's (ICU's default) unless an IANA id is given.
    explicit HistoryDateFormat(const QString& languageTag,
                               const std::optional<QString>& timeZoneId = std::nullopt);
    ~HistoryDateFormat();
    HistoryDateFormat(const HistoryDateFormat&) = delete;
    HistoryDateFormat& operator=(const HistoryDateFormat&) = delete;

    const QString& languageTag() const { return m_languageTag; }

    // The row's form: the "yMd" date, a space, the "jm" time (hours and minutes).
    QString shortText(const QDateTime& when) const;
    // The details sheet's form: as the short one with "jms" (seconds too).
    QString longText(const QDateTime& when) const;

private:
    struct Formats;
    QString format(const QDateTime& when, bool withSeconds) const;

    QString m_languageTag;
    std::unique_ptr<Formats> m_formats;
};

} // namespace tavrimex
