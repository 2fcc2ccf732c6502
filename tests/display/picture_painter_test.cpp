/*
 * Paints synthetic traces through paintPicture and checks the result against extents recomputed
 * from the raw samples. The painted image, or the paths of an SVG, is reduced to one (first, last)
 * pair of rows per column; columnOracle works out which rows the samples demand and permit, and
 * expectColumnsShowTheirSamples compares the two. Drawn rows are image coordinates while oracle
 * rows count from the top of the waveform area, so that top has to be passed to the comparison.
 * The last tests call drawRowWaveform and timeTicks directly, without painting.
 */
#include "display/picture_painter.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>

#include "display/time_ticks.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

using testing::TempDir;

// A noisy trace with an event, sample i at 2 s + i x delta after the reference.
PictureRow noisyRow(int32_t count, double delta, uint32_t seed) {
    // A fixed seed repeats the trace from run to run, but the algorithm of normal_distribution is
    // left to the standard library, so values may differ between libraries. Expectations must
    // therefore be computed from the samples, never stored as numbers.
    std::mt19937 random(seed);
    std::normal_distribution<float> noise(0.0f, 100.0f);
    std::vector<float> values(static_cast<size_t>(count));
    // After index count / 2 a sine of amplitude 2000 joins noise of standard deviation 100, so a
    // window confined to the first half has a much smaller range than the whole trace.
    for (int32_t i = 0; i < count; ++i)
        values[static_cast<size_t>(i)] =
            noise(random) + (i > count / 2 ? 2000.0f * std::sin(i * 0.05f) : 0.0f);
    PictureRow row;
    row.label = "KV.KLV1..HHZ";
    row.startSeconds = 2.0;
    row.delta = delta;
    row.samples = SampleArray::fromValues(values);
    return row;
}

// `from` and `to` are seconds after the reference, on the same axis as the row's startSeconds. The
// row is taken by value, so a caller can pass the same one again for another window.
PictureContent contentOf(PictureRow row, double from, double to) {
    PictureContent content;
    content.reference = DateTime::fromParts({2024, 4, 9, 10, 3, 0});
    content.from = from;
    content.to = to;
    content.rows.push_back(std::move(row));
    return content;
}

QImage paintedImage(const PictureContent& content, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    paintPicture(painter, size, content);
    // The return value is made before the locals are destroyed, so painting is ended explicitly;
    // otherwise the image could be moved out with a painter still active on it.
    painter.end();
    return image;
}

// The rows of the dark pixels of each column of `area`: (first, last), or (-1, -1).
std::vector<std::pair<int, int>> darkRowsPerColumn(const QImage& image, const QRect& area) {
    std::vector<std::pair<int, int>> columns;
    for (int x = area.left(); x <= area.right(); ++x) {
        int first = -1;
        int last = -1;
        // The area's top row is skipped, so a trace touching it is reported from the second row
        // on; the comparison allows for this.
        for (int y = area.top() + 1; y <= area.bottom(); ++y) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) < 100 && qGreen(pixel) < 100 && qBlue(pixel) < 100) {
                if (first < 0)
                    first = y;
                // Only the outermost dark rows are kept, so a gap inside a column's stroke goes
                // unnoticed.
                last = y;
            }
        }
        columns.emplace_back(first, last);
    }
    return columns;
}

// What each column must show, computed from the samples alone: the rows of the lowest and
// highest sample whose time falls in the column, and the rows reached by the lines to the
// neighbouring columns' samples.
struct ColumnOracle {
    // Rows grow downwards, so a top is the smaller number. The extreme start values let min and
    // max work without a special first case, and an innerTop still at INT32_MAX marks a column to
    // which no sample certainly belongs.
    int innerTop = INT32_MAX, innerBottom = INT32_MIN;  // the column's own samples
    int outerTop = INT32_MAX, outerBottom = INT32_MIN;  // with the joins to its neighbours
};

// The window must hold at least two different sample values; otherwise the scale has no height and
// rowOf divides by zero.
std::vector<ColumnOracle> columnOracle(const PictureRow& row, double from, double to, int width,
                                       int height) {
    const std::span<const float> v = row.samples.values();
    float lo = INFINITY, hi = -INFINITY;
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = row.startSeconds + static_cast<double>(i) * row.delta;
        if (t >= from && t <= to) {
            lo = std::min(lo, v[i]);
            hi = std::max(hi, v[i]);
        }
    }
    // The margin is a twentieth of the range at each end. With samples from -100 to 100 the step
    // is 10 and the scale runs from 110 to -110; at height 160 the value 100 falls on row
    // floor(7.27 + 0.5) = 7 and -100 on row 153.
    const double step = (static_cast<double>(hi) - lo) / 20.0;
    const double top = hi + step;
    const double bottom = lo - step;
    auto rowOf = [&](float value) {
        return static_cast<int>(std::floor((top - value) / (top - bottom) * height + 0.5));
    };
    // Rounding to the nearest column makes column c cover positions c - 0.5 up to c + 0.5. A time
    // equal to `to` gives column `width`, one past the last, which the loops below skip.
    auto columnOf = [&](double t) {
        return static_cast<int>(std::floor((t - from) / (to - from) * width + 0.5));
    };
    // A sample exactly on the border of two columns may go to either.
    auto onBorder = [&](double t) {
        // At x = 12.5 the fraction is exactly one half: columnOf gives 13, and column 12 is
        // accepted as well.
        const double x = (t - from) / (to - from) * width;
        return std::fabs(x - std::floor(x) - 0.5) < 1e-6;
    };
    std::vector<ColumnOracle> columns(static_cast<size_t>(width));
    int previousColumn = INT32_MIN;
    float previousValue = 0.0f;
    // The window's samples and the one beyond each of its edges.
    for (size_t i = 0; i < v.size(); ++i) {
        const double t = row.startSeconds + static_cast<double>(i) * row.delta;
        if (t < from - row.delta || t > to + row.delta)
            continue;
        const int c = columnOf(row.startSeconds + static_cast<double>(i) * row.delta);
        const int r = rowOf(v[i]);
        const bool border = onBorder(row.startSeconds + static_cast<double>(i) * row.delta);
        // Off a border both entries are the same column, and repeating min and max changes
        // nothing. On a border the sample widens only the outer range of both columns, because
        // demanding it in either one would reject a valid choice.
        for (const int col : {c, border ? c - 1 : c}) {
            if (col < 0 || col >= width)
                continue;
            ColumnOracle& o = columns[static_cast<size_t>(col)];
            if (!border) {
                o.innerTop = std::min(o.innerTop, r);
                o.innerBottom = std::max(o.innerBottom, r);
            }
            o.outerTop = std::min(o.outerTop, r);
            o.outerBottom = std::max(o.outerBottom, r);
        }
        // Joins inside one column need no work, since its samples already span them. Columns lying
        // between two sparse samples get no entry and are not compared.
        if (previousColumn != INT32_MIN && previousColumn != c) {
            // The join between the previous sample and this one crosses both columns.
            for (const int col : {previousColumn, c}) {
                if (col < 0 || col >= width)
                    continue;
                ColumnOracle& o = columns[static_cast<size_t>(col)];
                // A step from row 40 in column 7 to row 90 in column 8 lets both columns reach
                // 40..90. This is a generous limit, as each really holds only part of the line.
                const int a = rowOf(previousValue);
                o.outerTop = std::min({o.outerTop, a, r});
                o.outerBottom = std::max({o.outerBottom, a, r});
            }
        }
        // Kept even when the column is outside the picture, so that the line entering from the
        // sample before the left edge widens the first column it reaches.
        previousColumn = c;
        previousValue = v[i];
    }
    return columns;
}

// Checks from both sides, with one pixel of tolerance: the stroke must cover the inner range and
// stay within the outer one. For inner 40..90 and outer 30..95 the top may be 29..41 and the
// bottom 89..96.
void expectColumnsShowTheirSamples(const std::vector<std::pair<int, int>>& drawn,
                                   const std::vector<ColumnOracle>& oracle, int areaTop) {
    ASSERT_EQ(drawn.size(), oracle.size());
    int checked = 0;
    for (size_t c = 0; c < drawn.size(); ++c) {
        const ColumnOracle& o = oracle[c];
        if (o.innerTop == INT32_MAX)
            continue;
        SCOPED_TRACE("column " + std::to_string(c) + " drawn " +
                     std::to_string(drawn[c].first - areaTop) + ".." +
                     std::to_string(drawn[c].second - areaTop) + " inner " +
                     std::to_string(o.innerTop) + ".." + std::to_string(o.innerBottom) + " outer " +
                     std::to_string(o.outerTop) + ".." + std::to_string(o.outerBottom));
        ASSERT_GE(drawn[c].first, 0) << "a column with samples is empty";
        const int top = drawn[c].first - areaTop;
        const int bottom = drawn[c].second - areaTop;
        // An inner top of 0 is treated as 1 because darkRowsPerColumn never reports the area's top
        // row.
        EXPECT_LE(top, std::max(o.innerTop, 1) + 1);
        EXPECT_GE(bottom, o.innerBottom - 1);
        EXPECT_GE(top, o.outerTop - 1);
        EXPECT_LE(bottom, o.outerBottom + 1);
        ++checked;
    }
    // Without this, an oracle that skipped nearly all columns would let the test pass having
    // compared almost nothing.
    EXPECT_GT(checked, static_cast<int>(drawn.size()) / 2);
}

TEST(PicturePainter, EveryColumnShowsTheRangeOfItsSamples) {
    struct Case {
        const char* name;
        int32_t count;
        double delta;
        double from, to;
        QSize size;
    };
    // The first window holds about 340000 samples for a picture 900 pixels wide, the second about
    // 1000 for 1300 pixels. The third trace covers 2 s to 121.98 s of a window from about -20 s to
    // 150 s, leaving empty columns at both ends.
    const Case cases[] = {
        {"many samples a column", 360000, 0.01, 100.0, 3500.0, QSize(900, 160)},
        {"about one sample a column", 2000, 0.05, 10.0, 60.0, QSize(1300, 160)},
        {"trace starts and ends inside", 6000, 0.02, -20.00037, 150.0, QSize(1000, 160)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureContent content = contentOf(noisyRow(c.count, c.delta, 7), c.from, c.to);
        const QImage image = paintedImage(content, c.size);
        const QRect area = layoutPicture(c.size, 1, false).waveforms[0];
        const auto drawn = darkRowsPerColumn(image, area);
        const auto oracle =
            columnOracle(content.rows[0], c.from, c.to, area.width(), area.height());
        expectColumnsShowTheirSamples(drawn, oracle, area.top());
        // Nothing is drawn in the columns before the trace's first sample.
        const int firstColumn = static_cast<int>(std::floor(
            (content.rows[0].startSeconds - c.from) / (c.to - c.from) * area.width() + 0.5));
        // Stopping one column early tolerates rounding. In the first two cases the trace starts
        // before the window, firstColumn is negative and the loop does not run.
        for (int x = 0; x < firstColumn - 1; ++x)
            EXPECT_EQ(drawn[static_cast<size_t>(x)].first, -1) << "column " << x;
    }
}

// The SVG holds the waveform as path coordinates in device pixels: the columns of its
// segments are the columns of the PNG.
TEST(PicturePainter, SvgPathsHoldTheColumnsOfThePicture) {
    const QSize size(900, 160);
    const PictureContent content = contentOf(noisyRow(90000, 0.01, 3), 50.0, 800.0);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The painter is declared after the generator, so it is destroyed first and ends the
        // painting, which completes the document in the buffer. Reading the buffer inside this
        // block would find it unfinished.
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        QPainter painter(&generator);
        paintPicture(painter, size, content);
    }
    const QString svg = QString::fromUtf8(buffer.data());

    const QRect area = layoutPicture(size, 1, false).waveforms[0];

    // The black strokes' segments, each column's extent.
    std::vector<std::pair<int, int>> fromSvg(static_cast<size_t>(area.width()), {-1, -1});
    const QRegularExpression group(
        QStringLiteral("stroke=\"#000000\"[^>]*>\\s*<path[^>]* d=\"([^\"]*)\""));
    const QRegularExpression point(QStringLiteral("[ML](-?[0-9.]+),(-?[0-9.]+)"));
    int segments = 0;
    for (auto g = group.globalMatch(svg); g.hasNext();) {
        const QString d = g.next().captured(1);
        std::vector<QPointF> points;
        for (auto p = point.globalMatch(d); p.hasNext();) {
            const auto m = p.next();
            // The path runs through the centres of the pixels it sets.
            points.emplace_back(m.captured(1).toDouble() - 0.5, m.captured(2).toDouble() - 0.5);
        }
        // Points are consumed in pairs, one M and one L for each segment; a polyline with shared
        // points would lose every second piece.
        for (size_t i = 0; i + 1 < points.size(); i += 2) {
            const QPointF a = points[i];
            const QPointF b = points[i + 1];
            if (std::max(a.x(), b.x()) < area.left() || std::min(a.x(), b.x()) > area.right())
                continue;
            ++segments;
            // Every column the segment passes gets the rows it spans there.
            const int x1 = static_cast<int>(a.x()), x2 = static_cast<int>(b.x());
            for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) {
                if (x < area.left() || x > area.right())
                    continue;
                auto& e = fromSvg[static_cast<size_t>(x - area.left())];
                // From (10, 20) to (14, 28), column 12 has t = 0.5 and row 24. A vertical segment
                // would divide by zero, so t is 0 and the two end rows below supply its extent.
                const double t = x1 == x2 ? 0.0 : (x - a.x()) / (b.x() - a.x());
                const int y = static_cast<int>(std::lround(a.y() + t * (b.y() - a.y())));
                const int ya = x == x1 ? static_cast<int>(a.y()) : y;
                const int yb = x == x2 ? static_cast<int>(b.y()) : y;
                const int lo = std::min(ya, yb), hi = std::max(ya, yb);
                // -1 means empty and would win every min, so the first row needs a test; for the
                // last row max handles it.
                e.first = e.first < 0 ? lo : std::min(e.first, lo);
                e.second = std::max(e.second, hi);
            }
        }
    }
    ASSERT_GT(segments, area.width()) << "no waveform path found in the SVG";
    const auto oracle = columnOracle(content.rows[0], 50.0, 800.0, area.width(), area.height());
    expectColumnsShowTheirSamples(fromSvg, oracle, area.top());
}

TEST(PicturePainter, WaveformFramesTheSamplesOfTheWindowOnly) {
    PictureRow row = noisyRow(1000, 0.1, 1);
    // The event begins after index 500, at about 52 s, so framing the whole trace instead of the
    // window would give visibly different limits.
    const PictureContent content = contentOf(row, 0.0, 30.0);  // before the event's half
    const RowDrawing drawing = drawRowWaveform(content.rows[0], content, QSize(500, 100));
    float lo = INFINITY, hi = -INFINITY;
    // Sample 280 lies at 2 + 280 x 0.1 = 30 s, on the window's edge, and counts as inside.
    for (int i = 0; i < 281; ++i) {  // samples at 2 s .. 30 s
        lo = std::min(lo, row.samples.values()[static_cast<size_t>(i)]);
        hi = std::max(hi, row.samples.values()[static_cast<size_t>(i)]);
    }
    EXPECT_DOUBLE_EQ(drawing.yMin, lo);
    EXPECT_DOUBLE_EQ(drawing.yMax, hi);

    // A window without samples of the row draws nothing.
    const PictureContent before = contentOf(row, -50.0, -10.0);
    EXPECT_TRUE(drawRowWaveform(before.rows[0], before, QSize(500, 100)).waveform.segments.empty());
}

// Labels about 6 pixels a character at the given seconds per pixel.
std::function<double(const std::string&)> textWidthAt(double secondsPerPixel) {
    return [=](const std::string& text) {
        return 6.0 * static_cast<double>(text.size()) * secondsPerPixel;
    };
}

TEST(TimeTicks, LabelledAtEveryZoomInBothForms) {
    const DateTime reference = DateTime::fromParts({2024, 4, 9, 23, 58, 0});
    struct Case {
        double from, to, secondsPerPixel;
        TimeAxisForm form;
        const char* leftDate;
        const char* firstLabel;
        const char* secondLabel;
    };
    // The reference is two minutes before midnight, so in the day-long UTC view the first tick is
    // the new date, 120 s in, and "02:00" follows at 7320 s. Counted in seconds, the same view has
    // ticks at 0 and 7200.
    const Case cases[] = {
        {10.0, 11.0, 0.001, TimeAxisForm::Utc, "2024-04-09", "23:58:10.0", "23:58:10.1"},
        {0.0, 600.0, 0.5, TimeAxisForm::Utc, "2024-04-09", "23:58", "23:59"},
        // A day that begins in the view has its date tick.
        {0.0, 86400.0, 45.0, TimeAxisForm::Utc, "2024-04-09", "2024-04-10", "02:00"},
        {10.0, 11.0, 0.001, TimeAxisForm::SecondsAfterReference, "", "10.0", "10.1"},
        {0.0, 86400.0, 45.0, TimeAxisForm::SecondsAfterReference, "", "0", "7200"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.to - c.from) + " s at " + std::to_string(c.secondsPerPixel));
        const TimeTicks ticks =
            timeTicks(reference, c.from, c.to, c.form, textWidthAt(c.secondsPerPixel));
        EXPECT_EQ(ticks.leftDate, c.leftDate);
        ASSERT_GE(ticks.ticks.size(), 2u);
        EXPECT_EQ(ticks.ticks[0].label, c.firstLabel);
        EXPECT_EQ(ticks.ticks[1].label, c.secondLabel);
    }
}

}  // namespace
}  // namespace kalvo
