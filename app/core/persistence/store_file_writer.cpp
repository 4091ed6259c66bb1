#include "core/persistence/store_file_writer.h"

#include "core/async/shared_result.h"
#include "core/persistence/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QSaveFile>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace tavrimex {

namespace {

constexpr QFileDevice::Permissions kFilePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions kFolderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Runs on the writer's thread: only reentrant Qt file classes, nothing of the store's.
// Returns the error, empty when the file holds the bytes.
QString writeWhole(const QString& folderPath, const QString& filePath, const QByteArray& bytes) {
    if (!QFileInfo(folderPath).isDir()) {
        // The folder was removed while the app ran: make it again rather than lose the write.
        QDir().mkpath(folderPath);
        QFile::setPermissions(folderPath, kFolderPermissions);
    }
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        return file.errorString();
    }
    // Set before the first byte, so the private key is never readable by others, not even
    // in the temporary file.
    file.setPermissions(kFilePermissions);
    // The bytes go to the temporary file on flush; a short write there (disk full, a file
    // size limit) is reported only by flush, and commit would still put the cut file in place.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) {
        return file.errorString();
    }
    return {};
}

} // namespace

// What the loop and the thread share, under the mutex. Outlives the writer while the thread
// finishes a write.
struct StoreFileWriter::Thread {
    struct Job {
        std::uint64_t id = 0;
        QByteArray bytes;
    };

    QString folderPath;
    QString filePath;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool writing = false;
    // Where answers go, on the loop's thread; null once the writer went.
    QObject* answers = nullptr;
    std::function<void(std::uint64_t, QString)> answer;
    std::thread thread;

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return answers == nullptr || !jobs.empty(); });
            if (jobs.empty()) {
                return; // the writer went and nothing is left to write
            }
            Job job = std::move(jobs.front());
            jobs.pop_front();
            writing = true;
            lock.unlock();
            const QString error = writeWhole(folderPath, filePath, job.bytes);
            lock.lock();
            writing = false;
            if (answers) {
                // Posted under the lock: the writer cannot delete the receiver meanwhile, and
                // deleting it drops an answer still posted.
                QMetaObject::invokeMethod(
                    answers, [answer = answer, id = job.id, error] { answer(id, error); },
                    Qt::QueuedConnection);
            }
        }
    }
};

// The loop's side: the receiver of the thread's answers and the writes awaiting them.
struct StoreFileWriter::Answers {
    QObject receiver;
    std::uint64_t nextId = 0;
    std::map<std::uint64_t, SharedResult<>> waiting;
};

StoreFileWriter::StoreFileWriter(QString folderPath, QString filePath)
    : m_thread(std::make_shared<Thread>()), m_answers(std::make_unique<Answers>()) {
    m_thread->folderPath = std::move(folderPath);
    m_thread->filePath = std::move(filePath);
    m_thread->answers = &m_answers->receiver;
    Answers* answers = m_answers.get();
    m_thread->answer = [answers, filePath = m_thread->filePath](std::uint64_t id, const QString& error) {
        const auto it = answers->waiting.find(id);
        if (it == answers->waiting.end()) {
            return;
        }
        SharedResult<> result = it->second;
        answers->waiting.erase(it);
        if (error.isEmpty()) {
            result.setValue();
        } else {
            result.setError(std::make_exception_ptr(SettingsStoreError(
                QStringLiteral("cannot write the settings store %1: %2").arg(filePath, error))));
        }
    };
    // The thread holds its own share of what it uses, so it may outlive the writer.
    m_thread->thread = std::thread([shared = m_thread] { shared->run(); });
}

StoreFileWriter::~StoreFileWriter() {
    bool idle = false;
    {
        std::lock_guard lock(m_thread->mutex);
        m_thread->answers = nullptr;
        idle = !m_thread->writing && m_thread->jobs.empty();
    }
    m_thread->wake.notify_all();
    if (idle) {
        m_thread->thread.join();
    } else {
        // Waiting here would hold the process's end for as long as the disk likes.
        m_thread->thread.detach();
    }
}

QCoro::Task<> StoreFileWriter::write(QByteArray bytes) {
    const std::uint64_t id = ++m_answers->nextId;
    SharedResult<> written;
    m_answers->waiting.emplace(id, written);
    {
        std::lock_guard lock(m_thread->mutex);
        m_thread->jobs.push_back({id, std::move(bytes)});
    }
    m_thread->wake.notify_one();
    co_await written;
}

} // namespace tavrimex
