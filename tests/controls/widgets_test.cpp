/*
 * Drives the twip conversion and the custom Qt controls through their public interface and checks
 * both what they report and what they paint. A test changes a control by setters or by synthetic
 * mouse and key events, then reads the result from getters, from signals collected during the
 * event, or from pixels of a grabbed image. Flat fills and borders are compared exactly, gradients
 * and tab colours through near(). A QApplication has to exist before the first widget is built.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <vector>

#include "controls/caption_panel.h"
#include "controls/frame_3d.h"
#include "controls/tab_strip.h"
#include "controls/toggle_button.h"
#include "controls/twips.h"

namespace kalvo {
namespace {

// grab() paints the widget afresh on each call, shown or not, so the colour reflects the setters
// called just before. The point is in image pixels, which equal widget coordinates at a device
// pixel ratio of 1.
QColor pixel(QWidget& w, QPoint at) {
    return w.grab().toImage().pixelColor(at);
}

// Allows 12 steps in each of red, green and blue and ignores alpha: 243 passes for 255, 242 does
// not.
bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
           std::abs(a.blue() - b.blue()) <= 12;
}

TEST(Twips, FifteenTwipsAreOnePixelAt96Dpi) {
    struct Case {
        double twips;
        double dpi;
        int pixels;
    };
    // Pixels are twips * dpi / 1440, rounded to the nearest whole with halves going to the even
    // one: 15 at 144 dpi is 1.5 and gives 2, 45 is 4.5 and gives 4. A result beyond int is held at
    // INT_MAX.
    const Case cases[] = {
        {1500, 96, 100},  {315, 96, 21},   {15, 96, 1},          {7, 96, 0},
        {30, 96, 2},      {1245, 96, 83},  {15, 144, 2},         {45, 144, 4},
        {1440, 120, 120}, {-300, 96, -20}, {1e300, 96, INT_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.twips << " at " << c.dpi);
        EXPECT_EQ(twipsToPixels(c.twips, c.dpi), c.pixels);
    }
    EXPECT_DOUBLE_EQ(pixelsToTwips(100, 96), 1500);
    EXPECT_DOUBLE_EQ(pixelsToTwips(21, 144), 210);
    EXPECT_GT(screenDpi(), 0);
    EXPECT_EQ(twipsToPixels(4530), twipsToPixels(4530, screenDpi()));
}

// The button's checked state as each mouseReleased saw it.
struct ReleaseLog {
    std::vector<std::pair<int, bool>> seen;
};

TEST(ToggleButton, ReportsTheReleaseAfterTheClickToggledIt) {
    ToggleButton toggle(QStringLiteral("STN1 BHZ"));
    toggle.resize(83, 63);
    ReleaseLog log;
    // isChecked() is read while the signal is being delivered, so the log shows whether the toggle
    // came before the emission.
    QObject::connect(&toggle, &ToggleButton::mouseReleased,
                     [&](int button, int) { log.seen.emplace_back(button, toggle.isChecked()); });
    EXPECT_TRUE(toggle.isCheckable());
    EXPECT_FALSE(toggle.isChecked());

    QTest::mouseClick(&toggle, Qt::LeftButton);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    QTest::mouseClick(&toggle, Qt::RightButton);  // reported, toggles nothing
    ASSERT_EQ(log.seen.size(), 3u);
    // The button numbers equal Qt's own values, 1 for left and 2 for right. The right click logs
    // the false left by the second left click.
    EXPECT_EQ(log.seen[0], std::make_pair(1, true));
    EXPECT_EQ(log.seen[1], std::make_pair(1, false));
    EXPECT_EQ(log.seen[2], std::make_pair(2, false));

    // The keyboard toggles the button alone.
    toggle.setFocus();
    QTest::keyClick(&toggle, Qt::Key_Space);
    EXPECT_TRUE(toggle.isChecked());
    EXPECT_EQ(log.seen.size(), 3u);
}

TEST(ToggleButton, EmphasisIsABoldCaptionAndKeepsTheToggleClickable) {
    ToggleButton toggle(QStringLiteral("STN0"));
    toggle.resize(83, 63);
    EXPECT_FALSE(toggle.emphasis());
    toggle.setEmphasis(true);
    EXPECT_TRUE(toggle.emphasis());
    EXPECT_TRUE(toggle.font().bold());
    toggle.setEmphasis(false);
    EXPECT_FALSE(toggle.font().bold());
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_TRUE(toggle.isEnabled());
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_TRUE(toggle.isChecked());

    toggle.setBackColor(QColor(255, 255, 192));
    EXPECT_EQ(toggle.backColor(), QColor(255, 255, 192));
}

TEST(TabStrip, KeepsTheSelectionInRangeAndReportsEveryChange) {
    TabStrip tabs({"Browse", "Files", "Header", "Utils"});
    tabs.resize(300, 400);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    EXPECT_EQ(tabs.tabCount(), 4);
    EXPECT_EQ(tabs.selectedTab(), 1);
    QSignalSpy changes(&tabs, &TabStrip::selectionChanged);

    auto last = [&] {
        // takeLast() removes the record it returns. Each step below consumes one signal, so the
        // zero count at the end shows that no step emitted twice.
        const QList<QVariant> args = changes.takeLast();
        return std::make_pair(args.at(0).toInt(), args.at(1).toInt());
    };
    // Tabs count from 1 and out-of-range values are clamped: 9 becomes 4, the last tab, and 0
    // becomes 1. The signal carries the previous tab, then the new one.
    tabs.setSelectedTab(9);
    EXPECT_EQ(last(), std::make_pair(1, 4));
    tabs.setSelectedTab(0);
    EXPECT_EQ(last(), std::make_pair(4, 1));
    tabs.setSelectedTab(1);
    EXPECT_EQ(last(), std::make_pair(1, 1));

    QTabBar* bar = tabs.tabBar();
    // QTabBar indexes from 0, so its tab 2 is tab 3 of the strip.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(tabs.selectedTab(), 3);
    EXPECT_EQ(last(), std::make_pair(1, 3));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
    EXPECT_EQ(tabs.selectedTab(), 3);
    EXPECT_EQ(last(), std::make_pair(3, 3));
    EXPECT_EQ(changes.count(), 0);

    EXPECT_GT(tabs.tabHeaderHeight(), 0);
    EXPECT_EQ(tabs.pageArea()->geometry(),
              QRect(0, tabs.tabHeaderHeight(), 300, 400 - tabs.tabHeaderHeight()));
}

TEST(TabStrip, ColoursTheActiveTab) {
    TabStrip tabs({"Browse", "Files"});
    tabs.resize(300, 100);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    QTabBar* bar = tabs.tabBar();
    const QImage image = bar->grab().toImage();
    const QRect active = bar->tabRect(0);
    const QRect other = bar->tabRect(1);
    EXPECT_TRUE(near(image.pixelColor(active.left() + 3, active.top() + 3), QColor(216, 233, 243)));
    EXPECT_TRUE(near(image.pixelColor(other.left() + 3, other.top() + 3),
                     tabs.palette().color(QPalette::Dark)));
}

TEST(CaptionPanel, DrawsTheCaptionBandOverTheBody) {
    CaptionPanel panel;
    panel.resize(200, 120);
    EXPECT_EQ(panel.captionHeight(), 0);
    EXPECT_EQ(panel.contentsMargins().top(), 0);

    panel.setCaption(QStringLiteral("Browse and Detect Known Files"));
    panel.setHeaderColors(Qt::white, QColor(255, 224, 192));
    panel.setBackColor(QColor(220, 232, 250));
    panel.setCaptionColor(QColor(255, 128, 0));
    const int band = panel.captionHeight();
    ASSERT_GT(band, 0);
    EXPECT_EQ(panel.contentsMargins().top(), band);
    EXPECT_EQ(panel.captionColor(), QColor(255, 128, 0));
    // The band's gradient runs from left to right, so columns 0 and 199 of the 200-pixel panel
    // show its two ends.
    EXPECT_TRUE(near(pixel(panel, {0, 1}), Qt::white));
    EXPECT_TRUE(near(pixel(panel, {199, 1}), QColor(255, 224, 192)));
    EXPECT_EQ(pixel(panel, {100, band + 10}), QColor(220, 232, 250));

    panel.setCaption(QString());  // the tool strip panel: gradient body, border, no band
    panel.setBackGradient(QColor(224, 224, 224), Qt::white);
    panel.setBorderColor(QColor(206, 202, 170));
    EXPECT_EQ(panel.contentsMargins().top(), 0);
    EXPECT_EQ(pixel(panel, {0, 0}), QColor(206, 202, 170));
    // Rows 1 and 118 lie just inside the border of the 120-pixel panel, at the two ends of the
    // vertical gradient.
    EXPECT_TRUE(near(pixel(panel, {100, 1}), QColor(224, 224, 224)));
    EXPECT_TRUE(near(pixel(panel, {100, 118}), Qt::white));
}

TEST(Frame3D, DisablingGreysEveryChild) {
    Frame3D frame(QStringLiteral("Cut and Save"));
    frame.resize(200, 120);
    frame.setBackColor(QColor(242, 240, 238));
    auto* box = new QCheckBox(QStringLiteral("Overwrite"), &frame);
    auto* text = new QLineEdit(&frame);
    EXPECT_TRUE(box->isEnabled());

    frame.setEnabled(false);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(text->isEnabled());
    frame.setEnabled(true);
    EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(text->isEnabled());

    // A child disabled on its own stays disabled when the frame comes back.
    text->setEnabled(false);
    frame.setEnabled(false);
    frame.setEnabled(true);
    EXPECT_FALSE(text->isEnabled());

    EXPECT_EQ(frame.caption(), QStringLiteral("Cut and Save"));
    EXPECT_FALSE(frame.captionRect().isEmpty());
    EXPECT_GT(frame.contentsMargins().top(), frame.captionRect().top());
    // Without a layout the children keep Qt's default 100 by 30 size in the top left corner, so
    // this point shows bare background.
    EXPECT_EQ(pixel(frame, {100, 60}), QColor(242, 240, 238));
}

TEST(Frame3D, LabelFrameShowsItsCaptionInside) {
    Frame3D label(QStringLiteral("delta    "));
    label.setCaptionPlacement(Frame3D::CaptionPlacement::Inside);
    label.setBackColor(QColor(216, 228, 219));
    label.resize(100, 21);
    const QRect text = label.captionRect();
    EXPECT_TRUE(label.rect().contains(text));
    EXPECT_GT(text.height(), 0);
    // The caption ends in blanks, so a point near the right end of its rectangle still shows the
    // background.
    EXPECT_EQ(pixel(label, {text.right() - 2, 10}), QColor(216, 228, 219));
    // The caption is painted in the text colour somewhere inside.
    const QImage image = label.grab().toImage();
    // The background's lightness is 222, so a pixel under 100 counts as ink. Both loops stop at
    // the first one found.
    bool inked = false;
    for (int x = text.left(); x < text.left() + 40 && !inked; ++x)
        for (int y = 0; y < 21 && !inked; ++y)
            inked = image.pixelColor(x, y).lightness() < 100;
    EXPECT_TRUE(inked);
}

}  // namespace
}  // namespace kalvo
