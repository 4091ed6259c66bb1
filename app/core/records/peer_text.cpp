#include "core/records/peer_text.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace tavrimex {

namespace {

// Code units after the cut that the cluster check looks at: enough for any cluster a
// person would write, and the cost stays bounded however long the text is.
constexpr qsizetype kClusterLookahead = 32;

} // namespace

QString cutToCharacters(const QString& text, int maxCharacters) {
    if (maxCharacters <= 0) {
        return QString();
    }
    // Counting stops at the limit, so a long text is never walked to its end.
    qsizetype end = 0;
    int characters = 0;
    while (end < text.size() && characters < maxCharacters) {
        const bool pair =
            text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate();
        end += pair ? 2 : 1;
        ++characters;
    }
    if (end >= text.size()) {
        return text;
    }
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text.constData(),
                                 std::min(text.size(), end + kClusterLookahead));
    clusters.setPosition(end);
    if (!clusters.isAtBoundary()) {
        const qsizetype previous = clusters.toPreviousBoundary();
        // One cluster longer than the whole limit is cut at its last whole code point.
        if (previous > 0) {
            end = previous;
        }
    }
    return text.left(end);
}

QString cutAlias(const QString& alias) {
    return cutToCharacters(alias, kMaxAliasLength);
}

std::optional<QString> cutDeviceModel(const std::optional<QString>& deviceModel) {
    if (!deviceModel) {
        return std::nullopt;
    }
    return cutToCharacters(*deviceModel, kMaxDeviceModelLength);
}

std::optional<QStringList> cutMacAddresses(const std::optional<QStringList>& macAddresses) {
    if (!macAddresses) {
        return std::nullopt;
    }
    QStringList kept;
    for (const QString& mac : macAddresses->mid(0, kMaxMacAddresses)) {
        kept.push_back(cutToCharacters(mac, kMaxMacAddressLength));
    }
    return kept;
}

} // namespace tavrimex
