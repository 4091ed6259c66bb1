// Reading the stored paired devices: 100 stored texts, each parsed and mapped the way the
// favourites loader does it, against parsing the same texts with nlohmann alone (the floor).
#include "core/identity/pem.h"
#include "core/records/device.h"
#include "core/records/json_mapping.h"

#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

using namespace tavrimex;

// Derives each record from i alone, so every run works on the same texts.
QStringList storedFavorites(int count) {
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        FavoriteDevice favorite;
        favorite.id = QStringLiteral("%1").arg(i, 32, 16, QLatin1Char('0'));
        // Padding with A mixes upper and lower case: i = 1 gives 7919, hex 1eef, after 36 letters
        // A.
        favorite.fingerprint = QStringLiteral("%1").arg(i * 7919, 40, 16, QLatin1Char('A'));
        // The last part stays within 1 to 250: i = 251 gives 127.0.1.2.
        favorite.ip = QStringLiteral("127.0.%1.%2").arg(i / 250).arg(i % 250 + 1);
        favorite.port = 41285;
        favorite.alias = QStringLiteral("Gerät %1 – Büro").arg(i);
        // Every third record from 0 on, 34 of 100, carries an edited alias, so texts with and
        // without it are both read.
        if (i % 3 == 0) {
            favorite.editedAlias = QStringLiteral("Desk %1").arg(i);
        }
        favorite.deviceType = DeviceType::windows;
        favorite.deviceModel = QStringLiteral("Windows");
        // The last pair is decimal, and i % 100 keeps it from growing to three digits.
        favorite.macAddresses =
            QStringList{QStringLiteral("02:00:5e:10:00:%1").arg(i % 100, 2, 10, QLatin1Char('0'))};
        favorite.pairId = QStringLiteral("%1").arg(i + 1000, 32, 16, QLatin1Char('f'));
        texts.push_back(QString::fromUtf8(json::dump(toJson(favorite))));
    }
    return texts;
}

void BM_FavoriteListDecode100(benchmark::State& state) {
    const QStringList texts = storedFavorites(100);
    for (auto _ : state) {
        // The list is made anew each round, so its allocation counts in the time.
        QList<FavoriteDevice> list;
        list.reserve(texts.size());
        for (const QString& text : texts) {
            FavoriteDevice favorite = favoriteDeviceFromJson(json::parse(text.toUtf8()));
            favorite.fingerprint = normalizeFingerprint(favorite.fingerprint);
            list.push_back(std::move(favorite));
        }
        benchmark::DoNotOptimize(list);
    }
    // One item is one device: 10 rounds over 100 texts count as 1000. The cast makes the product
    // 64 bits wide.
    state.SetItemsProcessed(std::int64_t(state.iterations()) * texts.size());
}
BENCHMARK(BM_FavoriteListDecode100);

// Reference: the JSON parse alone, without the record mapping.
void BM_FavoriteListParseOnly100(benchmark::State& state) {
    const QStringList texts = storedFavorites(100);
    for (auto _ : state) {
        for (const QString& text : texts) {
            // The conversion out of QString is timed here too, as it is in the decode run.
            benchmark::DoNotOptimize(Json::parse(text.toStdString()));
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * texts.size());
}
BENCHMARK(BM_FavoriteListParseOnly100);

void BM_FavoriteListEncode100(benchmark::State& state) {
    const QStringList texts = storedFavorites(100);
    QList<FavoriteDevice> list;
    for (const QString& text : texts) {
        // Decoded before timing, so the loop measures only the way out: mapping to JSON, dumping,
        // and conversion to QString.
        list.push_back(favoriteDeviceFromJson(json::parse(text.toUtf8())));
    }
    for (auto _ : state) {
        QStringList out;
        out.reserve(list.size());
        for (const FavoriteDevice& favorite : list) {
            out.push_back(QString::fromUtf8(json::dump(toJson(favorite))));
        }
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * list.size());
}
BENCHMARK(BM_FavoriteListEncode100);

} // namespace
