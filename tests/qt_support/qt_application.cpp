#include "qt_application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>

namespace kalvo::testing {

namespace {

QApplication* application = nullptr;

class QtEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { testApplication(); }
    void TearDown() override {
        delete application;
        application = nullptr;
    }
};

[[maybe_unused]] const ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace

QApplication& testApplication() {
    static int argc = 1;
    static char name[] = "kalvo_gui_tests";
    static char* argv[] = {name, nullptr};
    if (!application) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        application = new QApplication(argc, argv);
    }
    return *application;
}

}  // namespace kalvo::testing
