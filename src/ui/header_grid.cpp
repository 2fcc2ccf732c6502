/*
 * Builds a grid of label and edit-cell pairs, one per entry of sacFields(), and tracks what
 * happens to each cell. buildRows has to run before showHeader, which fills just the rows that
 * exist. showHeader records the displayed texts in m_shown, the baseline that replaceNoValue
 * checks and shownTexts hands out; markSaved moves it to the current texts. A cell's state is
 * spread over the QLineEdit's modified flag, its palette colours and m_refused.
 */
#include "ui/header_grid.h"

#include <QLineEdit>

#include "controls/caption_panel.h"
#include "controls/frame_3d.h"
#include "controls/scroll_viewport.h"
#include "tools/header_grid_model.h"
#include "ui/twips_layout.h"

namespace kalvo {

namespace {

const QColor kLabelBack(216, 228, 219);
const QColor kUndefinedText(252, 188, 154);
// Background of a cell whose text a save refused.
const QColor kRefusedBack(255, 205, 205);

// Each byte becomes the character with the same code, which toLatin1 in cellTexts turns back into
// that byte.
QString fromBytes(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

HeaderGrid::HeaderGrid(ScrollViewport& headerViewport, CaptionPanel& panel, QObject* parent)
    : QObject(parent), m_viewport(headerViewport), m_panel(panel) {}

void HeaderGrid::buildRows() {
    // A second call does nothing, so widgets and connections are not doubled.
    if (!m_labels.empty())
        return;
    QWidget* area = m_viewport.container();
    const auto& fields = sacFields();
    // In the units passed to tw, a label is 315 high and a cell 295, so an offset of 10 leaves 10
    // free above and below the cell.
    const int cellOffset = tw(10);
    int top = tw(30);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        auto* label = new Frame3D(area);
        label->setObjectName(QStringLiteral("fieldLabel_%1").arg(i));
        label->setCaptionPlacement(Frame3D::CaptionPlacement::Inside);
        label->setBackColor(kLabelBack);
        label->setGeometry(0, top, tw(1500), tw(315));
        label->setCaption(QString::fromLatin1(fields[i].label.data(),
                                              static_cast<qsizetype>(fields[i].label.size())));
        label->show();

        auto* cell = new QLineEdit(area);
        cell->setObjectName(QStringLiteral("cellEditor_%1").arg(i));
        cell->setFrame(false);
        cell->setGeometry(tw(1500), top + cellOffset, tw(5000), tw(295));
        cell->show();

        const int row = static_cast<int>(i);
        // textEdited fires for user edits but not for setText, so filling the grid does not come
        // through here and replaceNoValue can call setText without re-entering itself.
        connect(cell, &QLineEdit::textEdited, this,
                [this, row](const QString& text) { replaceNoValue(row, text); });

        // The three vectors grow together, so one row index is valid in all of them.
        m_labels.push_back(label);
        m_cells.push_back(cell);
        m_refused.push_back(false);
        // Each label sits directly below the previous one.
        top = label->geometry().top() + label->geometry().height();
    }
}

void HeaderGrid::showHeader(const SacHeader& header) {
    const HeaderGridContents contents = headerGridContents(header);
    for (int i = 0; i < rowCount(); ++i) {
        const HeaderGridCell& cell = contents.cells[static_cast<std::size_t>(i)];
        // setText also clears the modified flag, which makes a refilled cell count as unedited.
        m_cells[static_cast<std::size_t>(i)]->setText(fromBytes(cell.text));
        // Shows the beginning of a text too long for the cell instead of its end.
        m_cells[static_cast<std::size_t>(i)]->setCursorPosition(0);
        setCellColour(i, cell.undefined);
        setRefusedMark(i, false);
    }
    m_panel.setCaption(fromBytes(contents.caption));
    // Read back from the widgets: what a cell holds once shown is what "unedited" means.
    m_shown = cellTexts();
}

int HeaderGrid::rowCount() const {
    return static_cast<int>(m_cells.size());
}

Frame3D* HeaderGrid::fieldLabel(int i) const {
    return i >= 0 && i < rowCount() ? m_labels[static_cast<std::size_t>(i)] : nullptr;
}

QLineEdit* HeaderGrid::cellEditor(int i) const {
    return i >= 0 && i < rowCount() ? m_cells[static_cast<std::size_t>(i)] : nullptr;
}

std::array<std::string, kSacFieldCount> HeaderGrid::cellTexts() const {
    std::array<std::string, kSacFieldCount> texts;
    for (int i = 0; i < rowCount() && i < static_cast<int>(texts.size()); ++i)
        texts[static_cast<std::size_t>(i)] =
            m_cells[static_cast<std::size_t>(i)]->text().toLatin1().toStdString();
    return texts;
}

void HeaderGrid::setCellText(int i, const std::string& text) {
    if (QLineEdit* cell = cellEditor(i)) {
        // Clears the modified flag as well, but leaves m_shown alone until markSaved takes the new
        // text over.
        cell->setText(fromBytes(text));
        setCellColour(i, false);
    }
}

std::array<bool, kSacFieldCount> HeaderGrid::editedCells() const {
    std::array<bool, kSacFieldCount> edited{};
    // The flag stays set even when the user types the former text back in, so "edited" does not
    // imply "different".
    for (int i = 0; i < rowCount() && i < static_cast<int>(edited.size()); ++i)
        edited[static_cast<std::size_t>(i)] = m_cells[static_cast<std::size_t>(i)]->isModified();
    return edited;
}

void HeaderGrid::markSaved() {
    for (QLineEdit* cell : m_cells)
        cell->setModified(false);
    // Moving the baseline matters for cells that now hold kNoValueText: replaceNoValue will treat
    // them as showing no value at the next keystroke.
    m_shown = cellTexts();
}

void HeaderGrid::markRefused(const std::vector<int>& cells) {
    // Indexes outside the grid are skipped. Marks are only added here; an edit or showHeader takes
    // them away.
    for (const int i : cells)
        if (i >= 0 && i < rowCount())
            setRefusedMark(i, true);
    if (!cells.empty())
        if (QLineEdit* first = cellEditor(cells.front()))
            first->setFocus();
}

bool HeaderGrid::isMarkedRefused(int i) const {
    return i >= 0 && i < rowCount() && m_refused[static_cast<std::size_t>(i)];
}

void HeaderGrid::setRefusedMark(int i, bool refused) {
    QLineEdit* cell = m_cells[static_cast<std::size_t>(i)];
    m_refused[static_cast<std::size_t>(i)] = refused;
    QPalette palette = cell->palette();
    // The normal background comes from the viewport, since the cell's own palette may still hold
    // the refused colour.
    const QColor back =
        refused ? kRefusedBack : m_viewport.palette().color(QPalette::Active, QPalette::Base);
    // Starting from the cell's current palette and changing only Base keeps the text colour that
    // setCellColour chose.
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Base, back);
    cell->setPalette(palette);
}

void HeaderGrid::replaceNoValue(int i, const QString& text) {
    QLineEdit* cell = m_cells[static_cast<std::size_t>(i)];
    // Done ahead of the early return below, so any edit removes the mark, whatever was typed.
    if (m_refused[static_cast<std::size_t>(i)])
        setRefusedMark(i, false);
    const QString noValue =
        QString::fromLatin1(kNoValueText.data(), static_cast<qsizetype>(kNoValueText.size()));
    // With "NO VALUE" shown, typing 5 at the end gives "NO VALUE5", found at 0 and reduced to "5".
    // Typing inside it, as in "NO5 VALUE", gives -1 and the text is left as typed.
    const qsizetype at = text.indexOf(noValue);
    // Only in a cell that showed "NO VALUE", while all of it is still there and something was
    // typed beside it.
    const bool showedNoValue = m_shown && (*m_shown)[static_cast<std::size_t>(i)] == kNoValueText;
    if (!showedNoValue || at < 0 || text.size() == noValue.size())
        return;
    QString typed = text;
    typed.remove(at, noValue.size());
    cell->setText(typed);
    // The setText above cleared the flag; without setting it again editedCells would miss this
    // edit.
    cell->setModified(true);
    setCellColour(i, false);
}

QColor HeaderGrid::undefinedColor() {
    return kUndefinedText;
}

QColor HeaderGrid::normalColor() const {
    return m_viewport.palette().color(QPalette::Active, QPalette::Text);
}

bool HeaderGrid::isShownUndefined(int i) const {
    const QLineEdit* cell = cellEditor(i);
    // The palette is the only record of the undefined state, so changing a cell's text colour
    // elsewhere would change this answer.
    return cell && cell->palette().color(QPalette::Text) == kUndefinedText;
}

void HeaderGrid::setCellColour(int i, bool undefined) {
    QLineEdit* cell = m_cells[static_cast<std::size_t>(i)];
    QPalette palette = cell->palette();
    const QColor colour = undefined ? kUndefinedText : normalColor();
    for (const auto group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::Text, colour);
    cell->setPalette(palette);
}

}  // namespace kalvo
