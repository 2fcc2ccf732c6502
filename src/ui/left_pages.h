#pragma once

#include <array>

#include "controls/caption_panel.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kalvo {

class DriveList;
class Frame3D;
class FolderList;
class ScrollViewport;

/// Tab page 1, "Browse and Detect Known Files": the drive list, the folder list and "Remove Gaps".
class BrowsePage : public CaptionPanel {
    Q_OBJECT
  public:
    explicit BrowsePage(QWidget* parent = nullptr);
    DriveList* driveBox() const { return m_driveBox; }
    FolderList* folderList() const { return m_folderList; }
    QCheckBox* removeGapsBox() const { return m_removeGapsBox; }
    /// The path field beside "Remove Gaps": Enter opens the folder typed.
    QLineEdit* pathField() const { return m_pathField; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    /// The path field fills the row of "Remove Gaps" to its right.
    void placePathField();

    QLineEdit* m_pathField = nullptr;
    DriveList* m_driveBox = nullptr;
    FolderList* m_folderList = nullptr;
    QCheckBox* m_removeGapsBox = nullptr;
};

/// Tab page 2, "Detected Files": the files viewport with the detected-file rows.
class FilesPage : public CaptionPanel {
    Q_OBJECT
  public:
    /// `top` is where the viewport starts, the drive list's top on the Browse page.
    FilesPage(int top, QWidget* parent = nullptr);
    ScrollViewport* filesViewport() const { return m_filesViewport; }

  private:
    ScrollViewport* m_filesViewport = nullptr;
};

/// Tab page 3, "Header Information": the header viewport with the header grid and "Save Header".
class HeaderPage : public CaptionPanel {
    Q_OBJECT
  public:
    /// `driveBoxTop` and `driveBoxHeight` are the drive list's top and height on the Browse page:
    /// the layout puts "Save Header" that far below the viewport's height, so the viewport starts
    /// just above the drive list's bottom, under a small column header.
    HeaderPage(int driveBoxTop, int driveBoxHeight, QWidget* parent = nullptr);
    ScrollViewport* headerViewport() const { return m_headerViewport; }
    QPushButton* saveHeaderButton() const { return m_saveHeaderButton; }

  private:
    ScrollViewport* m_headerViewport = nullptr;
    QPushButton* m_saveHeaderButton = nullptr;
};

/// Tab page 4, "Utilities": the frames of the three file tools. The controls are laid out as
/// designed; the tools connect them.
class UtilsPage : public CaptionPanel {
    Q_OBJECT
  public:
    explicit UtilsPage(QWidget* parent = nullptr);

    /// 0 "Convert", 1 "Cut and Save", 2 "Merge Overlapping Traces".
    Frame3D* toolFrame(int i) const;

    // "Convert"
    QRadioButton* convertChoice(int i) const;  ///< 0 "PC to Unix", 1 "One Column Text"
    QCheckBox* convertOptionBox(int i) const;  ///< 0 "Overwrite", 1 "Header Info", 2 "Apply to All"
    QPushButton* convertButton() const { return m_convertButton; }
    /// "Write processed samples" of "Convert" and of "Cut and Save".
    QCheckBox* convertProcessedBox() const { return m_convertProcessedBox; }
    QCheckBox* cutProcessedBox() const { return m_cutProcessedBox; }

    // "Cut and Save"
    QLabel* refTimeLabel(int i) const;     ///< 0 the caption, 1 the reference time
    QLineEdit* selectionBox(int i) const;  ///< 0 start, 1 end, 2 length of the range (seconds)
    QLabel* selectionLabel(int i) const;
    QCheckBox* cutApplyAllBox() const { return m_cutApplyAllBox; }
    QCheckBox* cutOverwriteBox() const { return m_cutOverwriteBox; }
    QCheckBox* viewCutDataBox() const { return m_viewCutDataBox; }
    QPushButton* cutButton() const { return m_cutButton; }

    // "Merge Overlapping Traces"
    QPushButton* mergeButton() const { return m_mergeButton; }
    /// "Join all pieces": each run of pieces becomes one file instead of each pair.
    QCheckBox* joinAllBox() const { return m_joinAllBox; }

  private:
    std::array<Frame3D*, 3> m_toolFrames{};
    std::array<QRadioButton*, 2> m_convertChoices{};
    std::array<QCheckBox*, 3> m_convertOptionBoxes{};
    QPushButton* m_convertButton = nullptr;
    QCheckBox* m_convertProcessedBox = nullptr;
    QCheckBox* m_cutProcessedBox = nullptr;
    std::array<QLabel*, 2> m_refTimeLabels{};
    std::array<QLineEdit*, 3> m_selectionBoxes{};
    std::array<QLabel*, 3> m_selectionLabels{};
    QCheckBox* m_cutApplyAllBox = nullptr;
    QCheckBox* m_cutOverwriteBox = nullptr;
    QCheckBox* m_viewCutDataBox = nullptr;
    QPushButton* m_cutButton = nullptr;
    QPushButton* m_mergeButton = nullptr;
    QCheckBox* m_joinAllBox = nullptr;
};

}  // namespace kalvo
