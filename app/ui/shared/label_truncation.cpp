/*
 * Measures and cuts text by grapheme cluster instead of UTF-16 unit, and counts the dots towards
 * the limit of a shortened label.
 */
#include "ui/shared/label_truncation.h"

#include <QTextBoundaryFinder>

namespace tavrimex {

namespace {

const QString kEllipsis = QStringLiteral("...");
constexpr int kEllipsisLength = 3;

// The UTF-16 offset after the first `count` characters, or -1 when the text has fewer.
qsizetype offsetAfter(const QString& text, int count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (finder.toNextBoundary() != -1) {
        if (++seen == count) {
            return finder.position();
        }
    }
    return -1;
}

} // namespace

int characterCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

QString truncateLabel(const QString& label) {
    // Looks for the end of a 33rd character: a label of exactly 32 gives -1 and stays whole, while
    // one of 33 is cut to 29 plus the three dots, 32 in all.
    if (offsetAfter(label, kMaxLabelCharacters + 1) == -1) {
        return label;
    }
    const qsizetype cut = offsetAfter(label, kMaxLabelCharacters - kEllipsisLength);
    return label.left(cut) + kEllipsis;
}

} // namespace tavrimex
