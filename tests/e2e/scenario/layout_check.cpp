#include "layout_check.h"

#include "i18n/cjk_line_breaks.h"

#include <QColor>
#include <QCoreApplication>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tavrimex {

namespace {

// Rounding and antialiasing: less than this is not a fault.
constexpr qreal kSlack = 1.5;
// Two texts overlap when they share more than this in both directions.
constexpr qreal kOverlap = 2.0;
// A right-to-left text box this much wider than its text shows where the text sits.
constexpr qreal kAlignmentRoom = 8.0;
// Pieces of a catalogue text shorter than this say nothing about where a text came from.
constexpr int kMinPiece = 3;
// Below this an item is too small to be pressed or seen.
constexpr qreal kMinControl = 4.0;

bool inherits(const QObject* object, const char* className) {
    return object->inherits(className);
}

QString shortClass(const QObject* object) {
    QString name = QString::fromLatin1(object->metaObject()->className());
    for (const char* marker : {"_QMLTYPE_", "_QML_"}) {
        const int at = name.indexOf(QLatin1String(marker));
        if (at > 0) {
            name.truncate(at);
        }
    }
    if (name.startsWith(QLatin1String("QQuick"))) {
        name = name.mid(6);
    }
    return name;
}

// The popup a popup item shows (its QObject parent), else null.
QObject* popupOf(const QQuickItem* item) {
    if (!QLatin1String(item->metaObject()->className()).startsWith(QLatin1String("QQuickPopupItem"))) {
        return nullptr;
    }
    return item->parent();
}

QString itemName(const QQuickItem* item) {
    if (!item->objectName().isEmpty()) {
        return item->objectName();
    }
    for (const QQuickItem* i = item->parentItem(); i; i = i->parentItem()) {
        if (!i->objectName().isEmpty()) {
            return i->objectName() + QLatin1Char('>') + shortClass(item);
        }
        if (QObject* popup = popupOf(i); popup && !popup->objectName().isEmpty()) {
            return popup->objectName() + QLatin1Char('>') + shortClass(item);
        }
    }
    return shortClass(item);
}

bool shown(const QQuickItem* item) {
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        if (!i->isVisible() || i->opacity() < 0.01) {
            return false;
        }
    }
    return true;
}

QRectF sceneRect(const QQuickItem* item, QRectF local) {
    return item->mapRectToScene(local);
}

QRectF sceneRect(const QQuickItem* item) {
    return sceneRect(item, QRectF(0, 0, item->width(), item->height()));
}

bool isFlickable(const QQuickItem* item) {
    return inherits(item, "QQuickFlickable");
}

// A flickable that can bring what lies outside its view into it.
bool scrolls(const QQuickItem* flickable) {
    if (!flickable->property("interactive").toBool()) {
        return false;
    }
    return flickable->property("contentHeight").toReal() > flickable->height() + kSlack ||
           flickable->property("contentWidth").toReal() > flickable->width() + kSlack;
}

// The layer an item is drawn in: the overlay's child it belongs to (a popup), or null for
// the window's own content.
const QQuickItem* layerOf(const QQuickItem* item) {
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        const QQuickItem* parent = i->parentItem();
        if (parent && inherits(parent, "QQuickOverlay")) {
            return i;
        }
    }
    return nullptr;
}

// A strip of pages that a drag swipes along (the welcome wizard's): what it clips, a swipe
// brings in, as a scroll would.
bool swipes(const QQuickItem* item) {
    for (const QObject* child : item->children()) {
        if (inherits(child, "QQuickDragHandler") && child->property("enabled").toBool()) {
            return true;
        }
    }
    return false;
}

// Where an item can be seen: the window, the popup it is in and every ancestor that clips
// without scrolling. `scrollable` tells whether some ancestor scrolls, so that what lies
// outside may be brought in.
struct Bounds {
    QRectF rect;
    bool scrollable = false;
    bool byPopup = false;
};

Bounds boundsOf(const QQuickWindow& window, const QQuickItem* item) {
    Bounds b;
    b.rect = QRectF(QPointF(0, 0), QSizeF(window.size()));
    for (const QQuickItem* i = item->parentItem(); i; i = i->parentItem()) {
        if (isFlickable(i) && scrolls(i)) {
            b.scrollable = true;
            continue;
        }
        if (popupOf(i)) {
            const QRectF popup = sceneRect(i);
            if (popup.bottom() < b.rect.bottom() || popup.top() > b.rect.top()) {
                b.byPopup = true;
            }
            b.rect &= popup;
            break;
        }
        if (i->clip() && swipes(i)) {
            b.scrollable = true;
            continue;
        }
        if (i->clip()) {
            b.rect &= sceneRect(i);
        }
    }
    return b;
}

// The part of the item the view shows, clipped by every clipping ancestor and the window.
QRectF visiblePart(const QQuickWindow& window, const QQuickItem* item, QRectF r) {
    for (const QQuickItem* i = item->parentItem(); i; i = i->parentItem()) {
        if (i->clip()) {
            r &= sceneRect(i);
        }
    }
    return r & QRectF(QPointF(0, 0), QSizeF(window.size()));
}

bool outside(const QRectF& inner, const QRectF& outer) {
    return inner.left() < outer.left() - kSlack || inner.top() < outer.top() - kSlack ||
           inner.right() > outer.right() + kSlack || inner.bottom() > outer.bottom() + kSlack;
}

QString rectText(const QRectF& r) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(std::lround(r.x()))
        .arg(std::lround(r.y()))
        .arg(std::lround(r.width()))
        .arg(std::lround(r.height()));
}

// A text item and the rectangle its glyphs take, in the item and in the window.
struct TextBox {
    QQuickItem* item = nullptr;
    QString text;
    QRectF local;
    QRectF scene;
    const QQuickItem* layer = nullptr;
};

QRectF textContentRect(const QQuickItem* text) {
    const qreal left = text->property("leftPadding").toReal();
    const qreal right = text->property("rightPadding").toReal();
    const qreal top = text->property("topPadding").toReal();
    const qreal bottom = text->property("bottomPadding").toReal();
    const qreal cw = text->property("contentWidth").toReal();
    const qreal ch = text->property("contentHeight").toReal();
    const qreal aw = text->width() - left - right;
    const qreal ah = text->height() - top - bottom;
    const int h = text->property("effectiveHorizontalAlignment").toInt();
    const int v = text->property("verticalAlignment").toInt();
    qreal x = left;
    if (h & Qt::AlignRight) {
        x += aw - cw;
    } else if (h & Qt::AlignHCenter) {
        x += (aw - cw) / 2;
    }
    qreal y = top;
    if (v & Qt::AlignBottom) {
        y += ah - ch;
    } else if (v & Qt::AlignVCenter) {
        y += (ah - ch) / 2;
    }
    return QRectF(x, y, cw, ch);
}

bool isText(const QQuickItem* item) {
    return inherits(item, "QQuickText");
}

void collect(QQuickItem* item, QList<QQuickItem*>& all) {
    if (!item->isVisible() || item->opacity() < 0.01) {
        return;
    }
    all.push_back(item);
    for (QQuickItem* child : item->childItems()) {
        collect(child, all);
    }
}

constexpr QChar kWordJoiner(0x2060);

// A text as the catalogue file writes it: the screens' word joiners and no-break spaces (of
// Chinese and Japanese line breaking, of a count and its unit) are not in the file.
QString comparable(QString text) {
    text.remove(kWordJoiner);
    text.replace(QChar(QChar::Nbsp), u' ');
    return text;
}

bool fromCatalogue(const QString& shown, const LayoutCheckOptions& options) {
    const QString text = comparable(shown);
    for (const QStringList& pieces : options.catalogue) {
        if (pieces.isEmpty()) {
            continue;
        }
        // Most of the text is the catalogue's (a device type's "Mac" does not make "MacBook
        // Air" a text of the app).
        qsizetype covered = 0;
        for (const QString& piece : pieces) {
            covered += piece.size();
        }
        if (2 * covered >= text.trimmed().size() &&
            std::all_of(pieces.begin(), pieces.end(), [&](const QString& p) { return text.contains(p); })) {
            return true;
        }
    }
    return false;
}

QTextOption::WrapMode wrapOf(int mode) {
    switch (mode) {
    case 1: // Text.WordWrap
        return QTextOption::WordWrap;
    case 3: // Text.WrapAnywhere
        return QTextOption::WrapAnywhere;
    case 4: // Text.Wrap
        return QTextOption::WrapAtWordBoundaryOrAnywhere;
    default:
        return QTextOption::NoWrap;
    }
}

bool isCjkLetter(QChar c) {
    const char32_t u = c.unicode();
    return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xAC00 && u <= 0xD7AF) || (u >= 0xF900 && u <= 0xFAFF);
}

// The lines the text item draws, laid out again with its font, width and wrapping as Qt Quick
// lays out plain text; where a line starts and how many letters it holds.
struct Line {
    int start = 0;
    int length = 0;
};

QList<Line> linesOf(const QQuickItem* text, const QString& string) {
    QFont font = text->property("font").value<QFont>();
    // A text item ends a line at each newline of plain text; QTextLayout only does so at a line
    // separator, and would otherwise wrap a label split on purpose as one paragraph.
    QString laidOut = string;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(laidOut, font);
    QTextOption option;
    option.setWrapMode(wrapOf(text->property("wrapMode").toInt()));
    option.setUseDesignMetrics(text->property("renderType").toInt() != 1);
    layout.setTextOption(option);
    const qreal width =
        text->width() - text->property("leftPadding").toReal() - text->property("rightPadding").toReal();
    QList<Line> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.push_back(Line{line.textStart(), line.textLength()});
    }
    layout.endLayout();
    return lines;
}

void checkLineBreaks(const TextBox& box, const LayoutCheckOptions& options, QList<LayoutFinding>& found) {
    const QQuickItem* text = box.item;
    if (text->property("wrapMode").toInt() == 0 || text->property("fontSizeMode").toInt() != 0 ||
        text->property("lineCount").toInt() < 2) {
        return;
    }
    // Rich and styled texts are laid out from their markup; plain ones only.
    if (text->property("textFormat").toInt() != Qt::PlainText && Qt::mightBeRichText(box.text)) {
        return;
    }
    const QList<Line> lines = linesOf(text, box.text);
    const int drawn = std::min<int>(lines.size(), text->property("lineCount").toInt());
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, box.text);
    for (int i = 1; i < drawn; ++i) {
        breaks.setPosition(lines.at(i).start);
        // After a space the words stay whole, whatever the break rules say of what follows
        // (French puts a space before a colon).
        const int start = lines.at(i).start;
        if (!breaks.isAtBoundary() && !(start > 0 && box.text.at(start - 1).isSpace())) {
            found.push_back(
                {QStringLiteral("broken-word"), itemName(text), box.scene,
                 QStringLiteral("a line breaks inside a word: \"%1|%2\"")
                     .arg(box.text.mid(std::max(0, lines.at(i).start - 12), std::min(12, lines.at(i).start)),
                          box.text.mid(lines.at(i).start, 12))});
            return;
        }
    }
    if (!options.cjk) {
        return;
    }
    for (int i = 1; i < drawn; ++i) {
        const QString line = box.text.mid(lines.at(i).start, lines.at(i).length).trimmed();
        // Its closing marks do not keep a character company ("置。").
        const qsizetype letters =
            std::count_if(line.begin(), line.end(), [](QChar c) { return c.isLetterOrNumber(); });
        if (letters == 1 && std::any_of(line.begin(), line.end(), isCjkLetter)) {
            found.push_back({QStringLiteral("lone-character"), itemName(text), box.scene,
                             QStringLiteral("line %1 holds one character: \"%2\"").arg(i + 1).arg(box.text)});
            return;
        }
    }
}

bool opaqueRectangle(const QQuickItem* item) {
    if (!inherits(item, "QQuickRectangle") || !item->isVisible() || item->opacity() < 0.99) {
        return false;
    }
    return item->property("color").value<QColor>().alphaF() > 0.99;
}

// Whether the child `a` of a common parent is drawn after (above) the child `b`.
bool drawnAbove(const QQuickItem* a, const QQuickItem* b) {
    if (a->z() != b->z()) {
        return a->z() > b->z();
    }
    const QList<QQuickItem*> siblings = a->parentItem()->childItems();
    return siblings.indexOf(const_cast<QQuickItem*>(a)) > siblings.indexOf(const_cast<QQuickItem*>(b));
}

const QQuickItem* childOnPath(const QQuickItem* ancestor, const QQuickItem* item) {
    const QQuickItem* i = item;
    while (i && i->parentItem() != ancestor) {
        i = i->parentItem();
    }
    return i;
}

const QQuickItem* commonAncestor(const QQuickItem* a, const QQuickItem* b) {
    for (const QQuickItem* i = a; i; i = i->parentItem()) {
        if (i->isAncestorOf(b)) {
            return i;
        }
    }
    return nullptr;
}

// The opaque rectangle that lies between `top`'s branch and the other item over `area`: a
// background `top` is drawn on, which hides what is under it. Null when the two meet in the
// open.
const QQuickItem* coverBetween(const QQuickItem* top, const QQuickItem* branch, const QRectF& area) {
    for (const QQuickItem* node = top; node; node = node->parentItem()) {
        if (node != top && opaqueRectangle(node) && sceneRect(node).contains(area)) {
            return node;
        }
        const QQuickItem* parent = node->parentItem();
        if (node == branch || !parent) {
            break;
        }
        for (const QQuickItem* sibling : parent->childItems()) {
            if (sibling != node && !drawnAbove(sibling, node) && opaqueRectangle(sibling) &&
                sceneRect(sibling).contains(area)) {
                return sibling;
            }
        }
    }
    return nullptr;
}

// Scrolls up and down under `cover`: some vertically scrolling view holds it and not the cover.
bool scrollsFreeOf(const QQuickItem* item, const QQuickItem* cover) {
    for (const QQuickItem* i = item->parentItem(); i; i = i->parentItem()) {
        // The margins count: a list keeps room below its last row for a bar or a button.
        const qreal extent = i->property("contentHeight").toReal() + i->property("topMargin").toReal() +
                             i->property("bottomMargin").toReal();
        if (isFlickable(i) && i->property("interactive").toBool() && extent > i->height() + kSlack &&
            !i->isAncestorOf(cover)) {
            return true;
        }
    }
    return false;
}

// The window's content layers hidden whole under a page drawn over the window (a page a
// scenario puts over the shell).
QSet<const QQuickItem*> hiddenLayers(const QQuickWindow& window) {
    QSet<const QQuickItem*> hidden;
    const QQuickItem* content = window.contentItem();
    const QRectF all(QPointF(0, 0), QSizeF(window.size()));
    const QList<QQuickItem*> layers = content->childItems();
    for (const QQuickItem* layer : layers) {
        const QQuickItem* fill = layer;
        if (inherits(layer, "QQuickControl")) {
            fill = layer->property("background").value<QQuickItem*>();
        }
        if (!layer->isVisible() || !fill || !opaqueRectangle(fill) || !sceneRect(fill).contains(all)) {
            continue;
        }
        for (const QQuickItem* other : layers) {
            if (other != layer && !inherits(other, "QQuickOverlay") && drawnAbove(layer, other)) {
                hidden.insert(other);
            }
        }
    }
    return hidden;
}

bool inHidden(const QQuickItem* item, const QSet<const QQuickItem*>& hidden) {
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        if (hidden.contains(i)) {
            return true;
        }
    }
    return false;
}

void checkTexts(const QQuickWindow& window, const QList<QQuickItem*>& all, const LayoutCheckOptions& options,
                QList<LayoutFinding>& found) {
    QList<TextBox> boxes;
    for (QQuickItem* item : all) {
        if (!isText(item) || !shown(item)) {
            continue;
        }
        TextBox box;
        box.item = item;
        box.text = item->property("text").toString();
        if (box.text.trimmed().isEmpty()) {
            continue;
        }
        box.local = textContentRect(item);
        box.scene = sceneRect(item, box.local);
        box.layer = layerOf(item);
        const bool truncated = item->property("truncated").toBool();
        const QRectF own(0, 0, item->width(), item->height());
        if (options.geometry && !truncated) {
            if (outside(box.local, own)) {
                found.push_back(
                    {QStringLiteral("text-overflow"), itemName(item), box.scene,
                     QStringLiteral("the text (%1) is drawn outside its item (%2) without an elide")
                         .arg(rectText(box.scene), rectText(sceneRect(item)))});
            } else {
                const Bounds bounds = boundsOf(window, item);
                if (!bounds.scrollable && outside(box.scene, bounds.rect)) {
                    found.push_back(
                        {bounds.byPopup ? QStringLiteral("popup-no-scroll") : QStringLiteral("text-cut"),
                         itemName(item), box.scene,
                         QStringLiteral("the text is cut at %1 and nothing scrolls to it")
                             .arg(rectText(bounds.rect))});
                }
            }
        }
        if (options.text && truncated && fromCatalogue(box.text, options)) {
            found.push_back({QStringLiteral("cut-text"), itemName(item), box.scene,
                             QStringLiteral("the app's text is cut by an elide: \"%1\"").arg(box.text)});
        }
        // Breaks inside the user's data (a name, an address) may be the only way to fit it.
        if (options.text && fromCatalogue(box.text, options)) {
            checkLineBreaks(box, options, found);
        }
        if (options.geometry && options.rightToLeft) {
            const int h = item->property("effectiveHorizontalAlignment").toInt();
            const qreal room = item->width() - item->property("leftPadding").toReal() -
                               item->property("rightPadding").toReal() -
                               item->property("contentWidth").toReal();
            if ((h & Qt::AlignLeft) && room > kAlignmentRoom) {
                found.push_back(
                    {QStringLiteral("rtl-text-left"), itemName(item), box.scene,
                     QStringLiteral("the text stands at the left of its box in a right-to-left layout")});
            }
        }
        box.scene = visiblePart(window, item, box.scene);
        if (box.scene.width() > 0 && box.scene.height() > 0) {
            boxes.push_back(box);
        }
    }
    if (!options.geometry) {
        return;
    }
    for (int i = 0; i < boxes.size(); ++i) {
        for (int j = i + 1; j < boxes.size(); ++j) {
            const TextBox& a = boxes.at(i);
            const TextBox& b = boxes.at(j);
            if (a.layer != b.layer || a.item->isAncestorOf(b.item) || b.item->isAncestorOf(a.item)) {
                continue;
            }
            const QRectF shared = a.scene & b.scene;
            if (shared.width() <= kOverlap || shared.height() <= kOverlap) {
                continue;
            }
            const QQuickItem* common = commonAncestor(a.item, b.item);
            const QQuickItem* branchA = common ? childOnPath(common, a.item) : nullptr;
            const QQuickItem* branchB = common ? childOnPath(common, b.item) : nullptr;
            if (!branchA || !branchB) {
                continue;
            }
            const bool aOnTop = drawnAbove(branchA, branchB);
            const TextBox& upper = aOnTop ? a : b;
            const TextBox& lower = aOnTop ? b : a;
            const QQuickItem* cover = coverBetween(upper.item, aOnTop ? branchA : branchB, shared);
            if (!cover) {
                found.push_back(
                    {QStringLiteral("text-overlap"), itemName(a.item), a.scene,
                     QStringLiteral("overlaps %1 at %2").arg(itemName(b.item), rectText(b.scene))});
            } else if (!scrollsFreeOf(lower.item, cover)) {
                found.push_back({QStringLiteral("text-covered"), itemName(lower.item), lower.scene,
                                 QStringLiteral("lies under %1 (%2), and nothing scrolls it out")
                                     .arg(itemName(cover), itemName(upper.item))});
            }
        }
    }
}

// A row laid out from the start: under right-to-left its first item stands at the right.
void checkRows(const QList<QQuickItem*>& all, QList<LayoutFinding>& found) {
    for (const QQuickItem* row : all) {
        if (!shown(row) || !(inherits(row, "QQuickRow") || inherits(row, "QQuickRowLayout"))) {
            continue;
        }
        QList<const QQuickItem*> items;
        for (const QQuickItem* child : row->childItems()) {
            if (child->isVisible() && child->width() > 0) {
                items.push_back(child);
            }
        }
        if (items.size() < 2) {
            continue;
        }
        bool ascending = true;
        for (int i = 1; i < items.size(); ++i) {
            if (items.at(i)->x() <= items.at(i - 1)->x()) {
                ascending = false;
            }
        }
        if (ascending) {
            found.push_back({QStringLiteral("rtl-row"), itemName(row), sceneRect(row),
                             QStringLiteral("its %1 items run left to right in a right-to-left layout")
                                 .arg(items.size())});
        }
    }
}

// Whether a handler (a QML `onClicked` too) listens to the signal: QObject tells only its own
// subclasses, so the member is reached through one.
struct SignalPeek : QObject {
    using QObject::isSignalConnected;
};

bool signalConnected(const QObject* object, const char* signature) {
    const int index = object->metaObject()->indexOfSignal(signature);
    constexpr auto connected = &SignalPeek::isSignalConnected;
    return index >= 0 && (object->*connected)(object->metaObject()->method(index));
}

bool isControl(const QQuickItem* item) {
    if (inherits(item, "QQuickAbstractButton") || inherits(item, "QQuickComboBox")) {
        return true;
    }
    if (!inherits(item, "QQuickMouseArea") || !(item->acceptedMouseButtons() & Qt::LeftButton)) {
        return false;
    }
    // Areas that act on the press itself (a drag handle, a dismissing strip, the colour
    // wheel) are not pressed: a press alone would already change the screen.
    return signalConnected(item, "clicked(QQuickMouseEvent*)") ||
           signalConnected(item, "pressAndHold(QQuickMouseEvent*)");
}

// Where a text field draws its typed text, in the field: from the places of its first and
// its last character, which is what shows (a field's reported alignment may not be). Those
// places are counted from the field's padding.
QRectF drawnInput(QQuickItem* input) {
    const int length = input->property("length").toInt();
    QRectF first;
    QRectF last;
    if (!QMetaObject::invokeMethod(input, "positionToRectangle", Q_RETURN_ARG(QRectF, first),
                                   Q_ARG(int, 0)) ||
        !QMetaObject::invokeMethod(input, "positionToRectangle", Q_RETURN_ARG(QRectF, last),
                                   Q_ARG(int, length))) {
        return textContentRect(input);
    }
    const qreal left = std::min(first.left(), last.left());
    const qreal right = std::max(first.left(), last.left());
    return QRectF(left, first.top(), right - left, first.height())
        .translated(input->property("leftPadding").toReal(), input->property("topPadding").toReal());
}

// A text field's typed text: never under a control of the field's own (its info button),
// and under right-to-left at the field's start side like every text.
void checkInputs(const QList<QQuickItem*>& all, const LayoutCheckOptions& options,
                 QList<LayoutFinding>& found) {
    for (QQuickItem* input : all) {
        if (!inherits(input, "QQuickTextInput") || !shown(input) ||
            input->property("text").toString().trimmed().isEmpty()) {
            continue;
        }
        const qreal left = input->property("leftPadding").toReal();
        const qreal right = input->property("rightPadding").toReal();
        const QRectF inside(left, 0, std::max<qreal>(0, input->width() - left - right), input->height());
        const QRectF local = drawnInput(input);
        const QRectF drawn = sceneRect(input, local.intersected(inside));
        for (const QQuickItem* item : all) {
            if (item != input && input->isAncestorOf(item) && isControl(item) && shown(item) &&
                sceneRect(item).intersects(drawn)) {
                found.push_back({QStringLiteral("input-under-control"), itemName(input), drawn,
                                 QStringLiteral("the typed text lies under %1 at %2")
                                     .arg(itemName(item), rectText(sceneRect(item)))});
            }
        }
        if (options.rightToLeft) {
            // Text wider than the field scrolls, and its end is where the cursor is.
            if (local.width() < inside.width() && inside.right() - local.right() > kAlignmentRoom) {
                found.push_back(
                    {QStringLiteral("rtl-text-left"), itemName(input), drawn,
                     QStringLiteral(
                         "the typed text stands at the left of its field in a right-to-left layout")});
            }
        }
    }
}

// The popups above the topmost one that takes every press (itself included) are the ones a
// person can use; null when no such popup is open.
const QQuickItem* topModalLayer(const QQuickWindow& window) {
    const QQuickItem* top = nullptr;
    for (const QQuickItem* child : window.contentItem()->childItems()) {
        if (!inherits(child, "QQuickOverlay")) {
            continue;
        }
        QList<QQuickItem*> layers = child->childItems();
        std::stable_sort(layers.begin(), layers.end(),
                         [](const QQuickItem* a, const QQuickItem* b) { return a->z() < b->z(); });
        for (const QQuickItem* layer : layers) {
            // A popup that takes the presses outside it (a modal one, or one a press outside
            // closes, as a menu) is where the user is; a toast is not.
            QObject* popup = popupOf(layer);
            const int closePolicy = popup ? popup->property("closePolicy").toInt() : 0;
            // CloseOnPressOutside, ...OutsideParent, CloseOnReleaseOutside, ...OutsideParent.
            constexpr int kCloseOnPressOutside = 0x1 | 0x2 | 0x4 | 0x8;
            if (popup && layer->isVisible() &&
                (popup->property("modal").toBool() || (closePolicy & kCloseOnPressOutside))) {
                top = layer;
            }
        }
    }
    return top;
}

bool takesPresses(const QQuickItem* item, const QQuickItem* modal) {
    if (!modal) {
        return true;
    }
    const QQuickItem* layer = layerOf(item);
    return layer && (layer == modal || layer->z() > modal->z() ||
                     (layer->z() == modal->z() && layer->parentItem()->childItems().indexOf(layer) >
                                                      modal->parentItem()->childItems().indexOf(modal)));
}

struct PressResult {
    bool reached = false;
    QPoint at;
    QString grabber;
};

// While the check presses, the window does not see the move the window system reports before
// each press at a new point: that move would hover the control, and a tooltip its hover opens
// would still stand in front of the next control pressed (its fade needs frames the check does
// not give). The presses themselves take the whole way, so the pointer's state (where it was
// pressed) is what a real press leaves.
class NoHover final : public QObject {
public:
    explicit NoHover(QQuickWindow& window) : m_window(window) { window.installEventFilter(this); }
    ~NoHover() override {
        m_window.removeEventFilter(this);
        // The pointer leaves with the presses: nothing stays hovered where the last one was.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&m_window, &leave);
    }
    NoHover(const NoHover&) = delete;
    NoHover& operator=(const NoHover&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return watched == &m_window && event->type() == QEvent::MouseMove;
    }

private:
    QQuickWindow& m_window;
};

PressResult pressAtCentre(QQuickWindow& window, QQuickItem* control) {
    PressResult result;
    result.at = sceneRect(control).center().toPoint();
    QTest::mousePress(&window, Qt::LeftButton, Qt::NoModifier, result.at);
    QQuickItem* grabber = window.mouseGrabberItem();
    result.reached = control->property("pressed").toBool() ||
                     (grabber && (grabber == control || control->isAncestorOf(grabber)));
    if (grabber) {
        result.grabber = itemName(grabber);
        grabber->ungrabMouse();
    }
    QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, result.at);
    return result;
}

// The height a flickable scrolls over: its content and the margins around it.
qreal scrollHeight(const QQuickItem* flickable) {
    return flickable->property("contentHeight").toReal() + flickable->property("topMargin").toReal() +
           flickable->property("bottomMargin").toReal();
}

QQuickItem* verticalScroller(QQuickItem* item) {
    for (QQuickItem* i = item->parentItem(); i; i = i->parentItem()) {
        if (isFlickable(i) && i->property("interactive").toBool() && scrollHeight(i) > i->height() + kSlack) {
            return i;
        }
    }
    return nullptr;
}

// Presses each control at its centre; the press must reach it (it shows pressed or takes the
// mouse). The grab is then taken away, so the release clicks nothing.
void checkControls(QQuickWindow& window, const QList<QQuickItem*>& all, QList<LayoutFinding>& found) {
    const QQuickItem* modal = topModalLayer(window);
    QList<QQuickItem*> controls;
    for (QQuickItem* item : all) {
        // A mouse area's own `enabled` (whether it takes presses) hides the item's.
        if (isControl(item) && item->isEnabled() && item->property("enabled").toBool() && shown(item) &&
            takesPresses(item, modal) && item->width() >= kMinControl && item->height() >= kMinControl) {
            controls.push_back(item);
        }
    }
    const NoHover noHover(window);
    for (const QPointer<QQuickItem> control : controls) {
        if (!control || !shown(control)) {
            continue;
        }
        const QRectF whole = sceneRect(control);
        // Half out of its view (a list row at the edge) or out of the window: a person
        // scrolls first.
        if (!visiblePart(window, control, whole).contains(whole.center())) {
            continue;
        }
        PressResult press = pressAtCentre(window, control);
        // Under a bar or a floating button in a list: a person scrolls it clear, so it is
        // pressed again in the middle of its view (as near as the list lets it come).
        if (!press.reached && control) {
            if (QQuickItem* view = verticalScroller(control)) {
                const qreal before = view->property("contentY").toReal();
                auto* content = view->property("contentItem").value<QQuickItem*>();
                if (content) {
                    const qreal middle =
                        control->mapRectToItem(content, QRectF(0, 0, control->width(), control->height()))
                            .center()
                            .y();
                    const qreal first =
                        view->property("originY").toReal() - view->property("topMargin").toReal();
                    const qreal last = std::max(first, first + scrollHeight(view) - view->height());
                    view->setProperty("contentY", std::clamp(middle - view->height() / 2, first, last));
                    if (visiblePart(window, control, sceneRect(control))
                            .contains(sceneRect(control).center())) {
                        press = pressAtCentre(window, control);
                    }
                    view->setProperty("contentY", before);
                }
            }
        }
        if (!press.reached && control) {
            found.push_back({QStringLiteral("dead-control"), itemName(control), whole,
                             QStringLiteral("a press at its centre %1,%2 reaches %3")
                                 .arg(press.at.x())
                                 .arg(press.at.y())
                                 .arg(press.grabber.isEmpty() ? QStringLiteral("nothing") : press.grabber)});
        }
    }
}

// A floating button (a round button that no list carries) over a list resting at its top
// covers none of the list's badges and controls: the rows leave it room at their end, as the
// list leaves room below its last row. Scrolled, a row may pass under it. A control as large
// as a card counts as covered only where the button takes its centre or a quarter of it (the
// rest of it is there to press); what a sheet or page above the button holds is not under it.
void checkFloatingCover(const QQuickWindow& window, const QList<QQuickItem*>& all,
                        QList<LayoutFinding>& found) {
    for (QQuickItem* button : all) {
        if (!inherits(button, "QQuickRoundButton") || !shown(button) || verticalScroller(button)) {
            continue;
        }
        const QRectF over = sceneRect(button);
        for (QQuickItem* item : all) {
            const bool badge = shortClass(item).endsWith(QLatin1String("Badge")) ||
                               item->objectName().endsWith(QLatin1String("Badge"));
            // A row's drag handle acts on the press itself (not a pressed control), but a
            // hand reaches for it all the same.
            const bool handle = shortClass(item) == QLatin1String("DragHandle");
            if (item == button || button->isAncestorOf(item) || !shown(item) ||
                layerOf(item) != layerOf(button) ||
                !(badge || handle || (isControl(item) && item->isEnabled()))) {
                continue;
            }
            QQuickItem* list = verticalScroller(item);
            if (!list || !list->property("atYBeginning").toBool()) {
                continue;
            }
            const QQuickItem* common = commonAncestor(button, item);
            const QQuickItem* buttonBranch = common ? childOnPath(common, button) : nullptr;
            const QQuickItem* itemBranch = common ? childOnPath(common, item) : nullptr;
            if (!buttonBranch || !itemBranch || !drawnAbove(buttonBranch, itemBranch)) {
                continue;
            }
            const QRectF whole = sceneRect(item);
            const QRectF shared = visiblePart(window, item, whole) & over;
            const bool covered =
                badge ? shared.width() > kOverlap && shared.height() > kOverlap
                      : shared.contains(whole.center()) ||
                            shared.width() * shared.height() * 4 >= whole.width() * whole.height();
            if (covered) {
                found.push_back({QStringLiteral("floating-cover"), itemName(item), whole,
                                 QStringLiteral("lies under the floating %1 while its list rests at its top")
                                     .arg(itemName(button))});
            }
        }
    }
}

// ---- The language rules: what a reader of each language sees wrong, beyond geometry ----

// Monospaced texts are the system's own output (log lines, command lines, fingerprints),
// shown as they are in every language.
bool monospaced(const QQuickItem* text) {
    return QFontInfo(text->property("font").value<QFont>()).fixedPitch();
}

QList<QQuickItem*> shownTexts(const QList<QQuickItem*>& all) {
    QList<QQuickItem*> texts;
    for (QQuickItem* item : all) {
        if (isText(item) && shown(item) && !item->property("text").toString().trimmed().isEmpty()) {
            texts.push_back(item);
        }
    }
    return texts;
}

// A number as drawn: its digits and the marks between them ("١٧/١٢/٢٠٢٦", "8:26").
struct DigitGroup {
    qsizetype start = 0;
    qsizetype end = 0;
};

QList<DigitGroup> digitGroups(const QString& text) {
    static const QString kInside = QStringLiteral("./:,-\u066B\u066C");
    QList<DigitGroup> groups;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!text.at(i).isDigit()) {
            continue;
        }
        DigitGroup g{i, i};
        while (g.end < text.size() &&
               (text.at(g.end).isDigit() ||
                // Marks the bidirectional algorithm leaves inside a number (ICU's right-to-left
                // marks in an Arabic date among them).
                ((kInside.contains(text.at(g.end)) || text.at(g.end) == QChar(0x200F)) &&
                 g.end + 1 < text.size() && (text.at(g.end + 1).isDigit() || text.at(g.end + 1) == u'/')))) {
            ++g.end;
        }
        groups.push_back(g);
        i = g.end;
    }
    return groups;
}

bool onlyBlanksBetween(const QString& text, qsizetype from, qsizetype to) {
    if (from >= to) {
        return false;
    }
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = text.at(i);
        if (!c.isSpace() && c != kWordJoiner && c != QChar(0x200E) && c != QChar(0x200F) &&
            c != QChar(0x061C)) {
            return false;
        }
    }
    return true;
}

// Right to left, two numbers one blank apart read from the right: the first stands right of
// the second. A no-break space between them is a number separator to the bidirectional
// algorithm, which then runs both into one number drawn left to right ("م ٢٠٢٦ ٨:٢٦/١٢/١٧").
void checkNumberOrder(const QList<QQuickItem*>& texts, const LayoutCheckOptions& options,
                      QList<LayoutFinding>& found) {
    if (!options.rightToLeft) {
        return;
    }
    for (const QQuickItem* item : texts) {
        const QString text = item->property("text").toString();
        if (!text.isRightToLeft() ||
            (item->property("textFormat").toInt() != Qt::PlainText && Qt::mightBeRichText(text))) {
            continue;
        }
        const QList<DigitGroup> groups = digitGroups(text);
        if (groups.size() < 2) {
            continue;
        }
        QString laidOut = text;
        laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(laidOut, item->property("font").value<QFont>());
        QTextOption option;
        option.setWrapMode(wrapOf(item->property("wrapMode").toInt()));
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        const qreal width =
            item->width() - item->property("leftPadding").toReal() - item->property("rightPadding").toReal();
        QList<QTextLine> lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(option.wrapMode() == QTextOption::NoWrap ? 100000 : width);
            lines.push_back(line);
        }
        layout.endLayout();
        for (qsizetype i = 0; i + 1 < groups.size(); ++i) {
            const DigitGroup& first = groups.at(i);
            const DigitGroup& second = groups.at(i + 1);
            if (!onlyBlanksBetween(text, first.end, second.start)) {
                continue;
            }
            for (const QTextLine& line : lines) {
                if (line.textStart() > first.start || line.textStart() + line.textLength() < second.end) {
                    continue;
                }
                const qreal a = line.cursorToX(int(first.start + (first.end - first.start) / 2));
                const qreal b = line.cursorToX(int(second.start + (second.end - second.start) / 2));
                if (a < b - kSlack) {
                    found.push_back(
                        {QStringLiteral("rtl-number-order"), itemName(item), sceneRect(item),
                         QStringLiteral("right to left, \"%1\" is drawn left of \"%2\", which follows it")
                             .arg(text.mid(first.start, first.end - first.start),
                                  text.mid(second.start, second.end - second.start))});
                }
            }
        }
    }
}

// Whether the item or one of its ancestors says it shows an identifier (a port, an address),
// which keeps the digits 0-9 that fields take and other devices show.
bool showsIdentifier(const QQuickItem* item) {
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        if (i->property("westernDigits").toBool()) {
            return true;
        }
    }
    return false;
}

// One digit system on a screen: where the language's own digits show (the dates, the
// durations), no count of the app stands in 0-9. Numbers the catalogue writes in 0-9 (the
// default port, an example address), numbers inside a technical token (X11, HTTP/1.1,
// 192.168.0.1) and identifiers are not counts.
void checkDigits(const QList<QQuickItem*>& texts, const LayoutCheckOptions& options,
                 QList<LayoutFinding>& found) {
    if (options.nativeZero.isNull()) {
        return;
    }
    const auto native = [&](const QString& text) {
        return std::any_of(text.begin(), text.end(), [&](QChar c) {
            return c.isDigit() && char16_t(c.unicode() - c.digitValue()) == options.nativeZero.unicode();
        });
    };
    if (std::none_of(texts.begin(), texts.end(),
                     [&](const QQuickItem* t) { return native(t->property("text").toString()); })) {
        return;
    }
    const auto latin = [](QChar c) { return c.isLetter() && c.script() == QChar::Script_Latin; };
    for (const QQuickItem* item : texts) {
        if (monospaced(item) || showsIdentifier(item)) {
            continue;
        }
        const QString text = comparable(item->property("text").toString());
        QList<bool> covered(text.size(), false);
        for (const QStringList& pieces : options.catalogue) {
            for (const QString& piece : pieces) {
                if (std::none_of(piece.begin(), piece.end(),
                                 [](QChar c) { return c >= u'0' && c <= u'9'; })) {
                    continue;
                }
                for (qsizetype at = text.indexOf(piece); at >= 0; at = text.indexOf(piece, at + 1)) {
                    std::fill(covered.begin() + at, covered.begin() + at + piece.size(), true);
                }
            }
        }
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i) < u'0' || text.at(i) > u'9') {
                continue;
            }
            qsizetype end = i;
            while (end < text.size() && text.at(end) >= u'0' && text.at(end) <= u'9') {
                ++end;
            }
            const QChar before = i > 0 ? text.at(i - 1) : QChar();
            const QChar after = end < text.size() ? text.at(end) : QChar();
            const bool technical =
                latin(before) || latin(after) ||
                (QStringLiteral(".:").contains(before) && i >= 2 && text.at(i - 2).isDigit()) ||
                (QStringLiteral(".:").contains(after) && end + 1 < text.size() && text.at(end + 1).isDigit());
            if (!covered.at(i) && !technical) {
                found.push_back({QStringLiteral("mixed-digits"), itemName(item), sceneRect(item),
                                 QStringLiteral("\"%1\" writes 0-9 where the screen's other numbers take "
                                                "the language's digits")
                                     .arg(text)});
                break;
            }
            i = end;
        }
    }
}

// The system's own lines, English in every language: a log line ("[TCP] Server started…")
// and a command line or path ("/usr/bin/…").
bool systemOutput(const QString& text) {
    static const QRegularExpression logLine(QStringLiteral("^\\[[A-Za-z0-9]+\\] "));
    return text.startsWith(QLatin1Char('/')) || logLine.match(text).hasMatch();
}

// English on a screen of another language: a text the language's catalogue does not give,
// at least two of whose words (and half of them) are English words that language does not
// use, Qt's own English texts among them.
void checkEnglish(const QList<QQuickItem*>& texts, const LayoutCheckOptions& options,
                  QList<LayoutFinding>& found) {
    if (options.englishWords.isEmpty()) {
        return;
    }
    static const QSet<QString> kFunctionWords = {
        QStringLiteral("the"),  QStringLiteral("and"),   QStringLiteral("of"),      QStringLiteral("for"),
        QStringLiteral("with"), QStringLiteral("over"),  QStringLiteral("from"),    QStringLiteral("your"),
        QStringLiteral("you"),  QStringLiteral("this"),  QStringLiteral("that"),    QStringLiteral("is"),
        QStringLiteral("are"),  QStringLiteral("by"),    QStringLiteral("not"),     QStringLiteral("name"),
        QStringLiteral("file"), QStringLiteral("files"), QStringLiteral("type"),    QStringLiteral("folder"),
        QStringLiteral("size"), QStringLiteral("date"),  QStringLiteral("modified")};
    static const QRegularExpression word(QStringLiteral("\\p{L}+"));
    for (const QQuickItem* item : texts) {
        const QString text = item->property("text").toString();
        if (monospaced(item) || systemOutput(text) || fromCatalogue(text, options)) {
            continue;
        }
        int words = 0;
        int english = 0;
        for (auto it = word.globalMatch(text); it.hasNext();) {
            const QString w = it.next().captured().toLower();
            if (w.size() < 2 || w.front().script() != QChar::Script_Latin) {
                continue;
            }
            ++words;
            if ((options.englishWords.contains(w) || kFunctionWords.contains(w)) &&
                !options.languageWords.contains(w)) {
                ++english;
            }
        }
        if (english >= 2 && 2 * english >= words) {
            found.push_back({QStringLiteral("english-text"), itemName(item), sceneRect(item),
                             QStringLiteral("an English text on this language's screen: \"%1\"").arg(text)});
        }
    }
}

// Chinese and Japanese: a line never starts inside a word of two characters ("设|置").
void checkCjkWords(const QList<QQuickItem*>& texts, const LayoutCheckOptions& options,
                   QList<LayoutFinding>& found) {
    if (!breaksByPhrase(options.locale)) {
        return;
    }
    for (const QQuickItem* item : texts) {
        const QString text = item->property("text").toString();
        if (item->property("wrapMode").toInt() == 0 || item->property("lineCount").toInt() < 2 ||
            !fromCatalogue(text, options) ||
            (item->property("textFormat").toInt() != Qt::PlainText && Qt::mightBeRichText(text))) {
            continue;
        }
        const QList<Line> lines = linesOf(item, text);
        const int drawn = std::min<int>(lines.size(), item->property("lineCount").toInt());
        for (int i = 1; i < drawn; ++i) {
            const int at = lines.at(i).start;
            if (splitsTwoLetterWord(options.locale, text, at)) {
                found.push_back({QStringLiteral("broken-cjk-word"), itemName(item), sceneRect(item),
                                 QStringLiteral("a word of two characters breaks over two lines: \"%1|%2\"")
                                     .arg(text.mid(std::max(0, at - 6), std::min(6, at)), text.mid(at, 6))});
                break;
            }
        }
    }
}

} // namespace

bool popupsAtRest(const QQuickWindow& window) {
    if (!window.contentItem()) {
        return true;
    }
    for (const QQuickItem* child : window.contentItem()->childItems()) {
        if (!inherits(child, "QQuickOverlay")) {
            continue;
        }
        for (const QQuickItem* layer : child->childItems()) {
            QObject* popup = popupOf(layer);
            if (!popup) {
                continue;
            }
            for (const char* transition : {"enter", "exit"}) {
                QObject* t = popup->property(transition).value<QObject*>();
                if (t && t->property("running").toBool()) {
                    return false;
                }
            }
        }
    }
    return true;
}

QList<LayoutFinding> checkLayout(QQuickWindow& window, const LayoutCheckOptions& options) {
    QList<LayoutFinding> found;
    if (!window.contentItem()) {
        return found;
    }
    QList<QQuickItem*> shownItems;
    collect(window.contentItem(), shownItems);
    const QSet<const QQuickItem*> hidden = hiddenLayers(window);
    QList<QQuickItem*> all;
    for (QQuickItem* item : shownItems) {
        if (!inHidden(item, hidden)) {
            all.push_back(item);
        }
    }
    checkTexts(window, all, options, found);
    if (options.geometry) {
        checkInputs(all, options, found);
    }
    if (options.geometry && options.rightToLeft) {
        checkRows(all, found);
    }
    if (options.text) {
        const QList<QQuickItem*> texts = shownTexts(all);
        checkNumberOrder(texts, options, found);
        checkDigits(texts, options, found);
        checkEnglish(texts, options, found);
        checkCjkWords(texts, options, found);
    }
    if (options.controls) {
        checkControls(window, all, found);
    }
    if (options.geometry) {
        checkFloatingCover(window, all, found);
    }
    return found;
}

namespace {

void flatten(const QJsonValue& value, QList<QStringList>& out) {
    static const QRegularExpression placeholder(QStringLiteral("\\{[^}]*\\}"));
    if (value.isString()) {
        QStringList pieces;
        for (const QString& piece : comparable(value.toString()).split(placeholder)) {
            if (piece.trimmed().size() >= kMinPiece) {
                pieces.push_back(piece.trimmed());
            }
        }
        if (!pieces.isEmpty()) {
            out.push_back(pieces);
        }
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            flatten(it.value(), out);
        }
    } else if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) {
            flatten(element, out);
        }
    }
}

} // namespace

QSet<QString> catalogueWords(const QString& jsonFile) {
    QSet<QString> words;
    static const QRegularExpression word(QStringLiteral("\\p{L}+"));
    for (const QStringList& pieces : catalogueTexts(jsonFile)) {
        for (const QString& piece : pieces) {
            for (auto it = word.globalMatch(piece); it.hasNext();) {
                words.insert(it.next().captured().toLower());
            }
        }
    }
    return words;
}

QList<QStringList> catalogueTexts(const QString& jsonFile) {
    QFile file(jsonFile);
    QList<QStringList> out;
    if (!file.open(QIODevice::ReadOnly)) {
        return out;
    }
    flatten(QJsonDocument::fromJson(file.readAll()).object(), out);
    return out;
}

} // namespace tavrimex
