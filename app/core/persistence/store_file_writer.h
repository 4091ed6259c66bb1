#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <memory>

namespace tavrimex {

// Writes the settings file on a thread of its own, so a slow disk (a sync that takes seconds)
// never holds the event loop: the exit sequence's limits and the close handler's save limit are
// timers, and a timer fires only while the loop runs. This is the one thread the app starts and,
// with app/i18n's once-only warnings, the one place its own code takes a lock.
//
// One write at a time, in the order asked. A write completes on the loop's thread once the file
// holds the bytes (QSaveFile: a temporary file, synced, renamed over the old one), or fails with
// SettingsStoreError. The writer going with a write still on the thread does not wait for it:
// the thread finishes that write by itself and ends (the file is then the old one or the new
// one, whole, even if the process ends meanwhile), and the write's caller is never resumed, as
// what it would resume into is gone.
class StoreFileWriter {
public:
    StoreFileWriter(QString folderPath, QString filePath);
    ~StoreFileWriter();
    StoreFileWriter(const StoreFileWriter&) = delete;
    StoreFileWriter& operator=(const StoreFileWriter&) = delete;

    QCoro::Task<> write(QByteArray bytes);

private:
    struct Thread;
    struct Answers;
    std::shared_ptr<Thread> m_thread;
    std::unique_ptr<Answers> m_answers;
};

} // namespace tavrimex
