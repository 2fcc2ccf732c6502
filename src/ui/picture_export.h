#pragma once

#include <QDialog>
#include <QSize>

#include <string>

#include "browse/browse_state.h"
#include "tools/trace_picture.h"

class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace kalvo {

/// The picture of the traces as the window shows them: the checked rows in list order, each
/// with its channel code, its samples as drawn, its gain, its own window where it is zoomed
/// (else the whole common axis), its markers, on the chosen time axis; the rows that show
/// processed samples carry `processingNote` ("BP 1-10 Hz, 4, zero-phase").
PictureContent pictureOfTraces(const BrowseState& session, const std::string& processingNote = {});

/// File > "Export Picture...": the file (PNG, SVG or PDF by its name) and the size, the
/// window's or one typed in.
class PictureExportDialog : public QDialog {
    Q_OBJECT
  public:
    PictureExportDialog(QSize windowSize, QWidget* parent = nullptr);

    QString path() const;
    QSize size() const;
    QLineEdit* pathField() const { return m_path; }
    QRadioButton* windowSizeChoice() const { return m_windowSize; }
    QSpinBox* widthField() const { return m_width; }
    QSpinBox* heightField() const { return m_height; }

  private:
    QSize m_windowPixels;
    QLineEdit* m_path;
    QRadioButton* m_windowSize;
    QRadioButton* m_typedSize;
    QSpinBox* m_width;
    QSpinBox* m_height;
};

/// Writes the picture of the traces to `path` at `size`; gives the message for the status bar
/// and throws std::exception with the reason when nothing was written.
std::string exportPicture(const BrowseState& session, const std::string& path, QSize size,
                          const std::string& processingNote = {});

}  // namespace kalvo
