// The screen benchmarks' reference windows, in the same renderer and style as the app: `bare`
// (a Material window with one button) or `list` (a ListView of plain rows, see
// qml/BareList.qml). Prints "First frame shown" when its first frame is swapped and, like the
// app's test control, answers "frames start" and "frames stop" on standard input (stop prints
// "RUNNER frames ok <json>" with the time between each two frames) and "where" (the list's
// rectangle on the screen, for the input from outside).
//
// Usage: tavrimex_qml_runner bare|list [--rows N] [--row-height PX] [--row-spacing PX]
#include "frame_recorder.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSocketNotifier>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <unistd.h>

using tavrimex::test_control::FrameRecorder;
using tavrimex::test_control::FrameTimes;

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const QStringList args = app.arguments();
    const QString kind = args.value(1);
    if (kind != QLatin1String("bare") && kind != QLatin1String("list")) {
        std::fprintf(
            stderr, "usage: tavrimex_qml_runner bare|list [--rows N] [--row-height PX] [--row-spacing PX]\n");
        return 2;
    }
    QVariantMap properties;
    for (qsizetype i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--rows")) {
            properties.insert(QStringLiteral("rows"), args[i + 1].toInt());
        } else if (args[i] == QLatin1String("--row-height")) {
            properties.insert(QStringLiteral("rowHeight"), args[i + 1].toDouble());
        } else if (args[i] == QLatin1String("--row-spacing")) {
            properties.insert(QStringLiteral("rowSpacing"), args[i + 1].toDouble());
        } else {
            std::fprintf(stderr, "unknown option %s\n", qPrintable(args[i]));
            return 2;
        }
    }

    QQmlApplicationEngine engine;
    engine.setInitialProperties(properties);
    engine.load(kind == QLatin1String("bare") ? QStringLiteral("qrc:/bench/BareWindow.qml")
                                              : QStringLiteral("qrc:/bench/BareList.qml"));
    auto* window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects()[0]);
    if (!window) {
        std::fprintf(stderr, "the window could not be built\n");
        return 1;
    }
    // Queued to this thread as the app's own first-frame line is, so both are stamped alike.
    bool shown = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&shown] {
        if (!shown) {
            shown = true;
            std::printf("First frame shown\n");
            std::fflush(stdout);
        }
    });
    auto* recorder = new FrameRecorder(*window);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, n);
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end).trimmed();
            pending.remove(0, end + 1);
            if (line == "frames start") {
                recorder->start();
                std::printf("RUNNER frames ok {}\n");
            } else if (line == "frames stop") {
                const FrameTimes times = recorder->stop();
                nlohmann::json intervals = nlohmann::json::array();
                for (const double ms : times.intervalsMs) {
                    intervals.push_back(std::round(ms * 100.0) / 100.0);
                }
                const nlohmann::json answer{{"intervalsMs", intervals}, {"renderThread", times.renderThread}};
                std::printf("RUNNER frames ok %s\n", answer.dump().c_str());
            } else if (line == "where") {
                // The list's rectangle on the screen (the window's content for the bare window).
                QQuickItem* item = window->contentItem()->findChild<QQuickItem*>(QStringLiteral("bareList"));
                if (!item) {
                    item = window->contentItem();
                }
                const QPointF corner = item->mapToGlobal(QPointF(0, 0));
                const nlohmann::json answer{{"screenX", corner.x()},
                                            {"screenY", corner.y()},
                                            {"width", item->width()},
                                            {"height", item->height()}};
                std::printf("RUNNER where ok %s\n", answer.dump().c_str());
            } else if (line == "quit") {
                QCoreApplication::quit();
            } else {
                std::printf("RUNNER %s error unknown command\n", line.constData());
            }
            std::fflush(stdout);
        }
    });
    return app.exec();
}
