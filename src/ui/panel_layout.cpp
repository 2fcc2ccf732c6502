#include "ui/panel_layout.h"

#include "controls/twips.h"

namespace kalvo {

namespace {

// A control cannot take a negative size; such an assignment fails and is skipped.
void setWidth(Box& box, int width) {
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
    Box& framer1 = g.framer[0];
    Box& framer2 = g.framer[1];
    Box& framer3 = g.framer[2];
    Box& framer4 = g.framer[3];

    framer1.left = 0;
    framer1.top = 0;
    setWidth(framer1, g.leftTabsWidth);
    setHeight(framer1, g.tabsPageHeight - tw(400));

    g.drvList.left = 0;
    setWidth(g.drvList, framer1.width);

    g.dirList.left = 0;
    setWidth(g.dirList, g.drvList.width);
    setHeight(g.dirList, framer1.height - g.drvList.height - tw(200) - 2 * g.chkGap.height);

    g.chkGap.top = framer1.height - g.chkGap.height - tw(20);

    framer2.left = 0;
    framer2.top = 0;
    setWidth(framer2, g.leftTabsWidth);
    setHeight(framer2, g.tabsPageHeight - g.drvList.height);

    g.filesViewport.left = 0;
    setWidth(g.filesViewport, framer2.width);
    setHeight(g.filesViewport, framer2.height - g.drvList.height - tw(100));

    framer3.left = 0;
    framer3.top = 0;
    setWidth(framer3, g.leftTabsWidth);
    setHeight(framer3, g.tabsPageHeight - tw(400));

    g.headerViewport.left = 0;
    setWidth(g.headerViewport, framer3.width);
    setHeight(g.headerViewport, framer3.height - g.drvList.height - tw(1500));

    g.cmdSaveHSR.top = g.headerViewport.height + g.drvList.top + g.drvList.height;

    framer4.left = 0;
    framer4.top = 0;
    setWidth(framer4, g.leftTabsWidth);
    setHeight(framer4, g.tabsPageHeight - tw(400));

    for (Box& frame : g.frameUtil)
        setWidth(frame, framer4.width - tw(35));

    setWidth(g.frameTool, g.picMenuWidth - tw(25));
    setWidth(g.lblInfo, g.frameTool.width - g.lblInfo.left - g.imgImza0.width - tw(40));
    g.imgImza0.left = g.frameTool.width - g.imgImza0.width - tw(50);
}

int mainSplitterHeight(int innerHeight, int picMenuHeight, double dpi) {
    return innerHeight - picMenuHeight - twipsToPixels(20, dpi);
}

}  // namespace kalvo
