/*
 * Gives tests a shared identity, a counter of holder changes, a capture of Qt's log output, and
 * settings files that can be planted or made unwritable. The log capture keeps its records and the
 * previous handler in globals, because a Qt message handler is a plain function without an object.
 * Two captures must therefore not be alive at once.
 */
#include "core_test_support.h"

#include "core/state_holder.h"

#include <QDir>
#include <QFile>

namespace tavrimex::test {

const StoredSecurityContext& sharedIdentity() {
    static const StoredSecurityContext identity = createSecurityIdentity(QStringLiteral("Tavrimex"));
    return identity;
}

ChangeCounter::ChangeCounter(QObject* holder) {
    // The lambda holds its own share of the counter, so a holder that outlives the ChangeCounter
    // still increments a valid number.
    auto count = m_count;
    QObject::connect(static_cast<StateHolder*>(holder), &StateHolder::changed, [count] { ++*count; });
}

namespace {
QList<LogCapture::Record> g_records;
QtMessageHandler g_previous = nullptr;

void capture(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The category pointer can be null, which is recorded as an empty string.
    g_records.push_back({QString::fromLatin1(context.category ? context.category : ""), type, message});
}
} // namespace

LogCapture::LogCapture() {
    g_records.clear();
    g_previous = qInstallMessageHandler(capture);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(g_previous);
}

const QList<LogCapture::Record>& LogCapture::records() const {
    return g_records;
}

bool LogCapture::contains(const QString& category, QtMsgType type, const QString& fragment) const {
    for (const Record& r : g_records) {
        if (r.category == category && r.type == type && r.message.contains(fragment)) {
            return true;
        }
    }
    return false;
}

void StoreTest::writeRawFile(const QByteArray& bytes) const {
    QDir().mkpath(folder());
    QFile file(filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray StoreTest::readRawFile() const {
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

void StoreTest::breakWrites() const {
    // The folder is moved, not deleted, so repairWrites() can bring the earlier settings back.
    ASSERT_TRUE(QDir().rename(folder(), folder() + QStringLiteral(".moved")));
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
}

void StoreTest::repairWrites() const {
    ASSERT_TRUE(QFile::remove(folder()));
    ASSERT_TRUE(QDir().rename(folder() + QStringLiteral(".moved"), folder()));
}

} // namespace tavrimex::test
