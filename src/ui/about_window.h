#pragma once

#include <QDialog>

class QLabel;

namespace kalvo {

/// The About window: the program's name, version title, maker, author and contact on
/// a fixed tool window. It has no controls; its close box closes it. Shown modally over the
/// main window without a nested event loop (the caller uses show()).
class AboutWindow : public QDialog {
    Q_OBJECT
  public:
    explicit AboutWindow(QWidget* parent = nullptr);

    QLabel* nameLabel() const { return m_name; }
    QLabel* versionLabel() const { return m_version; }
    QLabel* institutionLabel() const { return m_institution; }
    QLabel* authorLabel() const { return m_author; }
    QLabel* contactLabel() const { return m_contact; }
    /// Where the error log is written (a line below the design's).
    QLabel* errorLogLabel() const { return m_errorLog; }

    /// Moves the window to the centre of the screen that shows its parent (or the primary one).
    void centreOnScreen();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLabel* m_name = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_institution = nullptr;
    QLabel* m_author = nullptr;
    QLabel* m_contact = nullptr;
    QLabel* m_errorLog = nullptr;
};

}  // namespace kalvo
