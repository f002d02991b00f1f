#include <QCoreApplication>

#include <gtest/gtest.h>

// Test suites run inside a Qt application so that timers, queued calls and futures work.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
