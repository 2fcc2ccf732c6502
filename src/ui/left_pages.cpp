/*
 * Builds the four pages of the left tabs and places their controls at design lengths given in
 * twips. Vertical positions are passed on in pixels, since captions, frames and the drive list
 * have heights known just at run time, while lefts, widths and heights are converted by tw(). The
 * constructors set start positions and default states; what the buttons do is connected elsewhere
 * through the accessors. The Browse page also keeps its path field beside "Remove Gaps" whenever
 * that box or the page changes size or place.
 */
#include "ui/left_pages.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "controls/frame_3d.h"
#include "controls/scroll_viewport.h"
#include "controls/viewport_instances.h"
#include "ui/drive_list.h"
#include "ui/folder_list.h"
#include "ui/twips_layout.h"

namespace kalvo {

namespace {

// Space between a page's caption band and its first control.
constexpr double kPageGap = 60;
// Left edge of the controls inside a tool frame.
constexpr double kInset = 150;

// The result is in pixels: the caption height is a pixel value already, and just the gap below it
// is converted from twips.
int contentTop(const CaptionPanel& panel) {
    return panel.captionHeight() + tw(kPageGap);
}

// Changes two roles in a copy of the widget's own palette, so its other colours stay as they were.
void setTextColours(QWidget* widget, const QColor& text, const QColor& base) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Base, base);
    widget->setPalette(palette);
}

// The units are mixed: top is in pixels, as contentTop and frameTop return it, while left, width
// and height are in twips. Passing twips as top would put the control far too low. The widget
// comes back with its own type, so the call can be assigned straight to a typed member.
template <class Widget>
Widget* placed(Widget* widget, const char* name, int top, double left, double width,
               double height) {
    widget->setObjectName(name);
    widget->setGeometry(tw(left), top, tw(width), tw(height));
    return widget;
}

// Children of a tool frame start below its caption on the top edge.
int frameTop(const Frame3D& frame, double twips) {
    // contentsRect() leaves out the part of the frame taken by its border and caption, so a twips
    // value of 0 is the first usable row inside.
    return frame.contentsRect().top() + tw(twips);
}

}  // namespace

BrowsePage::BrowsePage(QWidget* parent) : CaptionPanel("Browse and Detect Known Files", parent) {
    setObjectName("browsePage");
    setHeaderColors(Qt::white, QColor(255, 224, 192));
    setBackColor(QColor(220, 232, 250));

    const int top = contentTop(*this);
    m_driveBox = new DriveList(this);
    // The height comes from the size hint, not from a design length, so it varies with font and
    // style. The controls below are therefore placed from this box's real bottom edge, and the
    // other pages receive its geometry from the window.
    m_driveBox->setGeometry(0, top, tw(3000), m_driveBox->sizeHint().height());
    QPalette drv = m_driveBox->palette();
    drv.setColor(QPalette::Base, Qt::white);
    m_driveBox->setPalette(drv);

    m_folderList = new FolderList(this);
    setTextColours(m_folderList, QColor(128, 0, 128), QColor(254, 254, 252));
    // QRect::bottom() is top + height - 1, so the + 1 gives the first free pixel row: a box at top
    // 20 with height 24 has bottom 43, and the next free row is 44.
    m_folderList->setGeometry(0, m_driveBox->geometry().bottom() + 1 + tw(60), tw(3000), tw(3000));

    m_removeGapsBox = new QCheckBox("Remove Gaps", this);
    m_removeGapsBox->setObjectName("removeGapsBox");
    m_removeGapsBox->setGeometry(tw(kInset), m_folderList->geometry().bottom() + 1 + tw(60),
                                 tw(2400), m_removeGapsBox->sizeHint().height());

    m_pathField = new QLineEdit(this);
    m_pathField->setObjectName("pathField");
    m_pathField->setPlaceholderText("Folder path, then Enter");
    m_pathField->setToolTip("Type a folder's path and press Enter to open it");
    m_pathField->setClearButtonEnabled(true);
    // From here on, moves of the check box reach eventFilter. The box got its first geometry
    // before this line, so placePathField has to be called once by hand.
    m_removeGapsBox->installEventFilter(this);
    placePathField();
}

// The window's layout moves "Remove Gaps" without knowing the path field, and the field follows by
// watching the box. The event is passed on to the base class, so the box still handles its own
// move or resize.
bool BrowsePage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_removeGapsBox &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placePathField();
    return CaptionPanel::eventFilter(watched, event);
}

// The field's width depends on the page's width, so a page resize needs a new placement even when
// the check box stays where it is.
void BrowsePage::resizeEvent(QResizeEvent* event) {
    CaptionPanel::resizeEvent(event);
    placePathField();
}

void BrowsePage::placePathField() {
    // Guards against a resize that arrives before the constructor has created the field. The check
    // box is created earlier, so it exists whenever the field does.
    if (!m_pathField)
        return;
    const QRect gap = m_removeGapsBox->geometry();
    // Starts after the width the check box needs for its text, not after its real width: the box
    // is laid out wider than its caption, and the field may cover that blank part.
    const int left = gap.left() + m_removeGapsBox->sizeHint().width() + tw(120);
    const int height = std::max(gap.height(), m_pathField->sizeHint().height());
    // Centres the field on the check box's row. On a narrow page the width does not fall below 600
    // twips, so the field may then reach past the page's right edge instead of vanishing.
    m_pathField->setGeometry(left, gap.center().y() - height / 2,
                             std::max(tw(600), width() - left - tw(60)), height);
}

FilesPage::FilesPage(int top, QWidget* parent) : CaptionPanel("Detected Files", parent) {
    setObjectName("filesPage");
    setCaptionColor(QColor(255, 128, 0));
    m_filesViewport = new ScrollViewport(this);
    m_filesViewport->setObjectName("filesViewport");
    configureFilesViewport(*m_filesViewport);
    m_filesViewport->setGeometry(0, top, tw(3000), tw(3000));
}

HeaderPage::HeaderPage(int driveBoxTop, int driveBoxHeight, QWidget* parent)
    : CaptionPanel("Header Information", parent) {
    setObjectName("headerPage");
    setCaptionColor(QColor(192, 64, 0));
    // The viewport starts 90 twips above the drive list's bottom edge. The strip between
    // driveBoxTop and this top holds the two column titles, so a lower drive list would leave them
    // less height.
    const int top = driveBoxTop + driveBoxHeight - tw(90);
    // Column titles over the label and value columns of the grid.
    const char* const titles[2] = {"Field", "Value"};
    const double lefts[2] = {0, 1500};
    for (int i = 0; i < 2; ++i) {
        auto* title = new QLabel(titles[i], this);
        QFont font = title->font();
        font.setBold(true);
        title->setFont(font);
        // The left edge is the column's design position plus an indent of 60 twips. The 1400 twips
        // of width keep the first title, which ends at 1460, clear of the second column at 1500.
        title->setGeometry(tw(lefts[i]) + tw(60), driveBoxTop, tw(1400), top - driveBoxTop);
        title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    m_headerViewport = new ScrollViewport(this);
    m_headerViewport->setObjectName("headerViewport");
    configureHeaderViewport(*m_headerViewport);
    m_headerViewport->setGeometry(0, top, tw(3000), tw(3000));
    m_saveHeaderButton = new QPushButton("Save Header", this);
    m_saveHeaderButton->setObjectName("saveHeaderButton");
    // Placed 90 twips below the viewport's bottom edge, with the same tw(3000) that gave the
    // viewport its height. A change to that height has to be made in both lines.
    m_saveHeaderButton->setGeometry(tw(kInset), top + tw(3000) + tw(90), tw(1500), tw(375));
}

UtilsPage::UtilsPage(QWidget* parent) : CaptionPanel("Utilities", parent) {
    setObjectName("utilsPage");
    setHeaderColors(QColor(192, 192, 192), Qt::black);
    setCaptionColor(Qt::white);

    const char* const captions[3] = {"Convert", "Cut and Save", "Merge Overlapping Traces"};
    // Frame heights in twips, in the order of the captions. They must leave room for the controls
    // placed below: the last control of "Convert" starts at 1560 and is 300 high, so it ends at
    // 1860, within 2130.
    const double heights[3] = {2130, 3570, 1290};
    int top = contentTop(*this);
    for (int i = 0; i < 3; ++i) {
        auto* frame = new Frame3D(captions[i], this);
        frame->setObjectName(QStringLiteral("toolFrame_%1").arg(i));
        frame->setGeometry(tw(15), top, tw(3000), tw(heights[i]));
        m_toolFrames[static_cast<std::size_t>(i)] = frame;
        // Advances by the frame's real pixel height plus the gap, so rounding cannot make two
        // frames overlap.
        top += frame->height() + tw(120);
    }

    // "Convert"
    Frame3D& convert = *m_toolFrames[0];
    const QString convertTip =
        "Convert little-endian (PC) data to big-endian (SUN). If file is allready in Unix "
        "format don't change anything, just put the file name to the list.";
    const QString overwriteTip = "If checked overwrite original file, othervise create new file.";
    auto* group = new QButtonGroup(this);
    const char* const options[2] = {"PC to Unix", "One Column Text"};
    for (int i = 0; i < 2; ++i) {
        auto* option = placed(new QRadioButton(options[i], &convert),
                              i == 0 ? "convertChoice_0" : "convertChoice_1",
                              frameTop(convert, 60 + 330 * i), kInset, 2000, 300);
        option->setToolTip(convertTip);
        // The button ids equal the indexes of convertChoice(), and the group keeps the two choices
        // exclusive.
        group->addButton(option, i);
        m_convertChoices[static_cast<std::size_t>(i)] = option;
    }
    m_convertChoices[1]->setChecked(true);
    const char* const checks[3] = {"Overwrite", "Header Info", "Apply to All"};
    const char* const checkNames[3] = {"convertOptionBox_0", "convertOptionBox_1",
                                       "convertOptionBox_2"};
    for (int i = 0; i < 3; ++i) {
        // These rows use the same formula as the radio buttons, 60 + 330 * i, so the first two
        // boxes line up with the two choices: 60, 390 and then 720 twips.
        auto* check = placed(new QCheckBox(checks[i], &convert), checkNames[i],
                             frameTop(convert, 60 + 330 * i), 2300, 1700, 300);
        check->setToolTip(overwriteTip);
        m_convertOptionBoxes[static_cast<std::size_t>(i)] = check;
    }
    // "Header Info" is always on; the user cannot change it.
    m_convertOptionBoxes[1]->setChecked(true);
    m_convertOptionBoxes[1]->setEnabled(false);
    m_convertButton = placed(new QPushButton("Convert", &convert), "convertButton",
                             frameTop(convert, 1080), kInset, 1500, 375);
    m_convertButton->setToolTip(
        "Look for SAC files in selected folder and convert to requested format.");
    // One text for the "Write processed samples" box of both the Convert and the Cut frame.
    const QString processedTip =
        "Write the samples as the Processing tool bar processes them, with their depmin, depmax "
        "and depmen; unchecked: the raw samples.";
    m_convertProcessedBox =
        placed(new QCheckBox("Write processed samples", &convert), "convertProcessedBox",
               frameTop(convert, 1560), kInset, 2900, 300);
    m_convertProcessedBox->setToolTip(processedTip);

    // "Cut and Save"
    Frame3D& cut = *m_toolFrames[1];
    m_refTimeLabels[0] = placed(new QLabel("Reference Time", &cut), "refTimeLabel_0",
                                frameTop(cut, 60), kInset, 1700, 300);
    m_refTimeLabels[1] =
        placed(new QLabel(&cut), "refTimeLabel_1", frameTop(cut, 60), 1950, 2400, 300);
    QFont bold = m_refTimeLabels[1]->font();
    bold.setBold(true);
    m_refTimeLabels[1]->setFont(bold);
    const char* const offsets[3] = {"Beginning offset (sec)", "End offset (sec)",
                                    "Total Selection (sec)"};
    for (int i = 0; i < 3; ++i) {
        const double row = 480 + 390 * i;
        // The rows lie at 480, 870 and 1260 twips. placed() sets a name that is replaced at once
        // by the numbered one, so it gets an empty text here. The index i is also the index of the
        // matching text in the window's selectionTexts.
        auto* text = placed(new QLineEdit("0", &cut), "", frameTop(cut, row), kInset, 1200, 330);
        text->setObjectName(QStringLiteral("selectionBox_%1").arg(i));
        auto* label = placed(new QLabel(offsets[i], &cut), "", frameTop(cut, row), 1500, 2500, 330);
        label->setObjectName(QStringLiteral("selectionLabel_%1").arg(i));
        m_selectionBoxes[static_cast<std::size_t>(i)] = text;
        m_selectionLabels[static_cast<std::size_t>(i)] = label;
    }
    m_cutApplyAllBox = placed(new QCheckBox("Apply to All", &cut), "cutApplyAllBox",
                              frameTop(cut, 1710), kInset, 1500, 300);
    // "Apply to All" and "View New Trace(s)" start checked, while "Overwrite" beside them stays
    // unchecked, so replacing files has to be chosen by the user.
    m_cutApplyAllBox->setChecked(true);
    m_cutOverwriteBox = placed(new QCheckBox("Overwrite", &cut), "cutOverwriteBox",
                               frameTop(cut, 1710), 1800, 1500, 300);
    m_viewCutDataBox = placed(new QCheckBox("View New Trace(s)", &cut), "viewCutDataBox",
                              frameTop(cut, 2040), kInset, 2400, 300);
    m_viewCutDataBox->setChecked(true);
    m_cutButton = placed(new QPushButton("CUT and Save", &cut), "cutButton", frameTop(cut, 2430),
                         kInset, 1800, 375);
    m_cutButton->setToolTip("Save selected range as a new file with 'CUT' extension.");
    m_cutProcessedBox = placed(new QCheckBox("Write processed samples", &cut), "cutProcessedBox",
                               frameTop(cut, 2910), kInset, 2900, 300);
    m_cutProcessedBox->setToolTip(processedTip);

    // "Merge Overlapping Traces"
    Frame3D& merge = *m_toolFrames[2];
    m_mergeButton = placed(new QPushButton("Merge", &merge), "mergeButton", frameTop(merge, 120),
                           kInset, 1500, 375);
    m_joinAllBox = placed(new QCheckBox("Join all pieces", &merge), "joinAllBox",
                          frameTop(merge, 600), kInset, 2400, 300);
    m_joinAllBox->setToolTip(
        "Join every piece of a station and component into one file, in the order of their "
        "start times, instead of each piece with the next one.");

    // The design states: "Convert" starts disabled, the other two enabled.
    m_toolFrames[0]->setEnabled(false);
}

// The indexed accessors from here on return nullptr for an index outside their array instead of
// reading past it. The check comes before the cast to size_t, where a negative number would become
// a huge one.
Frame3D* UtilsPage::toolFrame(int i) const {
    return i >= 0 && i < 3 ? m_toolFrames[static_cast<std::size_t>(i)] : nullptr;
}
QRadioButton* UtilsPage::convertChoice(int i) const {
    return i >= 0 && i < 2 ? m_convertChoices[static_cast<std::size_t>(i)] : nullptr;
}
QCheckBox* UtilsPage::convertOptionBox(int i) const {
    return i >= 0 && i < 3 ? m_convertOptionBoxes[static_cast<std::size_t>(i)] : nullptr;
}
QLabel* UtilsPage::refTimeLabel(int i) const {
    return i >= 0 && i < 2 ? m_refTimeLabels[static_cast<std::size_t>(i)] : nullptr;
}
QLineEdit* UtilsPage::selectionBox(int i) const {
    return i >= 0 && i < 3 ? m_selectionBoxes[static_cast<std::size_t>(i)] : nullptr;
}
QLabel* UtilsPage::selectionLabel(int i) const {
    return i >= 0 && i < 3 ? m_selectionLabels[static_cast<std::size_t>(i)] : nullptr;
}

}  // namespace kalvo
