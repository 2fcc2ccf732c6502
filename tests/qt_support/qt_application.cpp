#include "qt_application.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>

#include "support/test_support.h"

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
        // The window's remembered options (QSettings) live in a folder of this process alone,
        // so no test reads another's choices or the user's; the programs it runs inherit it.
        static const TempDir settings;
        setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);
        application = new QApplication(argc, argv);
    }
    return *application;
}

}  // namespace kalvo::testing
