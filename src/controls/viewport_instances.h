#pragma once

#include <QColor>
#include <optional>

namespace kalvo {

class ScrollViewport;

/// The persisted design settings of a ScrollViewport, each at the control's default unless an
/// instance sets it. A colour left empty keeps the system colour the control starts with.
struct ViewportSettings {
    int BorderStyle = 1;
    std::optional<QColor> ForeColor;
    std::optional<QColor> BackColor;
    int ScrollBars = 0;
    int ViewPortWidth = 1000;
    int ViewPortHeight = 1000;
    int SmallChangeH = 10;
    int SmallChangeV = 10;
    int LargeChangeH = 100;
    int LargeChangeV = 100;
    bool GradientEnabled = false;
    int GradientAngle = 270;
    bool MouseTrack = false;
};

/// Applies the settings in the order a freshly created control reads them (BorderStyle,
/// ForeColor, BackColor, ScrollBars, ViewPortWidth, ViewPortHeight, SmallChangeH, SmallChangeV,
/// LargeChangeH, LargeChangeV, GradientEnabled, GradientAngle, MouseTrack), so each LargeChange
/// is clamped to the virtual size set just before it.
void applyViewportSettings(ScrollViewport& viewport, const ViewportSettings& settings);

/// Design settings of the trace rows' viewport: no scroll bars until a load sets 3, 250 x 1000,
/// no border, grey RGB 128, 128, 128, gradient angle 0, mouse tracking on.
ViewportSettings traceViewportSettings();
/// Design settings of the detected-file list: both bars, 500 x 1000, single border.
ViewportSettings filesViewportSettings();
/// Design settings of the header grid: vertical bar, 500 x 2500, single border, mouse tracking.
ViewportSettings headerViewportSettings();

/// Apply the design settings of TraceViewport, FilesViewport and HeaderViewport.
void configureTraceViewport(ScrollViewport& viewport);
void configureFilesViewport(ScrollViewport& viewport);
void configureHeaderViewport(ScrollViewport& viewport);

}  // namespace kalvo
