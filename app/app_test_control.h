#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace tavrimex {

// Lets the process tests drive the running app the way a user or the system would, by
// lines on standard input: "tray-menu <key>", "tray-click", "close-window",
// "system-event <name>". Only created when TAVRIMEX_TEST_CONTROL=1 is set in the
// environment, so an ordinary start never reads its input.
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
