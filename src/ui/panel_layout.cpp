/*
 * Computes new pixel positions and sizes for the left tab pages, their contents and the tool
 * panel, working on plain boxes and not on widgets. The caller fills in the governing sizes and
 * the current boxes, and layoutPanels updates those boxes in place. The sequence of statements
 * matters: several sizes derive from a box set just before, so a skipped size passes its old value
 * on to what follows. The splitter height is a separate calculation that shares just the twips
 * conversion.
 */
#include "ui/panel_layout.h"

#include "controls/twips.h"

namespace kalvo {

namespace {

// A control cannot take a negative size; such an assignment fails and is skipped.
void setWidth(Box& box, int width) {
    // Zero is assigned like any other size. A result of -5 on a box 120 wide leaves it 120 wide.
    if (width >= 0)
        box.width = width;
}
void setHeight(Box& box, int height) {
    if (height >= 0)
        box.height = height;
}

}  // namespace

void layoutPanels(PanelGeometry& g, double dpi) {
    const auto tw = [dpi](double twips) { return twipsToPixels(twips, dpi); };
    Box& browsePage = g.tabPages[0];
    Box& filesPage = g.tabPages[1];
    Box& headerPage = g.tabPages[2];
    Box& utilsPage = g.tabPages[3];

    browsePage.left = 0;
    browsePage.top = 0;
    setWidth(browsePage, g.leftTabsWidth);
    setHeight(browsePage, g.tabsPageHeight - tw(400));

    g.driveBox.left = 0;
    setWidth(g.driveBox, browsePage.width);

    g.folderList.left = 0;
    setWidth(g.folderList, g.driveBox.width);
    setHeight(g.folderList,
              browsePage.height - g.driveBox.height - tw(200) - 2 * g.removeGapsBox.height);

    g.removeGapsBox.top = browsePage.height - g.removeGapsBox.height - tw(20);

    filesPage.left = 0;
    filesPage.top = 0;
    setWidth(filesPage, g.leftTabsWidth);
    setHeight(filesPage, g.tabsPageHeight - g.driveBox.height);

    g.filesViewport.left = 0;
    setWidth(g.filesViewport, filesPage.width);
    setHeight(g.filesViewport, filesPage.height - g.driveBox.height - tw(100));

    headerPage.left = 0;
    headerPage.top = 0;
    setWidth(headerPage, g.leftTabsWidth);
    setHeight(headerPage, g.tabsPageHeight - tw(400));

    g.headerViewport.left = 0;
    setWidth(g.headerViewport, headerPage.width);
    // At 96 dpi 1500 twips are 100 pixels, so a page 600 high with a drive box 20 high gives a
    // viewport of 480.
    setHeight(g.headerViewport, headerPage.height - g.driveBox.height - tw(1500));

    g.saveHeaderButton.top = g.headerViewport.height + g.driveBox.top + g.driveBox.height;

    utilsPage.left = 0;
    utilsPage.top = 0;
    setWidth(utilsPage, g.leftTabsWidth);
    setHeight(utilsPage, g.tabsPageHeight - tw(400));

    for (Box& frame : g.toolFrames)
        setWidth(frame, utilsPage.width - tw(35));

    // The strip's width must come first, because the label and the logo are both measured from it.
    // The label reads the logo's width and not its left, so the logo can be placed last.
    setWidth(g.toolStrip, g.toolPanelWidth - tw(25));
    setWidth(g.statusLabel, g.toolStrip.width - g.statusLabel.left - g.logoImage.width - tw(40));
    g.logoImage.left = g.toolStrip.width - g.logoImage.width - tw(50);
}

int mainSplitterHeight(int innerHeight, int toolPanelHeight, double dpi) {
    return innerHeight - toolPanelHeight - twipsToPixels(20, dpi);
}

}  // namespace kalvo
