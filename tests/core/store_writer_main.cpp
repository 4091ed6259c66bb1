// Writes to a settings store without end, for the crash test: each round makes a burst of
// writes without waiting, then waits for the last and reports it on stdout.
#include "core/persistence/settings_store.h"

#include <QCoreApplication>
#include <QCoroTask>

#include <cstdio>
#include <vector>

namespace {

QCoro::Task<> writeForever(tavrimex::SettingsStore& store) {
    int next = 0;
    for (;;) {
        std::vector<QCoro::Task<>> writes;
        for (int burst = 0; burst < 10; ++burst, ++next) {
            // "k<i>" before "counter": a file holding counter = i holds every k up to i.
            writes.push_back(store.setInt(QStringLiteral("k%1").arg(next), next));
            writes.push_back(store.setInt(QStringLiteral("counter"), next));
        }
        for (auto& write : writes) {
            co_await write;
        }
        std::printf("acked %d\n", next - 1);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        return 2;
    }
    tavrimex::SettingsStore store(QString::fromLocal8Bit(argv[1]));
    auto task = writeForever(store);
    return app.exec();
}
