#include <QApplication>

#include <gtest/gtest.h>

// Pixels are only right on a real display with OpenGL (Material draws its elevated backgrounds
// through shader effects the software renderer skips), so this suite never falls back to the
// offscreen platform: ctest runs it under xvfb-run.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "ui_pixel_tests need an X display (run them under xvfb-run)\n");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
