#include <QCoreApplication>

#include <gtest/gtest.h>

// Every test binary runs with a Qt application object, so sockets, timers and
// coroutines have an event loop to run on.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrimex"));
    QCoreApplication::setApplicationName(QStringLiteral("tavrimex-tests"));
    return RUN_ALL_TESTS();
}
