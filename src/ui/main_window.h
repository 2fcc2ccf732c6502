#pragma once

#include <QMainWindow>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "browse/browse_events.h"
#include "browse/browse_state.h"
#include "ui/window_state.h"

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QMenu;
class QSplitter;

namespace kalvo {

class AboutWindow;
class BrowsePage;
class CaptionPanel;
class ConvertPanel;
class CutPanel;
class HeaderSavePanel;
class FilesPage;
class FileRows;
class FolderOpening;
class HelpWindows;
class StatusLine;
class HeaderGrid;
class HeaderPage;
class MergePanel;
class OptionsMenu;
class ProcessingControl;
class ProcessingPanel;
class ScrollViewport;
class TabStrip;
class ToolStrip;
class TraceRows;
class UtilsPage;

/// The main window. It owns the one BrowseState and every view of it: the tool panel with the
/// tool strip, the splitter with the four tab pages on the left and the trace
/// viewport on the right, the menus and the About window. The browse, display and tool code
/// change the BrowseState and call showSessionState() and the row views to show it.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    BrowseState& browseState() { return m_browse; }
    const BrowseState& browseState() const { return m_browse; }
    /// The window's own texts and switches, shown by showSessionState().
    WindowState& windowState() { return m_state; }
    const WindowState& windowState() const { return m_state; }

    // Controls
    CaptionPanel* toolPanel() const { return m_toolPanel; }
    ToolStrip* toolStrip() const { return m_toolStrip; }
    QSplitter* mainSplitter() const { return m_mainSplitter; }
    TabStrip* leftTabs() const { return m_leftTabs; }
    /// The tab pages 1 (Browse) .. 4 (Utils); nullptr for other numbers.
    CaptionPanel* tabPage(int i) const;
    BrowsePage* browsePage() const { return m_browsePage; }
    FilesPage* filesPage() const { return m_filesPage; }
    HeaderPage* headerPage() const { return m_headerPage; }
    UtilsPage* utilsPage() const { return m_utilsPage; }
    ScrollViewport* traceViewport() const { return m_traceViewport; }
    ScrollViewport* filesViewport() const;
    ScrollViewport* headerViewport() const;
    /// The small logo at the trace viewport's top left corner.
    QLabel* viewportLogo() const { return m_viewportLogo; }
    HeaderGrid* headerGrid() const { return m_headerGrid; }
    FileRows* fileRows() const { return m_fileRows; }
    TraceRows* traceRows() const { return m_traceRows; }
    /// The operations of the "Convert" and "Merge Overlapping Traces" frames.
    ConvertPanel* convertPanel() const { return m_convertPanel; }
    MergePanel* mergePanel() const { return m_mergePanel; }
    CutPanel* cutPanel() const { return m_cutPanel; }
    HeaderSavePanel* headerSavePanel() const { return m_headerSavePanel; }
    /// The Processing tool bar and what applies its choices to the traces.
    ProcessingPanel* processingPanel() const { return m_processingPanel; }
    ProcessingControl* processingControl() const { return m_processingControl; }

    // Menus
    QMenu* fileDropDown() const { return m_fileDropDown; }
    QMenu* optionsDropDown() const { return m_optionsDropDown; }
    QMenu* helpDropDown() const { return m_helpDropDown; }
    QAction* browseAction() const { return m_browseAction; }
    QAction* convertAction() const { return m_convertAction; }
    QAction* cutSaveAction() const { return m_cutSaveAction; }
    QAction* editHeaderAction() const { return m_editHeaderAction; }
    QAction* exportPictureAction() const { return m_exportPictureAction; }
    QAction* exitAction() const { return m_exitAction; }
    QAction* helpAction() const { return m_helpAction; }
    QAction* aboutAction() const { return m_aboutAction; }
    QAction* keysAndMouseAction() const { return m_keysAndMouseAction; }
    QAction* showErrorLogAction() const { return m_showErrorLogAction; }
    FolderOpening* folderOpening() const { return m_folderOpening; }
    HelpWindows* helpWindows() const { return m_helpWindows; }
    /// The status bar: what was done last, and what lies under the pointer.
    StatusLine* statusLine() const { return m_statusLine; }
    /// One message of what was done (see StatusLine::showResult).
    void showResult(const QString& text);
    /// What lies under the pointer (see StatusLine::showPointerInfo).
    void showPointerInfo(const QString& text);
    /// The text of a marker near the pointer at `x` seconds over row `row`, empty when none is:
    /// shown in place of the time and amplitude.
    using MarkerTextAt = std::function<QString(int row, double x)>;
    void setMarkerTextAt(MarkerTextAt markerText);
    /// A folder change ended: its message in the status bar (how many traces, or how many
    /// problems went to the error log), and a folder with traces heads the recent folders.
    void folderOpened(const QString& folder, int problems);
    OptionsMenu* optionsMenu() const { return m_optionsMenu; }
    /// Uses `options` from now on (the time axis of every row drawn, the zoom, the browsing),
    /// shown in the Options menu; the command line's options for one run, not remembered.
    void setViewOptions(const ViewOptions& options);

    /// The About window; nullptr until it was first shown.
    AboutWindow* aboutWindow() const { return m_about; }
    /// Shows the About window, modal over the whole program, without a nested event loop.
    void showAbout();
    /// File > "Export Picture...": the dialog, and the picture written when it is accepted.
    void showPictureExport();
    /// Shows the window maximised. Without a window manager (a bare X server, a kiosk, some
    /// remote displays) nothing acts on that request, so the window is first given the
    /// available area of its screen.
    void showMaximisedOnScreen();

    /// Shows the window state (caption, visible-plots count, status text, the tools' enabled
    /// state, the tool strip, the selected tab) and the BrowseState's texts and switches
    /// (refTimeLabel(1), selectionBox(0..2), removeGaps, zoomAll) in the single controls.
    void showSessionState();
    /// Repaints the whole window now.
    void repaintWindow();

    /// Makes row `row` the current trace: the row colours (applySelection), the rows shown
    /// again and the header grid filled with the current trace's header.
    void selectTraceRow(int32_t row);

    /// Moves the folder list to `folder`; when that changes its folder, raises the folder
    /// change. False (nothing changes) when the folder cannot be opened. The tools that end
    /// by opening the folder they wrote use this.
    bool moveFolderList(const QString& folder);
    /// Opens `folder` in the folder list and raises the folder change even when it was open
    /// already (the command line's folder). False when the folder cannot be opened.
    bool openFolder(const QString& folder);

    /// What the browse procedures report to this window (window_browse_events.*); the window
    /// owns it.
    void setBrowseEvents(std::unique_ptr<BrowseEvents> events);
    BrowseEvents* browseEvents() const { return m_browseEvents.get(); }

    /// What a folder change runs (the browse code's changeFolder with this window's view).
    using FolderChangeHook = std::function<void(const std::string& folderPath)>;
    void setFolderChangeHook(FolderChangeHook hook);

  signals:
    /// The folder list's folder changed (double-click, Enter, a new place, a tool, the
    /// command line): the folder change runs next.
    void folderChosen(const QString& path);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void buildMenus();
    void buildTopPanel();
    void buildSplitter();
    void connectControls();
    void raiseFolderChange(const QString& folder);
    void onFolderChosen(const QString& path);
    void onPlaceChosen(const QString& folder);
    void onFolderActivated(const QString& folder);
    void onTabChanged(int previous, int current);
    void windowResized();
    void traceViewportResized();
    void showToolsEnabled();
    void showPointerAt(int row, double x, double y);

    BrowseState m_browse;
    WindowState m_state;
    MarkerTextAt m_markerTextAt;
    std::unique_ptr<BrowseEvents> m_browseEvents;
    ProcessingPanel* m_processingPanel = nullptr;
    ProcessingControl* m_processingControl = nullptr;
    FolderChangeHook m_folderChangeHook;

    CaptionPanel* m_toolPanel = nullptr;
    ToolStrip* m_toolStrip = nullptr;
    QSplitter* m_mainSplitter = nullptr;
    TabStrip* m_leftTabs = nullptr;
    BrowsePage* m_browsePage = nullptr;
    FilesPage* m_filesPage = nullptr;
    HeaderPage* m_headerPage = nullptr;
    UtilsPage* m_utilsPage = nullptr;
    std::array<CaptionPanel*, 4> m_tabPages{};
    ScrollViewport* m_traceViewport = nullptr;
    QLabel* m_viewportLogo = nullptr;
    HeaderGrid* m_headerGrid = nullptr;
    FileRows* m_fileRows = nullptr;
    TraceRows* m_traceRows = nullptr;
    ConvertPanel* m_convertPanel = nullptr;
    MergePanel* m_mergePanel = nullptr;
    CutPanel* m_cutPanel = nullptr;
    HeaderSavePanel* m_headerSavePanel = nullptr;
    AboutWindow* m_about = nullptr;
    OptionsMenu* m_optionsMenu = nullptr;
    FolderOpening* m_folderOpening = nullptr;
    HelpWindows* m_helpWindows = nullptr;
    StatusLine* m_statusLine = nullptr;

    QMenu* m_fileDropDown = nullptr;
    QMenu* m_optionsDropDown = nullptr;
    QMenu* m_helpDropDown = nullptr;
    QAction* m_browseAction = nullptr;
    QAction* m_browseSeparator = nullptr;
    QAction* m_convertAction = nullptr;
    QAction* m_cutSaveAction = nullptr;
    QAction* m_editHeaderAction = nullptr;
    QAction* m_exportPictureAction = nullptr;
    QAction* m_exitAction = nullptr;
    QAction* m_helpAction = nullptr;
    QAction* m_aboutAction = nullptr;
    QAction* m_keysAndMouseAction = nullptr;
    QAction* m_showErrorLogAction = nullptr;
};

}  // namespace kalvo
