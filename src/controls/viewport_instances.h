#pragma once

#include <QColor>
#include <optional>

namespace kalvo {

class ScrollViewport;

/// The persisted design settings of a ScrollViewport, each at the control's default unless an
/// instance sets it. A colour left empty keeps the system colour the control starts with.
struct ViewportSettings {
    int borderStyle = 1;
    std::optional<QColor> foreColor;
    std::optional<QColor> backColor;
    int scrollBars = 0;
    int virtualWidth = 1000;
    int virtualHeight = 1000;
    int horizontalLineStep = 10;
    int verticalLineStep = 10;
    int horizontalPageStep = 100;
    int verticalPageStep = 100;
    bool gradientEnabled = false;
    int gradientAngle = 270;
    bool dragScrolling = false;
};

/// Applies the settings in the order a freshly created control reads them (borderStyle,
/// foreColor, backColor, scrollBars, virtualWidth, virtualHeight, horizontalLineStep,
/// verticalLineStep, horizontalPageStep, verticalPageStep, gradientEnabled, gradientAngle,
/// dragScrolling), so each pageStep is clamped to the virtual size set just before it.
void applyViewportSettings(ScrollViewport& viewport, const ViewportSettings& settings);

/// Design settings of the trace rows' viewport: no scroll bars until a load sets 3, 250 x 1000,
/// no border, grey RGB 128, 128, 128, gradient angle 0, drag scrolling on.
ViewportSettings traceViewportSettings();
/// Design settings of the detected-file list: both bars, 500 x 1000, single border.
ViewportSettings filesViewportSettings();
/// Design settings of the header grid: vertical bar, 500 x 2500, single border, drag scrolling.
ViewportSettings headerViewportSettings();

/// Apply the design settings of the trace, files and header viewports.
void configureTraceViewport(ScrollViewport& viewport);
void configureFilesViewport(ScrollViewport& viewport);
void configureHeaderViewport(ScrollViewport& viewport);

}  // namespace kalvo
