// Widget tests need one QApplication for the whole run; they draw off screen even when test
// discovery runs them without the test environment.
#include "swf/movie.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    swf::setDeviceFontProvider(std::make_shared<swf::SystemDeviceFonts>());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
