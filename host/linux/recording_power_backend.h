#pragma once

#include "power_backend.h"

#include <QSet>
#include <QString>

namespace tavrimex::host {

// Stand-in for logind in tests: appends one line per call ("sleep", "setDisplayPower off", ...) to
// a file and answers success, or failure for the calls named in `failing`.
class RecordingPowerBackend : public PowerBackend {
public:
    // An empty path records to standard error.
    explicit RecordingPowerBackend(QString recordPath, QSet<QString> failing = {});

    void keepAwake(Done done) override;
    void cancelKeepAwake(Done done) override;
    void sleep(Done done) override;
    void lock(Done done) override;
    void restart(Done done) override;
    void shutdown(Done done) override;
    void logout(Done done) override;
    void setDisplayPower(bool on, Done done) override;

private:
    void record(const QString& call, const char* apiName, const Done& done);

    QString m_path;
    QSet<QString> m_failing;
};

} // namespace tavrimex::host
