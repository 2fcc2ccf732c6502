/*
 * Holds the presets of three viewports and pushes them into a control. Each preset starts from the
 * ViewportSettings defaults and overrides only what differs, so changing a default in the struct
 * also changes the presets that leave it alone. The configure functions join a preset with
 * applyViewportSettings, the one place that calls the setters.
 */
#include "controls/viewport_instances.h"

#include "controls/scroll_viewport.h"

namespace kalvo {

void applyViewportSettings(ScrollViewport& viewport, const ViewportSettings& s) {
    viewport.setBorderStyle(s.borderStyle);
    // An empty colour skips its setter, so applying settings again does not reset a colour given
    // earlier.
    if (s.foreColor)
        viewport.setForeColor(*s.foreColor);
    if (s.backColor)
        viewport.setBackColor(*s.backColor);
    viewport.setScrollBars(s.scrollBars);
    viewport.setVirtualWidth(s.virtualWidth);
    viewport.setVirtualHeight(s.virtualHeight);
    viewport.setHorizontalLineStep(s.horizontalLineStep);
    viewport.setVerticalLineStep(s.verticalLineStep);
    viewport.setHorizontalPageStep(s.horizontalPageStep);
    viewport.setVerticalPageStep(s.verticalPageStep);
    viewport.setGradientEnabled(s.gradientEnabled);
    viewport.setGradientAngle(s.gradientAngle);
    viewport.setDragScrolling(s.dragScrolling);
}

// With the default page steps of 100 the scroll ranges are 0 to 150 across and 0 to 900 down, but
// position requests are ignored while scrollBars is 0.
ViewportSettings traceViewportSettings() {
    ViewportSettings s;
    s.scrollBars = 0;
    s.virtualWidth = 250;
    s.virtualHeight = 1000;
    s.borderStyle = 0;
    s.backColor = QColor(128, 128, 128);
    s.gradientAngle = 0;
    s.dragScrolling = true;
    return s;
}

ViewportSettings filesViewportSettings() {
    ViewportSettings s;
    s.scrollBars = 3;
    s.virtualWidth = 500;
    s.virtualHeight = 1000;
    s.borderStyle = 1;
    s.gradientAngle = 270;
    s.dragScrolling = false;
    return s;
}

// Only vertical requests are accepted with scrollBars 2, so a drag moves this viewport up and
// down, within 0 to 2400.
ViewportSettings headerViewportSettings() {
    ViewportSettings s;
    s.scrollBars = 2;
    s.virtualWidth = 500;
    s.virtualHeight = 2500;
    s.borderStyle = 1;
    s.gradientAngle = 270;
    s.dragScrolling = true;
    return s;
}

void configureTraceViewport(ScrollViewport& viewport) {
    applyViewportSettings(viewport, traceViewportSettings());
}
void configureFilesViewport(ScrollViewport& viewport) {
    applyViewportSettings(viewport, filesViewportSettings());
}
void configureHeaderViewport(ScrollViewport& viewport) {
    applyViewportSettings(viewport, headerViewportSettings());
}

}  // namespace kalvo
