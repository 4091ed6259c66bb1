// The generated message catalogue: a text with two parameters, looked up through its groups and
// formatted, in English (built in) and German (its unit loaded once before timing).
#include "i18n/translation_factory.h"
#include "translations.h"

#include <QCoroTask>

#include <benchmark/benchmark.h>

namespace {

using namespace tavrimex;

void lookUp(benchmark::State& state, const Translations& texts) {
    const QString device = QStringLiteral("Laptop");
    const QString error = QStringLiteral("timed out");
    for (auto _ : state) {
        benchmark::DoNotOptimize(texts.notifications().failed().wake(device, error));
    }
}

void BM_CatalogueTextWithParametersEn(benchmark::State& state) {
    LanguageUnits units;
    const auto texts = buildTranslations(AppLocale::en, units);
    lookUp(state, *texts);
}
BENCHMARK(BM_CatalogueTextWithParametersEn);

void BM_CatalogueTextWithParametersDe(benchmark::State& state) {
    LanguageUnits units;
    const auto texts = QCoro::waitFor(loadTranslations(AppLocale::de, units));
    lookUp(state, *texts);
}
BENCHMARK(BM_CatalogueTextWithParametersDe);

void BM_CatalogueConstantText(benchmark::State& state) {
    LanguageUnits units;
    const auto texts = buildTranslations(AppLocale::en, units);
    for (auto _ : state) {
        benchmark::DoNotOptimize(texts->powerTab().actions().wake());
    }
}
BENCHMARK(BM_CatalogueConstantText);

} // namespace
