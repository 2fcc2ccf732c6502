/*
 * Gives the UI tests the shared QApplication by forwarding to testApplication.
 */
#include "ui_test_support.h"

#include "qt_support/qt_application.h"

namespace kalvo::testing {

QApplication& uiApplication() {
    return testApplication();
}

}  // namespace kalvo::testing
