// main() of the tests without widgets: a QCoreApplication for event loops and timers.
#include "TestFileSelect.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const char *file = nullptr;
    if (!orvtest::selectTestFile(argc, argv, file))
        return 1;
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
