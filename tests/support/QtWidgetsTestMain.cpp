#include <QApplication>

#include <gtest/gtest.h>

// For suites that show widgets: link this object library and its main replaces the plain one.
int main(int argc, char* argv[])
{
    // ctest sets this per test; listing the tests at build time runs without it, and maybe
    // without a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
