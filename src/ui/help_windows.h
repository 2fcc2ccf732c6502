#pragma once

#include <QObject>
#include <QString>
#include <vector>

class QWidget;

namespace kalvo {

class TextWindow;

/// One line of Help > "Keys and Mouse": where, what is done, and what it does.
struct KeyOrMouseAction {
    const char* where;
    const char* how;
    const char* what;
};

/// Every shortcut and mouse action of the window, in the order Help > "Keys and Mouse" lists
/// them.
const std::vector<KeyOrMouseAction>& keysAndMouse();

/// The windows of the Help menu: "Help" (the README, built into the program), "Keys and Mouse"
/// and "Show Error Log". Each is made when first asked for and shown again after.
class HelpWindows : public QObject {
    Q_OBJECT
  public:
    explicit HelpWindows(QWidget& owner);

    void showHelp();
    void showKeysAndMouse();
    /// The error log as it is now (its last megabyte), or where it will be while it is empty.
    void showErrorLog();

    /// The windows, nullptr until first shown.
    TextWindow* helpWindow() const { return m_help; }
    TextWindow* keysWindow() const { return m_keys; }
    TextWindow* logWindow() const { return m_log; }

  private:
    TextWindow* show(TextWindow*& window, const QString& title);

    QWidget& m_owner;
    TextWindow* m_help = nullptr;
    TextWindow* m_keys = nullptr;
    TextWindow* m_log = nullptr;
};

/// The README's text as the program carries it.
QString readmeText();

}  // namespace kalvo
