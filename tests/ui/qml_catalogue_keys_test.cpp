// Every catalogue key the screens' QML asks for exists in the catalogue, aliases included, and
// is read the way it is stored: a plural key with a count, a plain key without one. A key
// that is missing shows the key itself on screen, so a typo or a key dropped from the
// catalogue would otherwise only be seen by looking at every screen in every language.
#include "i18n/key_index.h"
#include "ui/devices/permission_rows.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace tavrimex;

namespace {

struct KeyUse {
    QString where; // file:line
    QString key;   // empty when the argument is not a string literal
    QString argument;
    bool withCount = false;
    // The literal is the start of a computed key ("deviceTypeLabels." + type).
    bool prefix = false;
};

// The QML files of the screens, by their path under the source tree.
QStringList qmlFiles() {
    QStringList files;
    QDirIterator it(QStringLiteral(TAVRIMEX_UI_SOURCE_DIR), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << it.next();
    }
    files.sort();
    return files;
}

// Every qsTrId call of a QML text: its literal key (or the expression it was given), and
// whether a count follows the key.
std::vector<KeyUse> keyUses(const QString& text, const QString& file) {
    static const QRegularExpression call(QStringLiteral(R"re(\bqsTrId\(\s*("([^"\\]*)"\s*(,|\+)?|[^)]*))re"));
    std::vector<KeyUse> uses;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        auto matches = call.globalMatch(lines[i]);
        while (matches.hasNext()) {
            const QRegularExpressionMatch m = matches.next();
            KeyUse use;
            use.where = QStringLiteral("%1:%2").arg(file).arg(i + 1);
            use.argument = m.captured(1).trimmed();
            if (m.capturedStart(2) >= 0) {
                use.key = m.captured(2);
                use.withCount = m.captured(3) == u',';
                use.prefix = m.captured(3) == u'+';
            }
            uses.push_back(use);
        }
    }
    return uses;
}

// What reading `path` finds: a key of its own (an alias points at its canonical key), or
// item N of a list key ("deviceTypeLabels.2"); null when neither.
const KeyIndexEntry* resolve(const QString& path) {
    if (const KeyIndexEntry* entry = findKey(QStringView(path))) {
        return entry;
    }
    const qsizetype dot = path.lastIndexOf(u'.');
    bool isNumber = false;
    const int item = dot > 0 ? path.mid(dot + 1).toInt(&isNumber) : -1;
    const KeyIndexEntry* list = isNumber ? findKey(QStringView(path).left(dot)) : nullptr;
    return list && list->kind == TextKind::list && item >= 0 && item < list->entryCount ? list : nullptr;
}

// The checks on made-up QML, so that the scan itself is known to find what it must.
TEST(QmlCatalogueKeysTest, TheScanFindsLiteralKeysCountsAndComputedArguments) {
    const std::vector<KeyUse> uses =
        keyUses(QStringLiteral("text: qsTrId(\"powerTab.title\")\n"
                               "a: qsTrId( \"duration.minutes\", n) + qsTrId(\"x.y\")\n"
                               "b: qsTrId(model.labelKey) + qsTrId(\"deviceTypeLabels.\" + type)\n"),
                QStringLiteral("T.qml"));
    ASSERT_EQ(uses.size(), 5u);
    EXPECT_EQ(uses[0].key, QStringLiteral("powerTab.title"));
    EXPECT_FALSE(uses[0].withCount);
    EXPECT_EQ(uses[1].key, QStringLiteral("duration.minutes"));
    EXPECT_TRUE(uses[1].withCount);
    EXPECT_EQ(uses[2].where, QStringLiteral("T.qml:2"));
    EXPECT_TRUE(uses[3].key.isEmpty());
    EXPECT_EQ(uses[3].argument, QStringLiteral("model.labelKey"));
    EXPECT_TRUE(uses[4].prefix);
    EXPECT_EQ(uses[4].key, QStringLiteral("deviceTypeLabels."));

    EXPECT_NE(resolve(QStringLiteral("powerTab.title")), nullptr);
    EXPECT_NE(resolve(QStringLiteral("powerTab.listHint")), nullptr) << "an alias";
    EXPECT_NE(resolve(QStringLiteral("deviceTypeLabels.0")), nullptr) << "a list item";
    EXPECT_EQ(resolve(QStringLiteral("deviceTypeLabels.99")), nullptr);
    EXPECT_EQ(resolve(QStringLiteral("powerTab.noSuchKey")), nullptr);
}

TEST(QmlCatalogueKeysTest, EveryKeyTheQmlReadsIsInTheCatalogueAndReadAsItIsStored) {
    // Computed keys come from a view model whose keys are checked below, one list per model:
    // the allowed-actions dialog's rows (a delegate's labelKey role).
    const QStringList computed = {QStringLiteral("permission.labelKey")};
    const QStringList files = qmlFiles();
    ASSERT_FALSE(files.isEmpty()) << TAVRIMEX_UI_SOURCE_DIR;
    int literalKeys = 0;
    for (const QString& path : files) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        for (const KeyUse& use : keyUses(QString::fromUtf8(file.readAll()), path)) {
            SCOPED_TRACE(use.where.toStdString());
            if (use.key.isEmpty()) {
                EXPECT_TRUE(computed.contains(use.argument))
                    << "qsTrId(" << use.argument.toStdString()
                    << "): write the key as a literal, or check the model's keys here";
                continue;
            }
            ++literalKeys;
            if (use.prefix) {
                // Only a list key is read by a computed item number.
                const KeyIndexEntry* list = findKey(QStringView(use.key).chopped(1));
                EXPECT_TRUE(use.key.endsWith(u'.') && list && list->kind == TextKind::list)
                    << "qsTrId(" << use.argument.toStdString() << "): not an item of a list key";
                continue;
            }
            const KeyIndexEntry* entry = resolve(use.key);
            if (!entry) {
                ADD_FAILURE() << "not in the catalogue: " << use.key.toStdString();
                continue;
            }
            EXPECT_EQ(entry->kind == TextKind::plural, use.withCount)
                << use.key.toStdString() << " is " << textKindName(entry->kind) << " but is read "
                << (use.withCount ? "with" : "without") << " a count";
        }
    }
    EXPECT_GT(literalKeys, 100) << "the scan found too few keys to be looking at the screens";

    for (const PermissionRow row : kPermissionRows) {
        const QString key = permissionRowLabelKey(row);
        EXPECT_NE(resolve(key), nullptr) << key.toStdString();
    }
}

} // namespace
