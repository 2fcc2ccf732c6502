#pragma once

#include <array>

namespace kalvo {

/// Outer position and size of one control, in pixels of its parent.
struct Box {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Box&, const Box&) = default;
};

/// The controls that the trace viewport's resize lays out again, with the two sizes they follow.
struct PanelGeometry {
    int leftTabsWidth = 0;        ///< the left tabs' width
    int tabsPageHeight = 0;       ///< the left tabs' height minus their tab-header height
    int toolPanelWidth = 0;       ///< the tool panel's width
    std::array<Box, 4> tabPages;  ///< the tab pages Browse .. Utils at index 0 .. 3
    Box driveBox;
    Box folderList;
    Box removeGapsBox;
    Box filesViewport;
    Box headerViewport;
    Box saveHeaderButton;
    std::array<Box, 3> toolFrames;
    Box toolStrip;
    Box statusLabel;
    Box logoImage;
};

/// The trace viewport's resize layout at `dpi`: every assignment is tried on its own in table
/// order, reading the values assigned before it; one that would make a width or a height
/// negative is skipped and the control keeps that size.
void layoutPanels(PanelGeometry& geometry, double dpi);

/// The main splitter's height for the window's inner height: inner - the tool panel's height
/// - 20 twips, or
/// a negative number when the window is too small (the caller skips it).
int mainSplitterHeight(int innerHeight, int toolPanelHeight, double dpi);

}  // namespace kalvo
