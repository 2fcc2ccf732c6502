#pragma once

#include <QDialog>

class QTextBrowser;

namespace kalvo {

/// A window that shows a text to read (the README, the keys and mouse, the error log); it has
/// no controls but its close box and does not block the main window.
class TextWindow : public QDialog {
    Q_OBJECT
  public:
    TextWindow(const QString& title, QWidget* parent = nullptr);

    void setMarkdown(const QString& text);
    void setHtml(const QString& text);
    void setPlainText(const QString& text);
    /// The text shown, without its markup.
    QString plainText() const;
    QTextBrowser* browser() const { return m_browser; }

  private:
    QTextBrowser* m_browser = nullptr;
};

}  // namespace kalvo
