#pragma once

#include <QCoroTask>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

class QQuickWindow;

namespace tavrimex {

class ProviderContainer;
class UiContext;

// The test build's layout check: `--ui-layout-check [--ui-language=TAG[,TAG...]]
// [--ui-sizes=820x680,...] [--ui-rules=text] [--ui-scenarios=a,b]` builds every screenshot
// scenario in turn in one process, checks the window at each size and prints one
// `layout-finding` line per fault (rule, scenario, language, size, item, rectangle, what),
// then a closing `layout-check done` line. Several languages run one after the other in the
// one process, every scenario in each, so the app starts once for all of them.
struct LayoutCheckRequest {
    // None: the fixture's language (English).
    QStringList languages;
    QList<QSize> sizes;
    // Only the rules worth running in every language (broken words, cut texts).
    bool textOnly = false;
    // None: every scenario whose layout differs.
    QStringList scenarios;
};

std::optional<LayoutCheckRequest> layoutCheckFromArguments(const QStringList& arguments);

// Gives the number of scenarios that could not be built or sized (-1 when the window went).
QCoro::Task<int> runLayoutCheck(LayoutCheckRequest request, ProviderContainer& container, UiContext& context,
                                QQuickWindow& window);

} // namespace tavrimex
