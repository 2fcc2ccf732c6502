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
    int leftTabsWidth = 0;      ///< LeftTabs.Width
    int tabsPageHeight = 0;     ///< H(tabs): LeftTabs.Height minus its tab-header height TabsHeight
    int picMenuWidth = 0;       ///< PicMenu.Width
    std::array<Box, 4> framer;  ///< Framer(1) .. Framer(4) at index 0 .. 3
    Box drvList;
    Box dirList;
    Box chkGap;
    Box filesViewport;
    Box headerViewport;
    Box cmdSaveHSR;
    std::array<Box, 3> frameUtil;
    Box frameTool;
    Box lblInfo;
    Box imgImza0;
};

/// The trace viewport's resize layout at `dpi`: every assignment is tried on its own in table
/// order, reading the values assigned before it; one that would make a width or a height
/// negative is skipped and the control keeps that size.
void layoutPanels(PanelGeometry& geometry, double dpi);

/// MainSplitter's height for the window's inner height: inner - PicMenu.Height - 20 twips, or
/// a negative number when the window is too small (the caller skips it).
int mainSplitterHeight(int innerHeight, int picMenuHeight, double dpi);

}  // namespace kalvo
