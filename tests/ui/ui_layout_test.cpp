// The layout check of the test build over every screenshot scenario, in every language at
// the three window sizes with every rule: text outside its item or the window, texts over
// one another, controls a press at their centre does not reach, popups that cut their
// content, rows not mirrored right to left, a word broken inside its letters, a lone CJK
// character or a Chinese or Japanese word of two characters broken over two lines, a text of
// the app cut by an elide, numbers drawn out of order right to left, 0-9 beside the
// language's own digits, English on another language's screen. A few processes, each
// started once for a share of the languages; each finding that the accepted list does not
// name fails, and so does an accepted entry that no longer matches anything.
#include "async_test.h"
#include "netns.h"
#include "ui_process_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

// Enough for the slowest share of languages on two loaded cores.
constexpr auto kProcessLimit = 540s;
// Processes, all at once: one app start for several languages; while one waits for its
// screens to settle the others lay theirs out.
constexpr int kProcesses = 4;

struct Finding {
    QString rule, scenario, language, size, item, rect, detail;
    QString line() const {
        return QStringList{rule, scenario, language, size, item, rect, detail}.join(QLatin1Char('\t'));
    }
};

// One line of the accepted list: `rule scenario languages sizes item -- reason`. The scenario
// may be `*` or end in `*` (a prefix); languages and sizes are `*` or lists joined by commas; the item
// (the rest of the fields) is named exactly.
struct Accepted {
    int lineNumber = 0;
    QString rule, scenario, item;
    QStringList languages, sizes;
    int matched = 0;

    static bool anyOf(const QStringList& list, const QString& value) {
        return list == QStringList{QStringLiteral("*")} || list.contains(value);
    }
    bool matches(const Finding& f) const {
        const bool scenarioMatches = scenario.endsWith(QLatin1Char('*'))
                                         ? f.scenario.startsWith(scenario.chopped(1))
                                         : f.scenario == scenario;
        return rule == f.rule && scenarioMatches && anyOf(languages, f.language) && anyOf(sizes, f.size) &&
               item == f.item;
    }
};

std::vector<Accepted> readAccepted(const QString& path, QStringList* errors) {
    std::vector<Accepted> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        errors->push_back(QStringLiteral("cannot read ") + path);
        return out;
    }
    QTextStream in(&file);
    int number = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++number;
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(QLatin1Char('#'))) {
            continue;
        }
        const int dashes = line.indexOf(QStringLiteral(" -- "));
        const QStringList fields =
            line.left(dashes).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // The item is the rest: a name built from a row's data may hold spaces.
        const QString item = fields.mid(4).join(QLatin1Char(' '));
        if (dashes < 0 || fields.size() < 5 || line.mid(dashes + 4).trimmed().isEmpty() ||
            item.contains(QLatin1Char('*'))) {
            errors->push_back(QStringLiteral("line %1 is not `rule scenario languages sizes item -- reason` "
                                             "with a named item: %2")
                                  .arg(number)
                                  .arg(line));
            continue;
        }
        Accepted a;
        a.lineNumber = number;
        a.rule = fields.at(0);
        a.scenario = fields.at(1);
        a.languages = fields.at(2).split(QLatin1Char(','));
        a.sizes = fields.at(3).split(QLatin1Char(','));
        a.item = item;
        out.push_back(a);
    }
    return out;
}

struct LanguageRun {
    QStringList languages;
};

QStringList languages() {
    QStringList tags;
    for (const QString& file :
         QDir(QStringLiteral(TAVRIMEX_I18N_DIR)).entryList({QStringLiteral("*.json")})) {
        tags.push_back(file.chopped(5));
    }
    return tags;
}

} // namespace

TEST(UiLayoutCheck, EveryScenarioInEveryLanguageHasNoLayoutFault) {
    TAVRIMEX_SKIP_WITHOUT_NETNS();
    QString error;
    const std::unique_ptr<test::NetnsPair> link = test::NetnsPair::create(&error);
    ASSERT_TRUE(link) << error.toStdString();

    const QStringList tags = languages();
    ASSERT_GE(tags.size(), 22);
    // Round the languages out over the processes (in file order, so Arabic and the CJK ones
    // fall into different shares).
    std::vector<LanguageRun> runs(kProcesses);
    for (qsizetype i = 0; i < tags.size(); ++i) {
        runs.at(size_t(i % kProcesses)).languages.push_back(tags.at(i));
    }
    const auto name = [&](size_t i) { return runs.at(i).languages.join(QLatin1Char(',')).toStdString(); };

    std::vector<std::unique_ptr<test::AppProcess>> processes(runs.size());
    QStringList outputs;
    size_t next = 0;
    const auto startNext = [&] {
        const LanguageRun& run = runs.at(next);
        const QStringList arguments = {QStringLiteral("--ui-layout-check"),
                                       QStringLiteral("--ui-language=") +
                                           run.languages.join(QLatin1Char(',')),
                                       QStringLiteral("--ui-sizes=820x680,600x700,400x500")};
        processes.at(next) = std::make_unique<test::AppProcess>(test::AppProcess::Options{
            .netns = link->nameA(), .arguments = arguments, .endLimit = kProcessLimit});
        ++next;
    };
    std::vector<size_t> running;
    while (next < runs.size() || !running.empty()) {
        while (next < runs.size() && running.size() < size_t(kProcesses)) {
            running.push_back(next);
            startNext();
        }
        test::runLoopUntil(
            [&] {
                return std::any_of(running.begin(), running.end(),
                                   [&](size_t i) { return processes.at(i)->finished(); });
            },
            kProcessLimit);
        std::vector<size_t> still;
        for (size_t i : running) {
            test::AppProcess& app = *processes.at(i);
            if (!app.finished()) {
                still.push_back(i);
                continue;
            }
            EXPECT_TRUE(app.endsCleanly(1s)) << name(i) << "\n" << app.out();
            outputs.push_back(app.output());
        }
        if (still.size() == running.size()) {
            // None ended within the limit.
            for (size_t i : running) {
                ADD_FAILURE() << name(i) << " did not end\n" << processes.at(i)->out();
                processes.at(i)->terminate();
            }
            still.clear();
        }
        running = still;
    }

    std::vector<Finding> findings;
    QStringList report;
    for (const QString& output : outputs) {
        EXPECT_TRUE(output.contains(QStringLiteral("layout-check done"))) << output.toStdString();
        for (const QString& line : output.split(QLatin1Char('\n'))) {
            if (line.startsWith(QStringLiteral("layout-scenario\t")) &&
                !line.contains(QStringLiteral("\tok\t"))) {
                ADD_FAILURE() << "a scenario could not be checked: " << line.toStdString();
            }
            if (!line.startsWith(QStringLiteral("layout-finding\t"))) {
                continue;
            }
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.size() != 8) {
                ADD_FAILURE() << "unreadable finding: " << line.toStdString();
                continue;
            }
            findings.push_back({f.at(1), f.at(2), f.at(3), f.at(4), f.at(5), f.at(6), f.at(7)});
            report.push_back(findings.back().line());
        }
    }
    // Every finding, accepted or not, for a person to read.
    QFile all(QStringLiteral(TAVRIMEX_LAYOUT_REPORT));
    if (all.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        all.write(report.join(QLatin1Char('\n')).toUtf8() + '\n');
    }

    QStringList errors;
    std::vector<Accepted> accepted = readAccepted(QStringLiteral(TAVRIMEX_LAYOUT_ACCEPTED), &errors);
    for (const QString& e : errors) {
        ADD_FAILURE() << e.toStdString();
    }
    QStringList faults;
    for (const Finding& f : findings) {
        bool known = false;
        for (Accepted& a : accepted) {
            if (a.matches(f)) {
                ++a.matched;
                known = true;
            }
        }
        if (!known) {
            faults.push_back(f.line());
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.size() << " layout faults (rule, scenario, language, size, item, "
                                  << "rectangle, what):\n"
                                  << faults.join(QLatin1Char('\n')).toStdString();
    for (const Accepted& a : accepted) {
        EXPECT_GT(a.matched, 0) << "accepted line " << a.lineNumber << " (" << a.rule.toStdString() << " "
                                << a.scenario.toStdString() << " " << a.item.toStdString()
                                << ") matches no finding any more: remove it";
    }
}
