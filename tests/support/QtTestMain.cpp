// GoogleTest entry point that runs every test inside a Qt application object,
// so tests may use signals, timers and event loops.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef VELTA_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
