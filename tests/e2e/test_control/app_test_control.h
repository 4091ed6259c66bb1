#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace tavrimex {

// The test control's input: reads command lines from standard input and hands each to the
// handler as command and argument (the rest of the line). Part of the test build of the app
// only (see test_control/test_control_commands.h); created there when TAVRIMEX_TEST_CONTROL=1
// is set, so even that build started by hand never reads its input.
class AppTestControl final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QString& command, const QString& argument)>;
    explicit AppTestControl(Handler handler, QObject* parent = nullptr);
    ~AppTestControl() override;

    static bool enabledByEnvironment();

private:
    void onReadable();

    Handler m_handler;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_pending;
};

} // namespace tavrimex
