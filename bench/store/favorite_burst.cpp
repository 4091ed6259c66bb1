// Store writes when many paired peers report changed records at once (they come online after a
// network change): a store with 50 paired devices and 1,000 history entries, and 50 updates (a
// new address each) arriving all at once, 100 ms apart or 600 ms apart. Each burst goes through
// the favourites' update path and, as the reference in the same run, through one write per
// change (a whole record replaced, which is what every update cost before the updates were
// batched). Prints one JSON object: the file writes and bytes written of each.
//
// Usage: tavrimex_favorite_burst --folder DIR [--short]   (--short: the 600 ms burst is left out)
#include "core/favorites/favorites_notifier.h"
#include "core/favorites/favorites_store.h"
#include "core/persistence/persistence_service.h"
#include "core/persistence/settings_store.h"
#include "core/persistence/store_keys.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <vector>

using namespace tavrimex;
using namespace std::chrono_literals;

namespace {

constexpr int kPeers = 50;
constexpr int kHistory = 1000;

FavoriteDevice peerAt(int index, int round) {
    FavoriteDevice f;
    f.id = QStringLiteral("bench-%1").arg(index);
    f.fingerprint = QStringLiteral("%1").arg(index, 40, 16, QLatin1Char('0'));
    f.ip = QStringLiteral("10.%1.0.%2").arg(round).arg(index + 1);
    f.port = 41285;
    f.alias = QStringLiteral("Desk-%1").arg(index + 1, 3, 10, QLatin1Char('0'));
    f.deviceType = DeviceType::windows;
    return f;
}

// A history entry's size as the app stores it (about 360 bytes of JSON text each).
QStringList historyTexts() {
    QStringList texts;
    for (int i = 0; i < kHistory; ++i) {
        texts.push_back(
            QStringLiteral(R"({"id":"%1","action":"wake","direction":"outgoing","result":"performed",)"
                           R"("timestamp":"2026-12-18T02:00:00.000Z","fingerprint":"%2",)"
                           R"("alias":"Desk-001","deviceType":"windows","ip":"10.0.0.1","seconds":null,)"
                           R"("statusCode":200,"reason":null,"padding":"%3"})")
                .arg(i, 32, 16, QLatin1Char('0'))
                .arg(i, 64, 16, QLatin1Char('0'))
                .arg(QString(100, QLatin1Char('x'))));
    }
    return texts;
}

struct Figures {
    int writes = 0;
    qint64 bytes = 0;
    qint64 ms = 0;
};

QCoro::Task<Figures> burst(const QString& folder, bool batched, std::chrono::milliseconds spacing) {
    QDir(folder).removeRecursively();
    auto store = std::make_shared<SettingsStore>(folder);
    // Named tasks and values: GCC 12 mishandles temporaries inside a co_await expression.
    const QString historyKey = QString::fromLatin1(store_keys::kHistory);
    const QStringList history = historyTexts();
    QCoro::Task<> seeded = store->setStringList(historyKey, history);
    co_await seeded;
    FavoritesNotifier favorites{PersistenceService(store, false)};
    for (int i = 0; i < kPeers; ++i) {
        AddFavoriteAction add{peerAt(i, 0)};
        QCoro::Task<> added = favorites.dispatch(std::move(add));
        co_await added;
    }
    const int before = store->fileWriteCount();
    QElapsedTimer clock;
    clock.start();
    std::vector<QCoro::Task<>> changes;
    for (int i = 0; i < kPeers; ++i) {
        const FavoriteDevice next = peerAt(i, 1);
        if (batched) {
            changes.push_back(favorites.dispatch(UpdateFavoriteAction{next.fingerprint, next.alias, next.ip,
                                                                      next.port, true, std::nullopt, 1022}));
        } else {
            changes.push_back(favorites.dispatch(AddFavoriteAction{next}));
        }
        if (spacing.count() > 0) {
            QCoro::Task<> pause = QCoro::sleepFor(spacing);
            co_await pause;
        }
    }
    for (auto& change : changes) {
        co_await change;
    }
    Figures figures;
    figures.ms = clock.elapsed();
    figures.writes = store->fileWriteCount() - before;
    figures.bytes = qint64(figures.writes) * QFileInfo(store->filePath()).size();
    co_return figures;
}

QCoro::Task<> run(QString folder, bool shortForm) {
    nlohmann::ordered_json out;
    out["file_kb"] = 0;
    std::vector<std::pair<const char*, std::chrono::milliseconds>> bursts = {{"at_once", 0ms},
                                                                             {"100ms_apart", 100ms}};
    if (!shortForm) {
        bursts.push_back({"600ms_apart", 600ms});
    }
    for (const auto& [name, spacing] : bursts) {
        QCoro::Task<Figures> batchedRun = burst(folder, true, spacing);
        const Figures batched = co_await batchedRun;
        QCoro::Task<Figures> oneByOneRun = burst(folder, false, spacing);
        const Figures oneByOne = co_await oneByOneRun;
        out[name] = {{"batched_writes", batched.writes},
                     {"batched_kb", batched.bytes / 1024},
                     {"batched_ms", batched.ms},
                     {"one_by_one_writes", oneByOne.writes},
                     {"one_by_one_kb", oneByOne.bytes / 1024}};
        out["file_kb"] =
            QFileInfo(QDir(folder).filePath(QString::fromLatin1(SettingsStore::kFileName))).size() / 1024;
    }
    std::printf("%s\n", out.dump().c_str());
    QDir(folder).removeRecursively();
    QCoreApplication::exit(0);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--folder"));
    if (at < 0 || at + 1 >= args.size()) {
        std::fprintf(stderr, "usage: tavrimex_favorite_burst --folder DIR [--short]\n");
        return 2;
    }
    QTimer::singleShot(0, [folder = args[at + 1], shortForm = args.contains(QStringLiteral("--short"))] {
        run(folder, shortForm);
    });
    return app.exec();
}
