#include "controls/viewport_instances.h"

#include "controls/scroll_viewport.h"

namespace kalvo {

void applyViewportSettings(ScrollViewport& viewport, const ViewportSettings& s) {
    viewport.setBorderStyle(s.BorderStyle);
    if (s.ForeColor)
        viewport.setForeColor(*s.ForeColor);
    if (s.BackColor)
        viewport.setBackColor(*s.BackColor);
    viewport.setScrollBars(s.ScrollBars);
    viewport.setViewPortWidth(s.ViewPortWidth);
    viewport.setViewPortHeight(s.ViewPortHeight);
    viewport.setSmallChangeH(s.SmallChangeH);
    viewport.setSmallChangeV(s.SmallChangeV);
    viewport.setLargeChangeH(s.LargeChangeH);
    viewport.setLargeChangeV(s.LargeChangeV);
    viewport.setGradientEnabled(s.GradientEnabled);
    viewport.setGradientAngle(s.GradientAngle);
    viewport.setMouseTrack(s.MouseTrack);
}

ViewportSettings traceViewportSettings() {
    ViewportSettings s;
    s.ScrollBars = 0;
    s.ViewPortWidth = 250;
    s.ViewPortHeight = 1000;
    s.BorderStyle = 0;
    s.BackColor = QColor(128, 128, 128);
    s.GradientAngle = 0;
    s.MouseTrack = true;
    return s;
}

ViewportSettings filesViewportSettings() {
    ViewportSettings s;
    s.ScrollBars = 3;
    s.ViewPortWidth = 500;
    s.ViewPortHeight = 1000;
    s.BorderStyle = 1;
    s.GradientAngle = 270;
    s.MouseTrack = false;
    return s;
}

ViewportSettings headerViewportSettings() {
    ViewportSettings s;
    s.ScrollBars = 2;
    s.ViewPortWidth = 500;
    s.ViewPortHeight = 2500;
    s.BorderStyle = 1;
    s.GradientAngle = 270;
    s.MouseTrack = true;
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
