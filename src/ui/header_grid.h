#pragma once

#include <QColor>
#include <QObject>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "sac/sac_header.h"

class QLineEdit;

namespace kalvo {

class CaptionPanel;
class Frame3D;
class ScrollViewport;

/// The header grid of the "Header" page: 133 rows, one per header field in file order, each a
/// label fieldLabel(i) with the field's name and an editable cell cellEditor(i) with its value,
/// inside the header viewport. The grid shows a header when showHeader is called; editing a
/// cell changes nothing until the header is saved.
class HeaderGrid : public QObject {
    Q_OBJECT
  public:
    /// `panel` is the Header page, whose caption showHeader replaces.
    HeaderGrid(ScrollViewport& headerViewport, CaptionPanel& panel, QObject* parent = nullptr);

    /// Creates the 133 labels and cells below each other and sets the labels' captions.
    void buildRows();
    /// Shows `header`: the cell texts, "NO VALUE" in the undefined-value colour, and the
    /// panel caption kstnm + kcmpnm.
    void showHeader(const SacHeader& header);

    int rowCount() const;
    Frame3D* fieldLabel(int i) const;
    QLineEdit* cellEditor(int i) const;

    /// The cells' texts as 8-bit text (characters beyond Latin-1 become "?"), for the save.
    std::array<std::string, kSacFieldCount> cellTexts() const;
    /// The cells' texts as the last showHeader left them (nothing before the first): a cell
    /// whose text is still that was not edited.
    const std::optional<std::array<std::string, kSacFieldCount>>& shownTexts() const {
        return m_shown;
    }
    /// Sets cell `i` to an 8-bit text in the normal text colour.
    void setCellText(int i, const std::string& text);
    /// Which cells the user typed into since the grid was filled (or last saved).
    std::array<bool, kSacFieldCount> editedCells() const;
    /// After a save: every cell counts as unedited again, its text as shown.
    void markSaved();
    /// Marks the cells a save refused (their background) until they are edited or refilled.
    void markRefused(const std::vector<int>& cells);
    /// Whether cell `i` is marked as refused.
    bool isMarkedRefused(int i) const;

    /// Text colour of the cells that show "NO VALUE".
    static QColor undefinedColor();
    /// Text colour of every other cell.
    QColor normalColor() const;
    /// Whether cell `i` is shown in the undefined-value colour.
    bool isShownUndefined(int i) const;

  private:
    void setCellColour(int i, bool undefined);
    void setRefusedMark(int i, bool refused);
    // Typing into a cell that shows "NO VALUE" replaces that text instead of adding to it.
    void replaceNoValue(int i, const QString& text);

    ScrollViewport& m_viewport;
    CaptionPanel& m_panel;
    std::vector<Frame3D*> m_labels;
    std::vector<QLineEdit*> m_cells;
    std::optional<std::array<std::string, kSacFieldCount>> m_shown;
    std::vector<bool> m_refused;
};

}  // namespace kalvo
