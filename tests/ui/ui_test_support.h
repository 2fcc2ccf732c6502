#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "controls/tab_strip.h"
#include "support/test_support.h"
#include "synth/synth.h"
#include "ui/left_pages.h"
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
        // Each window starts from the default options, whatever an earlier test chose.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "kalvo", "kalvo").clear();
        window = std::make_unique<MainWindow>();
        window->resize(1280, 800);
        window->show();
        settle();
    }
    void TearDown() override {
        window.reset();
        settle();
    }

    /// Clicks `button` and closes the message box it shows; gives the box's text.
    QString clickAndCloseMessage(QAbstractButton* button) {
        QString text;
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                text = box->text();
                box->accept();
            }
        });
        closer.start(10);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        return text;
    }

    LogCapture log;
    std::unique_ptr<MainWindow> window;
};

/// The window on the demo folder (written into `demo`), its Utils page shown.
class UtilsPageTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        demoWritten = synth::writeDemoFolder(demo.path().string());
        ASSERT_TRUE(window->openFolder(QString::fromStdString(demo.path().string())));
        settle();
        ASSERT_EQ(window->browseState().traceCount(), static_cast<int>(demoWritten.size()));
        window->leftTabs()->setSelectedTab(4);
        settle();
    }
    UtilsPage& page() { return *window->utilsPage(); }
    void click(QAbstractButton* button) {
        ASSERT_TRUE(button->isEnabled() && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }

    TempDir demo;
    /// What writeDemoFolder gave: the files written.
    std::vector<std::string> demoWritten;
};

}  // namespace kalvo::testing
