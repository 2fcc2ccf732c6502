#include "ui/panel_layout.h"

#include <gtest/gtest.h>

#include "controls/twips.h"

namespace kalvo {
namespace {

constexpr double kDpi = 96.0;  // 15 twips to the pixel

PanelGeometry typical() {
    PanelGeometry g;
    g.leftTabsWidth = 480;
    g.tabsPageHeight = 900;
    g.toolPanelWidth = 1920;
    g.driveBox = {0, 28, 300, 24};
    g.folderList = {0, 56, 300, 300};
    g.removeGapsBox = {10, 400, 160, 20};
    g.filesViewport = {0, 28, 300, 300};
    g.headerViewport = {0, 46, 300, 300};
    g.saveHeaderButton = {10, 400, 100, 25};
    g.toolFrames = {Box{1, 28, 200, 120}, Box{1, 160, 200, 200}, Box{1, 370, 200, 60}};
    g.toolStrip = {1, 2, 1000, 28};
    g.statusLabel = {400, 3, 200, 22};
    g.logoImage = {900, 4, 80, 24};
    return g;
}

TEST(PanelLayout, FollowsTheTabStripAndTheMenuPanel) {
    PanelGeometry g = typical();
    layoutPanels(g, kDpi);
    // 400 twips are 27 pixels at 96 dpi (26.67 rounded), 200 are 13, 20 are 1, 100 are 7,
    // 1500 are 100, 35 are 2, 25 are 2, 40 are 3, 50 are 3.
    EXPECT_EQ(g.tabPages[0], (Box{0, 0, 480, 900 - 27}));
    EXPECT_EQ(g.driveBox, (Box{0, 28, 480, 24}));
    EXPECT_EQ(g.folderList, (Box{0, 56, 480, 873 - 24 - 13 - 40}));
    EXPECT_EQ(g.removeGapsBox, (Box{10, 873 - 20 - 1, 160, 20}));
    EXPECT_EQ(g.tabPages[1], (Box{0, 0, 480, 900 - 24}));
    EXPECT_EQ(g.filesViewport, (Box{0, 28, 480, 876 - 24 - 7}));
    EXPECT_EQ(g.tabPages[2], (Box{0, 0, 480, 873}));
    EXPECT_EQ(g.headerViewport, (Box{0, 46, 480, 873 - 24 - 100}));
    EXPECT_EQ(g.saveHeaderButton, (Box{10, 749 + 28 + 24, 100, 25}));
    EXPECT_EQ(g.tabPages[3], (Box{0, 0, 480, 873}));
    for (const Box& frame : g.toolFrames)
        EXPECT_EQ(frame.width, 478);
    EXPECT_EQ(g.toolFrames[1].top, 160);
    EXPECT_EQ(g.toolStrip, (Box{1, 2, 1918, 28}));
    EXPECT_EQ(g.statusLabel, (Box{400, 3, 1918 - 400 - 80 - 3, 22}));
    EXPECT_EQ(g.logoImage, (Box{1918 - 80 - 3, 4, 80, 24}));
}

TEST(PanelLayout, NegativeSizesAreSkippedOneByOne) {
    PanelGeometry g = typical();
    g.tabsPageHeight =
        20;  // less than 400 twips: the Browse, Header and Utils pages keep their heights
    g.tabPages[0].height = 10;
    g.tabPages[1].height = 70;
    g.tabPages[2].height = 60;
    g.toolPanelWidth = 1;  // 1 - 2 < 0: the tool strip keeps its width, the rest follow it
    layoutPanels(g, kDpi);
    EXPECT_EQ(g.tabPages[0], (Box{0, 0, 480, 10}));
    // The folder list would be 10 - 24 - 13 - 40 < 0: it keeps 300, but its width still follows.
    EXPECT_EQ(g.folderList, (Box{0, 56, 480, 300}));
    // A position may be negative.
    EXPECT_EQ(g.removeGapsBox.top, 10 - 20 - 1);
    EXPECT_EQ(g.tabPages[1].height, 70);  // 20 - 24 pixels
    EXPECT_EQ(g.tabPages[2].height, 60);
    EXPECT_EQ(g.toolStrip.width, 1000);
    EXPECT_EQ(g.statusLabel.width, 1000 - 400 - 80 - 3);
    EXPECT_EQ(g.logoImage.left, 1000 - 80 - 3);
}

TEST(PanelLayout, MainSplitterHeight) {
    EXPECT_EQ(mainSplitterHeight(1000, 32, kDpi), 1000 - 32 - 1);
    EXPECT_LT(mainSplitterHeight(20, 32, kDpi), 0);
    EXPECT_EQ(mainSplitterHeight(1000, 64, 192.0), 1000 - 64 - 3);
}

}  // namespace
}  // namespace kalvo
