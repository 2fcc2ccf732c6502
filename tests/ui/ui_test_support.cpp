#include "ui_test_support.h"

#include <cstdlib>

namespace kalvo::testing {

namespace {

QApplication* application = nullptr;

// Deletes the application after the last test: Qt frees its font database only then, and a
// leak checker would report what it still holds.
class UiEnvironment : public ::testing::Environment {
  public:
    void TearDown() override {
        delete application;
        application = nullptr;
    }
};

[[maybe_unused]] const ::testing::Environment* const registered =
    ::testing::AddGlobalTestEnvironment(new UiEnvironment);

}  // namespace

QApplication& uiApplication() {
    static int argc = 1;
    static char name[] = "kalvo_ui_tests";
    static char* argv[] = {name, nullptr};
    if (!application) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        application = new QApplication(argc, argv);
    }
    return *application;
}

}  // namespace kalvo::testing
