#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <memory>

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "ui/main_window.h"

namespace kalvo::testing {

/// The one QApplication of a test program, made on first use (offscreen unless the
/// environment says otherwise) and deleted when all tests have run.
QApplication& uiApplication();

/// Lets queued events (resizes, layouts, deferred deletes) run.
inline void settle() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

/// A fresh main window, shown at 1280 x 800, with its own error log.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        uiApplication();
        window = std::make_unique<MainWindow>();
        window->resize(1280, 800);
        window->show();
        settle();
    }
    void TearDown() override {
        window.reset();
        settle();
    }

    LogCapture log;
    std::unique_ptr<MainWindow> window;
};

}  // namespace kalvo::testing
