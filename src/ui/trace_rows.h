#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>

#include "browse/browse_state.h"
#include "ui/window_state.h"

class QKeyEvent;

namespace kalvo {

class MinMaxPyramid;
class ScrollViewport;
class TraceSurface;
class ToggleButton;

/// The trace rows of the trace viewport (traceToggle(k), tracePicture(k), selectionBand(k)). Row 0
/// is created with the window and never destroyed; rows 1 and up are created by the load and
/// removed by removeRows.
class TraceRows : public QObject {
    Q_OBJECT
  public:
    /// Shows `state`'s trace rows, the traces of `session` in them.
    TraceRows(BrowseState& session, WindowState& state, ScrollViewport& traceViewport,
              QObject* parent = nullptr);
    ~TraceRows() override;

    int rowCount() const;
    /// The widgets of row k. Only rows on screen or near it have widgets of their own, taken
    /// from a small pool and given back when the row moves far from the view; asking for a
    /// row's widget gives it one, placed and showing the row's state (a far row's stays
    /// hidden). A pointer is good until the view scrolls, is resized or the rows change.
    TraceSurface* tracePicture(int k) const;
    ToggleButton* traceToggle(int k) const;
    QWidget* selectionBand(int k) const;
    /// Rows that have widgets now.
    int widgetCount() const;

    /// Hides row 0 and removes rows 1 and up.
    void removeRows();
    /// Shows the window state's trace rows (checked states, emphasis, captions, backgrounds).
    void show();
    /// Main window resized: only row 0 follows the viewport's width.
    void resizeFirstRow();

    /// Row 0's geometry for V visible rows of the session's traces: tracePicture(0) cleared in
    /// pixel scale, its height the viewport's height x 0.985 / V, its width the viewport's width x
    /// 0.97 (loading) or x 0.985 (reset of all traces) minus traceToggle(0)'s width, traceToggle(0)
    /// as high, and the viewport's virtual height the trace count x the row height.
    void layoutFirstRow(int32_t visibleRows, bool atLoading);
    /// Creates trace row k (k >= 1) below row k - 1 with row 0's size, showing the window
    /// state's trace row k. Releases the image of row k - 1 when it lies far outside the view.
    void createRow(int32_t k);
    /// Draws a trace just loaded into tracePicture(drawing.row) over its whole length (a blank
    /// picture when nothing could be read), shows the row with its caption and repaints it when it
    /// is on screen. A row that lies far from the view is drawn without painting (see
    /// TraceSurface::setPaintingDeferred) and painted when it comes near.
    void drawLoadedTrace(const TraceDrawing& drawing);
    /// Draws a trace into tracePicture(drawing.row) with plotTrace(), as drawLoadedTrace does:
    /// blank when nothing was read, repainted when on screen; a row off screen is drawn without
    /// painting and painted from its recorded plot when it is shown.
    void drawTrace(const TraceDrawing& drawing);
    /// Between begin and end, drawTrace() paints no row at once: the rows on screen are
    /// painted together at the end (their waveforms on worker threads), with the pictures,
    /// surface states and log lines of drawing them one by one.
    void beginDrawingRows();
    /// During a load drawLoadedTrace() does the same for the rows on screen; they are painted
    /// at once (not at the next paint) by endDrawingRows(), or as soon as a row drawn reaches
    /// the bottom of the view.
    void endDrawingRows();
    /// Changes only tracePicture(k)'s vertical scale (top, top + height); the image stays.
    void setPictureVerticalScale(int k, double top, double height);
    /// Shows trace row k's selection band as selectionBand(k): over the picture's whole height,
    /// at least one pixel wide, or hidden.
    void showSelection(int k);

    /// End of a load: crosshair pointers on every trace picture, tracePicture(0) shown and focused,
    /// both scroll bars. Returns true when the focus reached tracePicture(0) now (which raised
    /// pictureFocused(0)).
    bool finishLoad();
    /// Follows the view: rows that lie more than one view away from the visible part are
    /// hidden and their backing images freed; rows near it are shown and drawn again from their
    /// recorded plot when painted. Runs after every scroll and resize of the viewport.
    void releaseFarImages();
    /// Rows whose picture holds a backing image now.
    int imageCount() const;
    /// Every row drawn so far shows its picture again with the time axis `mode` (the rows on
    /// screen at once, the others when they are shown).
    void showTimeAxis(TimeAxisMode mode);

    /// Draws row k's picture again as it is, with the markers its trace holds now.
    void redrawMarkers(int k);
    /// Keys on a focused picture that are no trace action go to `hook` first; it returns true
    /// for a key it took.
    using KeyHook = std::function<bool(const QKeyEvent& key)>;
    void setKeyHook(KeyHook hook);

  signals:
    /// A mouse button was released over traceToggle(k) (after a click toggled it).
    void traceToggleReleased(int k);
    /// tracePicture(k) received the input focus.
    void pictureFocused(int k);
    /// A mouse button went down, the pointer moved, a button came up over tracePicture(k); button
    /// codes 1 left, 2 right, 4 middle (a move: the sum of the buttons held), x in seconds.
    void pictureMousePressed(int k, int button, double x);
    void pictureMouseMoved(int k, int button, double x);
    void pictureMouseReleased(int k, int button);
    /// A wheel turn over tracePicture(k), or a key on the focused tracePicture(k), asks for a
    /// TraceAction.
    void pictureWheelAction(int k, int action, double x);
    /// The pointer moved over tracePicture(k), with or without buttons, to (x, y) in its user units
    /// (seconds, and the drawn amplitude: samples times the gain).
    void pointerMoved(int k, double x, double y);
    void pictureKeyAction(int k, int action);
    /// The pointer left tracePicture(k).
    void pointerLeftPicture(int k);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    /// Paints the rows drawn since beginDrawingRows() that are on screen.
    void paintQueuedRows();
    void wireWidgets(size_t e, ToggleButton* toggle, TraceSurface* picture);
    void drawRow(const TraceDrawing& drawing, bool deferOffScreen);

    struct Private;
    Private* d;
};

}  // namespace kalvo
