#include "power_backend.h"

#include "logind_power_backend.h"
#include "recording_power_backend.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace tavrimex::host {

std::unique_ptr<PowerBackend> createPowerBackend() {
    const QString kind = qEnvironmentVariable(kPowerBackendVariable);
    // Any value but "logind" selects the recording backend, so a mistyped test setting can never
    // reach the real power manager.
    if (!kind.isEmpty() && kind != QLatin1String("logind")) {
        if (kind != QLatin1String("recording")) {
            std::fprintf(stderr, "tavrimex: unknown %s \"%s\", recording power calls instead\n",
                         kPowerBackendVariable, qPrintable(kind));
        }
        const QStringList failing =
            qEnvironmentVariable(kPowerFailVariable).split(QLatin1Char(','), Qt::SkipEmptyParts);
        return std::make_unique<RecordingPowerBackend>(qEnvironmentVariable(kPowerRecordVariable),
                                                       QSet<QString>(failing.begin(), failing.end()));
    }
    return std::make_unique<LogindPowerBackend>();
}

} // namespace tavrimex::host
