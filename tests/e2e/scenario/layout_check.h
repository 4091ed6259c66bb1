#pragma once

#include "i18n/app_locale.h"

#include <QList>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

class QQuickWindow;

namespace tavrimex {

// One fault the layout check found on the window as it is: the rule it breaks, the item (its
// objectName, else the nearest named ancestor and the item's type), where it lies in the
// window and what is wrong.
struct LayoutFinding {
    QString rule;
    QString item;
    QRectF rect;
    QString detail;
};

// What the check looks at. The geometry rules (text outside its item or the window without an
// elide, overlapping texts, cut popups, right-to-left rows) need one language; the text rules
// (a word broken inside its letters, a lone CJK character, a catalogue text cut by an elide)
// are the ones worth running in every language.
struct LayoutCheckOptions {
    bool geometry = true;
    bool text = true;
    // Presses every visible enabled control at its centre (and lets go without a click).
    bool controls = true;
    bool rightToLeft = false;
    // Chinese, Japanese or Korean: a line of one character is a fault where it can be avoided.
    bool cjk = false;
    // The language's catalogue texts split at their placeholders: a cut text that holds all
    // the pieces of one of them is a text of the app, not the user's data.
    QList<QStringList> catalogue;
    // The zero of the language's own digits when they are not 0-9 (Arabic-Indic in Arabic):
    // a screen that shows them shows no count in 0-9 beside them.
    QChar nativeZero;
    // A language other than English: the words of its catalogue, and those of the English one
    // (lower case), to tell an English text on its screen.
    QSet<QString> languageWords;
    QSet<QString> englishWords;
    // The language under test: Chinese and Japanese dictionaries tell a word of two characters.
    AppLocale locale = AppLocale::en;
};

// Walks the window's item tree and gives what is wrong, in tree order.
QList<LayoutFinding> checkLayout(QQuickWindow& window, const LayoutCheckOptions& options);

// No popup is in its enter or exit transition (a drawer closing half-way is no layout).
bool popupsAtRest(const QQuickWindow& window);

// The catalogue file's texts, each split at its `{placeholder}`s (pieces of fewer than three
// characters dropped). Empty when the file cannot be read.
QList<QStringList> catalogueTexts(const QString& jsonFile);

// The words (runs of letters, lower case) of the catalogue file's texts.
QSet<QString> catalogueWords(const QString& jsonFile);

} // namespace tavrimex
