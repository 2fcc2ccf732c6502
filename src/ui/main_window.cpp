/*
 * Builds the main window and connects its menus, tabs, viewports and tool panels with the session
 * data. User input is written into m_browse and m_state, operations work on these, and
 * showSessionState copies the result back to the widgets. A folder change runs from the folder or
 * drive list through raiseFolderChange to the signal and then the installed hook. Resizing works
 * in two stages: windowResized sizes the tool panel and splitter, and a resized trace viewport
 * makes traceViewportResized lay out the pages. Most handlers run inside guarded() with a log
 * prefix of their own.
 */
#include "ui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <optional>

#include "browse/folder_scan.h"
#include "browse/range_selection.h"
#include "controls/caption_panel.h"
#include "controls/frame_3d.h"
#include "controls/scroll_viewport.h"
#include "controls/tab_strip.h"
#include "controls/twips.h"
#include "controls/viewport_instances.h"
#include "log/error_log.h"
#include "sac/file_layer.h"
#include "sac/log_prefixes.h"
#include "tools/tool_messages.h"
#include "trace/selection_texts.h"
#include "ui/about_window.h"
#include "ui/artwork.h"
#include "ui/convert_panel.h"
#include "ui/cut_panel.h"
#include "ui/drive_list.h"
#include "ui/file_rows.h"
#include "ui/folder_list.h"
#include "ui/folder_opening.h"
#include "ui/guarded.h"
#include "ui/header_grid.h"
#include "ui/header_save_panel.h"
#include "ui/help_windows.h"
#include "ui/left_pages.h"
#include "ui/merge_panel.h"
#include "ui/options_menu.h"
#include "ui/panel_layout.h"
#include "ui/picture_export.h"
#include "ui/processing_control.h"
#include "ui/processing_panel.h"
#include "ui/row_selection.h"
#include "ui/status_line.h"
#include "ui/tool_strip.h"
#include "ui/trace_rows.h"
#include "ui/twips_layout.h"
#include "ui/view_settings.h"
#include "ui/window_browse_events.h"

namespace kalvo {

namespace {

// Design lengths of the window, in twips.
constexpr double kDesignWidth = 11940;
constexpr double kDesignHeight = 7125;
constexpr double kToolPanelHeight = 480;
constexpr double kSplitterBar = 30;
// The row pitch of the Files page and of the header grid, twips.
constexpr double kFileRowHeight = 255;
// Row heights in twips, used by the constructor for the scroll steps of the two lists. They have
// to agree with the rows drawn, or the wheel stops in the middle of a row.
constexpr double kHeaderRowHeight = 315;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// A null box is skipped, because UtilsPage::selectionBox returns nullptr for an index out of
// range.
void setTextIfChanged(QLineEdit* edit, const QString& text) {
    // Writing the same text again would move the cursor of a box the user is typing in.
    if (edit && edit->text() != text)
        edit->setText(text);
}

void setTextIfChanged(QLabel* label, const QString& text) {
    if (label && label->text() != text)
        label->setText(text);
}

// The position is relative to the widget's parent, the same frame of reference that setGeometry
// expects in applyBox.
Box boxOf(const QWidget* widget) {
    const QRect r = widget->geometry();
    return Box{r.left(), r.top(), r.width(), r.height()};
}

// Leaves a widget alone when its box is unchanged, so a layout pass that changes nothing sends no
// further move or resize events.
void applyBox(QWidget* widget, const Box& box) {
    if (boxOf(widget) != box)
        widget->setGeometry(box.left, box.top, box.width, box.height);
}

}  // namespace

// The order of construction matters. The menus, the tool strip and the pages come first, because
// FolderOpening, the row classes and the header grid are given parts of them. connectControls
// follows once the senders it connects exist, and the tool panels receive the window after that.
// The start folder and the view options come last, since setting them uses the lists, the options
// menu and the trace rows.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName("mainWindow");
    setWindowIcon(applicationIcon());
    buildMenus();
    buildTopPanel();
    buildSplitter();
    m_statusLine = new StatusLine(this);
    setStatusBar(m_statusLine);
    m_helpWindows = new HelpWindows(*this);
    m_folderOpening =
        new FolderOpening(*this, *m_fileDropDown, m_browseSeparator, *m_browsePage->pathField());
    setAcceptDrops(true);
    m_fileRows = new FileRows(m_browse, m_state, *filesViewport(), this);
    m_traceRows = new TraceRows(m_browse, m_state, *m_traceViewport, this);
    m_headerGrid = new HeaderGrid(*headerViewport(), *m_headerPage, this);
    // The wheel scrolls the lists by three rows, the scroll bars' arrows by one.
    for (ScrollViewport* list : {filesViewport(), headerViewport()}) {
        // A twip is 1/1440 inch, so at 96 dots per inch 255 twips are 17 pixels: one arrow click
        // on the Files page moves 17 pixels and one wheel step 51. The header grid's 315 twips
        // give 21 and 63.
        const int row = list == filesViewport() ? tw(kFileRowHeight) : tw(kHeaderRowHeight);
        list->setWheelStep(3 * row);
        list->setVerticalLineStep(row);
    }
    connectControls();
    installBrowseEvents(*this);
    m_convertPanel = new ConvertPanel(*this);
    m_mergePanel = new MergePanel(*this);
    m_cutPanel = new CutPanel(*this);
    m_headerSavePanel = new HeaderSavePanel(*this);
    m_processingPanel = new ProcessingPanel(this);
    addToolBar(Qt::TopToolBarArea, m_processingPanel);
    m_processingControl = new ProcessingControl(*this, *m_processingPanel);

    // Start-up: nothing listed, so the permanent rows stay hidden (what removeRows(True)
    // does to a fresh window), the row colours, the header grid's 133 rows.
    m_traceRows->removeRows();
    m_fileRows->show();
    m_headerGrid->buildRows();

    for (int i = 1; i <= 4; ++i)
        tabPage(i)->setVisible(i == 1);
    // A program may be started in a directory it cannot list; the home folder takes its place
    // then.
    const QString start =
        canOpenFolder(QDir::currentPath()) ? QDir::currentPath() : QDir::homePath();
    // Sets the list's path directly, not through openFolder, so no folder change is raised: the
    // start folder is shown, but its traces are not loaded until the user opens it.
    m_browsePage->folderList()->setPath(start);
    m_browsePage->driveBox()->followFolder(m_browsePage->folderList()->path());
    showSessionState();
    resize(tw(kDesignWidth), tw(kDesignHeight));
    // Goes through the same path as a choice in the options menu, so m_browse, the menu's check
    // marks and the trace rows agree from the start.
    setViewOptions(ViewSettings::options());
}

MainWindow::~MainWindow() = default;

// Creates the menus and actions without connecting them; connectControls does that later. The
// separator after "Browse" is kept in a member because FolderOpening receives it together with the
// File menu.
void MainWindow::buildMenus() {
    m_fileDropDown = menuBar()->addMenu("&File");
    m_browseAction = m_fileDropDown->addAction("&Browse");
    m_browseSeparator = m_fileDropDown->addSeparator();
    m_convertAction = m_fileDropDown->addAction("&Convert");
    m_cutSaveAction = m_fileDropDown->addAction("C&ut and Save");
    m_editHeaderAction = m_fileDropDown->addAction("&Edit SAC Header");
    m_fileDropDown->addSeparator();
    m_exportPictureAction = m_fileDropDown->addAction("Expor&t Picture...");
    m_exitAction = m_fileDropDown->addAction("E&xit");
    m_exitAction->setShortcut(QKeySequence::Quit);
    m_optionsDropDown = menuBar()->addMenu("&Options");
    m_optionsMenu = new OptionsMenu(*m_optionsDropDown, this);
    m_helpDropDown = menuBar()->addMenu("&Help");
    m_helpAction = m_helpDropDown->addAction("&Help");
    m_helpAction->setShortcut(QKeySequence::HelpContents);
    m_keysAndMouseAction = m_helpDropDown->addAction("&Keys and Mouse");
    m_showErrorLogAction = m_helpDropDown->addAction("Show &Error Log");
    m_aboutAction = m_helpDropDown->addAction("&About");
}

// open() returns at once, so the export runs later in the accepted handler. The dialog deletes
// itself after closing, but Qt defers that deletion to the event loop, so the handler can still
// read its path and size.
void MainWindow::showPictureExport() {
    auto* dialog = new PictureExportDialog(size(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const std::string path = dialog->path().toStdString();
        try {
            // The options are read when the dialog is accepted, not when it is opened. With no
            // processing active an empty label is passed to the export.
            const ProcessingOptions& processing = m_processingControl->options();
            const std::string done =
                exportPicture(m_browse, path, dialog->size(),
                              processing.active() ? processing.label() : std::string());
            statusBar()->showMessage(QString::fromStdString(done));
        } catch (const std::exception& e) {
            // A failed export is reported twice, in the log for later and in the status bar at
            // once, and the window carries on.
            logError(std::string(kLogExportPicture) + e.what());
            statusBar()->showMessage(QStringLiteral("No picture written: %1").arg(e.what()));
        }
    });
    dialog->open();
}

void MainWindow::buildTopPanel() {
    auto* central = new QWidget(this);
    central->setObjectName("mainWindowClient");
    setCentralWidget(central);
    // The client area's resize events arrive in eventFilter, which calls windowResized. Without
    // this the tool panel and the splitter would keep their design size, as no Qt layout manages
    // them.
    central->installEventFilter(this);

    m_toolPanel = new CaptionPanel(central);
    m_toolPanel->setObjectName("toolPanel");
    m_toolPanel->setBackGradient(QColor(224, 224, 224), Qt::white);
    m_toolPanel->setBorderColor(QColor(206, 202, 170));
    m_toolPanel->setGeometry(0, 0, tw(kDesignWidth), tw(kToolPanelHeight));

    m_toolStrip = new ToolStrip(m_toolPanel);
    // Centres the strip vertically in the panel: the height left over is split equally above and
    // below.
    m_toolStrip->setGeometry(tw(15), (tw(kToolPanelHeight) - ToolStrip::designHeight()) / 2,
                             tw(kDesignWidth - 25), ToolStrip::designHeight());
    // Stays hidden until showSessionState finds toolStripVisible set in the state.
    m_toolStrip->hide();
}

// Builds the left pages and the trace viewport first and puts them into the splitter afterwards.
// The Browse page has to be the first page, since the next two take their tops from its drive
// list.
void MainWindow::buildSplitter() {
    QWidget* central = centralWidget();
    m_mainSplitter = new QSplitter(Qt::Horizontal, central);
    m_mainSplitter->setObjectName("mainSplitter");
    // Rounding at a low resolution could give a handle of 0 pixels, which could not be grasped
    // with the mouse, so at least one pixel is kept.
    m_mainSplitter->setHandleWidth(std::max(1, tw(kSplitterBar)));
    m_mainSplitter->setChildrenCollapsible(false);
    m_mainSplitter->setStyleSheet("QSplitter::handle { background: white; }");

    m_leftTabs = new TabStrip(QStringList{"Browse", "Files", "Header", "Utils"});
    m_leftTabs->setObjectName("leftTabs");
    QWidget* pages = m_leftTabs->pageArea();
    m_browsePage = new BrowsePage(pages);
    const QRect drv = m_browsePage->driveBox()->geometry();
    m_filesPage = new FilesPage(drv.top(), pages);
    m_headerPage = new HeaderPage(drv.top(), drv.height(), pages);
    m_utilsPage = new UtilsPage(pages);
    // The order must match the tab titles and the numbers 1 to 4 used with setSelectedTab;
    // tabPage(i) reads entry i - 1.
    m_tabPages = {m_browsePage, m_filesPage, m_headerPage, m_utilsPage};

    m_traceViewport = new ScrollViewport;
    m_traceViewport->setObjectName("traceViewport");
    configureTraceViewport(*m_traceViewport);
    m_viewportLogo = new QLabel(m_traceViewport->container());
    m_viewportLogo->setObjectName("viewportLogo");
    m_viewportLogo->setPixmap(logoPixmap(QSize(tw(1200), tw(360)), devicePixelRatioF()));
    m_viewportLogo->setGeometry(twipsRect(60, 60, 1200, 360));
    // Rows created later are stacked above the logo.
    m_viewportLogo->lower();

    // The splitter's left control is the left tabs, its right control the trace viewport, the bar
    // at a quarter of the width.
    m_mainSplitter->addWidget(m_leftTabs);
    m_mainSplitter->addWidget(m_traceViewport);
    m_mainSplitter->setStretchFactor(0, 1);
    m_mainSplitter->setStretchFactor(1, 3);
    // The two sizes matter as a ratio, not as pixels: QSplitter scales them to the width it has,
    // giving a quarter to the tabs. The stretch factors keep about the same ratio when the window
    // is resized.
    m_mainSplitter->setSizes({1000, 3000});
    m_mainSplitter->setGeometry(0, tw(kToolPanelHeight), tw(kDesignWidth),
                                tw(kDesignHeight - kToolPanelHeight - 20));
}

// Connects menu actions, tabs, text boxes and lists to the window. Text boxes are connected
// through textEdited, which Qt emits for typing but not for setText, so showSessionState can
// rewrite a box without starting its handler again.
void MainWindow::connectControls() {
    // Tab numbers count from 1: Browse is 1, Header 3 and Utils 4. The Convert and the Cut and
    // Save items both lead to tab 4 and start no tool themselves.
    connect(m_browseAction, &QAction::triggered, this, [this] { m_leftTabs->setSelectedTab(1); });
    connect(m_convertAction, &QAction::triggered, this, [this] { m_leftTabs->setSelectedTab(4); });
    connect(m_cutSaveAction, &QAction::triggered, this, [this] { m_leftTabs->setSelectedTab(4); });
    connect(m_editHeaderAction, &QAction::triggered, this,
            [this] { m_leftTabs->setSelectedTab(3); });
    connect(m_exitAction, &QAction::triggered, this, [] { QCoreApplication::quit(); });
    connect(m_aboutAction, &QAction::triggered, this, [this] { showAbout(); });
    connect(m_exportPictureAction, &QAction::triggered, this, [this] { showPictureExport(); });
    connect(m_helpAction, &QAction::triggered, this, [this] { m_helpWindows->showHelp(); });
    connect(m_keysAndMouseAction, &QAction::triggered, this,
            [this] { m_helpWindows->showKeysAndMouse(); });
    connect(m_showErrorLogAction, &QAction::triggered, this,
            [this] { m_helpWindows->showErrorLog(); });
    connect(m_traceRows, &TraceRows::pointerMoved, this, &MainWindow::showPointerAt);
    connect(m_traceRows, &TraceRows::pointerLeftPicture, this, [this] { showPointerInfo({}); });
    connect(m_optionsMenu, &OptionsMenu::optionsChanged, this,
            [this](const ViewOptions& options) { setViewOptions(options); });
    connect(m_leftTabs, &TabStrip::selectionChanged, this, &MainWindow::onTabChanged);
    connect(m_traceViewport, &ScrollViewport::resized, this, &MainWindow::traceViewportResized);

    // Typed texts go into the BrowseState, which holds the values every operation reads.
    connect(m_toolStrip->visibleTracesBox(), &QLineEdit::textEdited, this,
            [this](const QString& text) { m_state.visibleTracesText = text.toStdString(); });
    for (int i = 0; i < 3; ++i) {
        // A typed range text runs the boxes' rules, which keep start, end and length
        // consistent; the texts they change are shown at once.
        connect(m_utilsPage->selectionBox(i), &QLineEdit::textEdited, this,
                [this, i](const QString& text) {
                    // The typed text is stored first, because cutTextTyped works on the whole set
                    // of texts and uses i to know which one the user changed. Then
                    // readSelectionTexts brings the range in m_browse in line with them, and
                    // showSessionState writes the changed texts back to the boxes.
                    m_state.selectionTexts[static_cast<std::size_t>(i)] = text.toStdString();
                    guarded(kLogSelectionTyped, [&] { cutTextTyped(m_state.selectionTexts, i); });
                    readSelectionTexts(m_browse, m_state.selectionTexts);
                    showSessionState();
                });
    }
    // toggled also fires when the program sets the box. That does no harm: showSessionState sets
    // it from the same flag, so the handler stores the value the flag already has.
    connect(m_browsePage->removeGapsBox(), &QCheckBox::toggled, this,
            [this](bool on) { m_browse.loadSettings.removeGaps = on; });

    connect(m_browsePage->folderList(), &FolderList::folderActivated, this,
            &MainWindow::onFolderActivated);
    connect(m_browsePage->driveBox(), &DriveList::placeChosen, this, &MainWindow::onPlaceChosen);

    // A trace picture that receives the focus makes its trace current.
    connect(m_traceRows, &TraceRows::pictureFocused, this, [this](int k) {
        guarded(kLogSelectTrace, [&] { selectTraceRow(static_cast<int32_t>(k)); });
    });
}

// The index counts from 1 like the tab numbers. Other values give nullptr, which onTabChanged
// relies on when the previous or current tab is no page.
CaptionPanel* MainWindow::tabPage(int i) const {
    return i >= 1 && i <= 4 ? m_tabPages[static_cast<std::size_t>(i - 1)] : nullptr;
}

ScrollViewport* MainWindow::filesViewport() const {
    return m_filesPage->filesViewport();
}

ScrollViewport* MainWindow::headerViewport() const {
    return m_headerPage->headerViewport();
}

// The window is created at the first request and reused after that; raise and activateWindow bring
// it forward if it is already open behind others.
void MainWindow::showAbout() {
    if (!m_about)
        m_about = new AboutWindow(this);
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void MainWindow::setViewOptions(const ViewOptions& options) {
    // Compared before m_browse.options is overwritten; one line later the old value is gone and no
    // change would be seen. The traces' time axes are redrawn just for a new form of the axis.
    const bool newAxis = options.timeAxis != m_browse.options.timeAxis;
    m_browse.options = options;
    m_optionsMenu->setOptions(options);
    if (newAxis)
        guarded(kLogTimeAxisForm, [&] { m_traceRows->showTimeAxis(options.timeAxis); });
}

void MainWindow::showResult(const QString& text) {
    m_statusLine->showResult(text);
}

void MainWindow::showPointerInfo(const QString& text) {
    m_statusLine->showPointerInfo(text);
}

// Installs the function that showPointerAt asks first. While none is set, the status bar shows
// time and amplitude everywhere.
void MainWindow::setMarkerTextAt(MarkerTextAt markerText) {
    m_markerTextAt = std::move(markerText);
}

void MainWindow::showPointerAt(int row, double x, double y) {
    guarded(kLogPointerInfo, [&] {
        // A negative row becomes a huge unsigned number, so the comparison below rejects it as
        // well. Both lists are checked, because the gain comes from m_browse and the caption from
        // m_state.
        const auto k = static_cast<size_t>(row);
        if (k >= m_browse.traces.size() || k >= m_state.traceRows.size())
            return;
        // A marker under the pointer takes precedence: a text that is not empty ends the call, and
        // an empty one falls through to time and amplitude.
        if (m_markerTextAt) {
            if (const QString marker = m_markerTextAt(row, x); !marker.isEmpty()) {
                showPointerInfo(marker);
                return;
            }
        }
        // Dividing undoes the scaling of the picture: a drawn height of 30 at gain 2 is an
        // amplitude of 15. With gain 0 the drawn value is used as it is, which avoids a division
        // by zero.
        const float gain = m_browse.traces[k].view.gain;
        // The picture draws every sample times the trace's gain.
        const double amplitude = gain != 0.0f ? y / gain : y;
        showPointerInfo(pointerText(QString::fromStdString(m_state.traceRows[k].caption),
                                    m_browse.options.timeAxis,
                                    m_browse.referenceTime.secondsSinceEpoch(), x, amplitude));
    });
}

// Chooses one message, with problems first: a folder that gave 5 traces and 2 problems reports the
// problems and not the trace count.
void MainWindow::folderOpened(const QString& folder, int problems) {
    if (problems > 0)
        showResult(QStringLiteral("%1 while opening %2: see the error log (Help > Show Error "
                                  "Log)")
                       .arg(QString::fromStdString(
                                counted(static_cast<std::size_t>(problems), "problem", "problems")),
                            folder));
    else if (m_browse.traceCount() > 0)
        showResult(QStringLiteral("Opened %1: %2")
                       .arg(folder, QString::fromStdString(
                                        counted(static_cast<std::size_t>(m_browse.traceCount()),
                                                "trace", "traces"))));
    else
        showResult(QStringLiteral("Opened %1: no SAC files").arg(folder));
    // Depends on the trace count alone, so a folder that opened with problems but has traces is
    // remembered, and one without traces is not.
    if (m_browse.traceCount() > 0)
        m_folderOpening->remember(folder);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Qt offers the drop to a window just after the drag was accepted, so refusing here shows the
    // user that the item cannot be opened.
    if (event->mimeData() && FolderOpening::canOpen(*event->mimeData()))
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    if (!event->mimeData())
        return;
    const QMimeData& data = *event->mimeData();
    event->acceptProposedAction();
    guarded(kLogFolderChange, [&] { m_folderOpening->openDropped(data); });
}

// The available area is set as the normal geometry first, so leaving the maximised state gives a
// window that still fits this screen.
void MainWindow::showMaximisedOnScreen() {
    if (const QScreen* screen = this->screen())
        setGeometry(screen->availableGeometry());
    showMaximized();
}

// Copies the session data to the widgets and must be called after code has changed m_browse or
// m_state, as the widgets do not watch them. Values are compared before they are written, so
// calling it again without changes has little effect. The reference time is computed from
// m_browse, while the other texts come from m_state.
void MainWindow::showSessionState() {
    setWindowTitle(qs(m_state.caption));
    setTextIfChanged(m_toolStrip->visibleTracesBox(), qs(m_state.visibleTracesText));
    setTextIfChanged(m_toolStrip->statusLabel(), qs(m_state.statusText));
    setTextIfChanged(m_utilsPage->refTimeLabel(1), qs(referenceTimeText(m_browse)));
    for (int i = 0; i < 3; ++i)
        setTextIfChanged(m_utilsPage->selectionBox(i),
                         qs(m_state.selectionTexts[static_cast<std::size_t>(i)]));
    if (m_browsePage->removeGapsBox()->isChecked() != m_browse.loadSettings.removeGaps)
        m_browsePage->removeGapsBox()->setChecked(m_browse.loadSettings.removeGaps);
    if (m_toolStrip->zoomAllBox()->isChecked() != m_browse.zoomAll)
        m_toolStrip->zoomAllBox()->setChecked(m_browse.zoomAll);
    showToolsEnabled();
    m_toolStrip->setVisible(m_state.toolStripVisible);
    // Comes last and may call onTabChanged, which stores the same tab number back into the state,
    // so the two do not chase each other.
    if (m_leftTabs->selectedTab() != m_state.selectedTab)
        m_leftTabs->setSelectedTab(m_state.selectedTab);
}

void MainWindow::showToolsEnabled() {
    // Until the first folder change the tools keep their design states: "Convert" disabled,
    // "Cut and Save" and "Merge" enabled, the three menu items disabled. Every folder change
    // sets the folder, and from then on toolsEnabled decides for all of them.
    const bool followSession = !m_browse.folder.empty();
    for (int i = 0; i < 3; ++i) {
        // Just the first frame, "Convert", is disabled in the design state: i = 0 gives false, 1
        // and 2 give true.
        const bool design = i != 0;
        m_utilsPage->toolFrame(i)->setEnabled(followSession ? m_state.toolsEnabled : design);
    }
    // "Export Picture" follows the same rule as the three tool items, so it stays disabled until a
    // folder has been opened and the tools are enabled.
    const bool menus = followSession && m_state.toolsEnabled;
    m_convertAction->setEnabled(menus);
    m_cutSaveAction->setEnabled(menus);
    m_editHeaderAction->setEnabled(menus);
    m_exportPictureAction->setEnabled(menus);
}

void MainWindow::repaintWindow() {
    repaint();
}

// applySelection has to run first, since it updates the data that the file rows, trace rows and
// header grid then show. The header is taken from m_browse.currentIndex rather than from row, so
// the grid shows the trace the session regards as current.
void MainWindow::selectTraceRow(int32_t row) {
    applySelection(m_browse, m_state, row);
    m_fileRows->show();
    m_traceRows->show();
    m_headerGrid->showHeader(m_browse.traceAt(m_browse.currentIndex).sac);
}

// Returns false if the folder list refuses the folder, before the drive box is touched. A folder
// change is raised just when the path really differs, so choosing the open folder again loads
// nothing; openFolder is the variant that always loads.
bool MainWindow::moveFolderList(const QString& folder) {
    FolderList* folderList = m_browsePage->folderList();
    // Must be read before setPath replaces it. The comparison uses the list's own path on both
    // sides, so a different spelling in the argument does not count as a change.
    const QString before = folderList->path();
    if (!folderList->setPath(folder))
        return false;
    m_browsePage->driveBox()->followFolder(folderList->path());
    if (folderList->path() != before)
        raiseFolderChange(folderList->path());
    return true;
}

// Raises the folder change even when the path is the same as before, so calling it with the open
// folder runs the hook again. That is the difference from moveFolderList.
bool MainWindow::openFolder(const QString& folder) {
    FolderList* folderList = m_browsePage->folderList();
    if (!folderList->setPath(folder))
        return false;
    m_browsePage->driveBox()->followFolder(folderList->path());
    raiseFolderChange(folderList->path());
    return true;
}

// Takes ownership, and the events then live as long as the window or until another set replaces
// them.
void MainWindow::setBrowseEvents(std::unique_ptr<BrowseEvents> events) {
    m_browseEvents = std::move(events);
}

void MainWindow::setFolderChangeHook(FolderChangeHook hook) {
    m_folderChangeHook = std::move(hook);
}

// The signal goes out before the hook runs, so directly connected listeners see the new folder
// while the session still holds the data of the old one.
void MainWindow::raiseFolderChange(const QString& folder) {
    emit folderChosen(folder);
    onFolderChosen(folder);
}

// Does nothing without a hook: the lists still move to the folder, but nothing is loaded.
void MainWindow::onFolderChosen(const QString& path) {
    if (!m_folderChangeHook)
        return;
    guarded(kLogFolderChange, [&] {
        // "Never change files while browsing": the folder is listed and loaded as it is.
        std::optional<InPlaceRewritesRefused> unchanged;
        // The object exists until the end of the lambda, so it covers the whole hook call and is
        // destroyed when the hook returns or throws. The optional allows it to be created just in
        // read-only mode.
        if (m_browse.options.readOnly)
            unchanged.emplace();
        m_folderChangeHook(path.toStdString());
    });
}

void MainWindow::onFolderActivated(const QString& folder) {
    // The folder that is open already is no change of the folder list's path.
    if (normalFolderPath(folder) == m_browsePage->folderList()->path())
        return;
    moveFolderList(folder);
}

void MainWindow::onPlaceChosen(const QString& folder) {
    // A place that cannot be opened snaps back to the folder list's place, silently.
    if (!moveFolderList(folder))
        m_browsePage->driveBox()->followFolder(m_browsePage->folderList()->path());
}

void MainWindow::onTabChanged(int previous, int current) {
    // Stored before the comparison, so the state is right even when the same tab is reported again
    // and no page has to change.
    m_state.selectedTab = current;
    if (previous == current)
        return;
    if (CaptionPanel* page = tabPage(previous))
        page->hide();
    if (CaptionPanel* page = tabPage(current))
        page->show();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // The event is noticed here and not consumed; passing it to the base class lets the client
    // area handle its resize as usual.
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        windowResized();
    return QMainWindow::eventFilter(watched, event);
}

// Gives the tool panel the full width at its fixed height and the splitter the space below it. If
// this changes the trace viewport's size, its resized signal starts the layout of the pages.
void MainWindow::windowResized() {
    guarded(kLogWindowResize, [&] {
        const QWidget* client = centralWidget();
        m_toolPanel->setGeometry(0, 0, client->width(), tw(kToolPanelHeight));
        const int height = mainSplitterHeight(client->height(), m_toolPanel->height(), screenDpi());
        // A window too small for the splitter keeps its last height.
        if (height >= 0)
            m_mainSplitter->setGeometry(0, m_toolPanel->height(), client->width(), height);
        else
            m_mainSplitter->setGeometry(0, m_toolPanel->height(), client->width(),
                                        m_mainSplitter->height());
        // Runs after the splitter has its new geometry, so the first trace row is fitted to the
        // new size and not to the old one.
        m_traceRows->resizeFirstRow();
    });
}

// Runs for a window resize and for a dragged splitter bar, as both change the trace viewport. It
// works in three steps: read all boxes, let layoutPanels change them in g, then apply them.
// Reading everything first keeps a widget that was already moved from influencing the calculation.
// A new control in the layout needs a line in both the reading and the applying part.
void MainWindow::traceViewportResized() {
    guarded(kLogViewportResize, [&] {
        PanelGeometry g;
        g.leftTabsWidth = m_leftTabs->width();
        // The pages lie below the row of tab buttons, so its height is taken off the strip's
        // height.
        g.tabsPageHeight = m_leftTabs->height() - m_leftTabs->tabHeaderHeight();
        g.toolPanelWidth = m_toolPanel->width();
        for (int i = 0; i < 4; ++i)
            g.tabPages[static_cast<std::size_t>(i)] = boxOf(tabPage(i + 1));
        g.driveBox = boxOf(m_browsePage->driveBox());
        g.folderList = boxOf(m_browsePage->folderList());
        g.removeGapsBox = boxOf(m_browsePage->removeGapsBox());
        g.filesViewport = boxOf(filesViewport());
        g.headerViewport = boxOf(headerViewport());
        g.saveHeaderButton = boxOf(m_headerPage->saveHeaderButton());
        for (int i = 0; i < 3; ++i)
            g.toolFrames[static_cast<std::size_t>(i)] = boxOf(m_utilsPage->toolFrame(i));
        g.toolStrip = boxOf(m_toolStrip);
        g.statusLabel = boxOf(m_toolStrip->statusLabel());
        g.logoImage = boxOf(m_toolStrip->logoImage());

        layoutPanels(g, screenDpi());

        for (int i = 0; i < 4; ++i)
            applyBox(tabPage(i + 1), g.tabPages[static_cast<std::size_t>(i)]);
        applyBox(m_browsePage->driveBox(), g.driveBox);
        applyBox(m_browsePage->folderList(), g.folderList);
        // Moving this box also moves the path field, through BrowsePage's event filter; that is
        // why the field has no box of its own in g.
        applyBox(m_browsePage->removeGapsBox(), g.removeGapsBox);
        applyBox(filesViewport(), g.filesViewport);
        applyBox(headerViewport(), g.headerViewport);
        applyBox(m_headerPage->saveHeaderButton(), g.saveHeaderButton);
        for (int i = 0; i < 3; ++i)
            applyBox(m_utilsPage->toolFrame(i), g.toolFrames[static_cast<std::size_t>(i)]);
        applyBox(m_toolStrip, g.toolStrip);
        applyBox(m_toolStrip->statusLabel(), g.statusLabel);
        applyBox(m_toolStrip->logoImage(), g.logoImage);
    });
}

}  // namespace kalvo
