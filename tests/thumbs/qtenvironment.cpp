// Painting text and widgets needs an application object; gtest_main owns main(), so the object
// is made by a global test environment before the first test runs.
#include "swf/movie.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!QApplication::instance()) {
            static int argc = 1;
            static char name[] = "thumbs_ui_tests";
            static char* argv[] = {name, nullptr};
            m_app = new QApplication(argc, argv);
            swf::setDeviceFontProvider(std::make_shared<swf::SystemDeviceFonts>());
        }
    }
    void TearDown() override
    {
        delete m_app;
        m_app = nullptr;
    }

private:
    QApplication* m_app = nullptr;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
