/*
 * Lays out a picture of trace rows, paints it, and writes it as PNG, SVG or PDF. writePictureFile
 * has renderInto open a painter on the device of the chosen format, and paintPicture does the same
 * work on each of them. It takes its rectangles from layoutPicture and, row by row, draws texts
 * and time axis, then the reduced waveform from drawRowWaveform, then the markers on top. The
 * bytes collect in memory and go to the file layer only after rendering has succeeded.
 */
#include "display/picture_painter.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QImageWriter>
#include <QPageSize>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgGenerator>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "display/plot_math.h"
#include "display/time_ticks.h"
#include "display/trace_surface.h"
#include "sac/file_layer.h"

namespace kalvo {

namespace {

// All in picture pixels. The label and amplitude widths are taken off the left and right of each
// band, and kAxisLabelHeight is the strip above the plot area that holds the time labels.
constexpr int kMargin = 8;
constexpr int kTitleHeight = 30;
constexpr int kLabelWidth = 200;
constexpr int kAmplitudeWidth = 78;
constexpr int kRowGap = 4;
constexpr int kAxisLabelHeight = 12;

const QColor kWaveColour(0, 0, 0);
const QColor kAxisColour(150, 150, 150);
const QColor kTickColour(255, 0, 0);
const QColor kTextColour(64, 64, 64);
const QColor kPickColour(0, 90, 220);
const QColor kOriginColour(200, 110, 0);

QFont pictureFont(double points, bool fixed) {
    QFont font = fixed ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QFont();
    // The size is in points, so its pixel height depends on the device's resolution; the SVG and
    // PDF devices are set to 96 dots per inch for that reason.
    font.setPointSizeF(points);
    return font;
}

// The range of the samples first..last (0-based) of the pyramid's samples.
SampleRange rangeOf(const MinMaxPyramid& pyramid, int64_t first, int64_t last) {
    // The pyramid counts positions from 1 in 32 bits, so the 0-based indices are shifted by one,
    // and last + 1 has to fit an int32_t.
    return pyramid.range(static_cast<int32_t>(first + 1), static_cast<int32_t>(last + 1));
}

std::shared_ptr<const MinMaxPyramid> pyramidOf(const PictureRow& row) {
    // A pyramid built for other samples would give wrong ranges, so the row's own is used only if
    // it describes these samples. Otherwise one is built here, at the cost of a pass over the
    // whole trace.
    if (row.pyramid && row.pyramid->describes(row.samples))
        return row.pyramid;
    return std::make_shared<const MinMaxPyramid>(row.samples);
}

void paintText(QPainter& painter, QPointF topLeft, const QString& text) {
    const QFontMetricsF metrics(painter.font());
    // drawText puts the baseline at the given y; adding the ascent makes the point the top of the
    // text instead.
    painter.drawText(QPointF(topLeft.x(), topLeft.y() + metrics.ascent()), text);
}

}  // namespace

PictureLayout layoutPicture(QSize size, int rowCount, bool withTitle) {
    PictureLayout layout;
    int top = kMargin;
    if (withTitle) {
        layout.title = QRect(kMargin, top, size.width() - 2 * kMargin, kTitleHeight);
        top += kTitleHeight;
    }
    // Without rows both lists stay empty, and the division by rowCount below is not reached.
    if (rowCount < 1)
        return layout;
    const int available = std::max(0, size.height() - top - kMargin);
    const double band = static_cast<double>(available) / rowCount;
    for (int i = 0; i < rowCount; ++i) {
        // Each edge is rounded from the exact position instead of adding up rounded heights, so
        // errors do not pile up and neighbours share an edge. With 100 pixels for 3 rows the edges
        // are 0, 33, 67 and 100, giving heights of 33, 34 and 33.
        const int y0 = top + static_cast<int>(std::lround(band * i));
        const int y1 = top + static_cast<int>(std::lround(band * (i + 1)));
        const QRect rowRect(kMargin, y0, size.width() - 2 * kMargin, std::max(1, y1 - y0));
        layout.rows.push_back(rowRect);
        // For a picture 1000 pixels wide the band spans columns 8..991 and the plot area 208..913,
        // which is 706 columns.
        const int left = rowRect.left() + kLabelWidth;
        const int right = rowRect.right() - kAmplitudeWidth;
        const int areaTop = rowRect.top() + kAxisLabelHeight;
        // This QRect constructor includes both corners, so the maxima keep the area at least one
        // pixel wide and high in a picture that is too small. The entry has the same index as its
        // band in rows.
        layout.waveforms.emplace_back(
            QPoint(left, areaTop),
            QPoint(std::max(left, right), std::max(areaTop, rowRect.bottom() - kRowGap)));
    }
    return layout;
}

RowDrawing drawRowWaveform(const PictureRow& row, const PictureContent& content, QSize area) {
    RowDrawing drawing;
    const auto [from, to] = rowWindow(row, content);
    const auto within = samplesWithin(row, from, to);
    // The default drawing has lastColumn -1 below firstColumn 0, which paintPicture takes as a row
    // with nothing to show.
    if (!within || area.width() < 1 || area.height() < 1)
        return drawing;
    const std::shared_ptr<const MinMaxPyramid> pyramid = pyramidOf(row);
    const int64_t count = row.samples.size();
    AmplitudeFrame frame;
    // Framing the whole trace uses the range of all samples without the gain, so the frame stays
    // the same whichever window is shown. Otherwise the frame follows the samples in the window
    // with the gain applied.
    if (row.frameWholeTrace) {
        const SampleRange all = rangeOf(*pyramid, 0, count - 1);
        frame = frameAmplitudes(all.min, all.max);
    } else {
        const SampleRange shown = rangeOf(*pyramid, within->first, within->second);
        const float gainedMin = shown.min * row.gain;
        const float gainedMax = shown.max * row.gain;
        // A negative gain swaps the extremes: -2..3 times -1 gives 2 and -3, which is put back in
        // order as -3..2.
        frame = frameAmplitudes(std::min(gainedMin, gainedMax), std::max(gainedMin, gainedMax));
    }
    drawing.yMin = frame.yMin;
    drawing.yMax = frame.yMax;

    // One sample beyond each edge, so that the line leaves the area where the trace goes on.
    const int64_t first = std::max<int64_t>(0, within->first - 1);
    const int64_t last = std::min<int64_t>(count - 1, within->second + 1);

    WaveformGeometry geometry;
    // One yStep of margin is left above and below the frame. The larger amplitude is passed as the
    // top, so values grow upwards while pixel rows count downwards.
    geometry.mapping = ScaleMapping(from, frame.yMax + frame.yStep, to, frame.yMin - frame.yStep,
                                    area.width(), area.height());
    // Vertex 0 is the pen's first position, one sample interval before sample `first`, at
    // that sample's value; vertex k >= 1 is sample first + k - 1.
    geometry.delta = static_cast<float>(row.delta);
    // With a start of 10 s, an interval of 0.5 s and first = 4, sample 4 lies at 12 s and the pen
    // starts at 11.5 s.
    geometry.xStart = row.startSeconds + static_cast<double>(first) * row.delta - row.delta;
    geometry.iStart = static_cast<int32_t>(first + 1);
    geometry.iEnd = static_cast<int32_t>(last + 1);
    geometry.gain = row.gain;
    drawing.waveform = reducedWaveform(geometry, *pyramid);

    const double tFirst = row.startSeconds;
    const double tLast = row.startSeconds + static_cast<double>(count - 1) * row.delta;
    // These are the ends of the whole trace, not of the window, clamped to the area. paintPicture
    // clips to them, which hides the lead-in before the first sample when the trace begins inside
    // the window.
    drawing.firstColumn = std::clamp(geometry.mapping.column(tFirst), 0, area.width() - 1);
    drawing.lastColumn = std::clamp(geometry.mapping.column(tLast), 0, area.width() - 1);
    return drawing;
}

void paintPicture(QPainter& painter, QSize size, const PictureContent& content) {
    // The painter must already be active on its device; renderInto sees to that for each format.
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    const PictureLayout layout =
        layoutPicture(size, static_cast<int>(content.rows.size()), !content.title.empty());
    if (!content.title.empty()) {
        painter.setPen(Qt::black);
        painter.setFont(pictureFont(12, false));
        painter.drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(content.title));
    }

    const QFont labelFont = pictureFont(9, true);
    const QFont axisFont = pictureFont(7, false);
    for (size_t i = 0; i < content.rows.size(); ++i) {
        const PictureRow& row = content.rows[i];
        const QRect band = layout.rows[i];
        const QRect area = layout.waveforms[i];

        // Labels and axis texts lie outside the plot area, so no clip may be in force while they
        // are painted.
        painter.setClipping(false);
        painter.setPen(Qt::black);
        painter.setFont(labelFont);
        paintText(painter, QPointF(band.left(), area.top()), QString::fromStdString(row.label));
        if (!row.note.empty()) {
            painter.setFont(axisFont);
            painter.setPen(kTextColour);
            paintText(painter, QPointF(band.left(), area.top() + 16),
                      QString::fromStdString(row.note));
        }

        // The time axis along the top of the area, its labels above it.
        painter.setFont(axisFont);
        painter.setPen(kAxisColour);
        painter.drawLine(area.topLeft(), area.topRight());
        const auto [from, to] = rowWindow(row, content);
        // Ticks and markers share this factor. With 2 s per pixel and an area starting at column
        // 208, a time 100 s after the window's start falls at 208 + 50 = 258.
        const double secondsPerPixel = (to - from) / std::max(1, area.width());
        const QFontMetricsF axisMetrics(axisFont);
        const TimeTicks ticks =
            timeTicks(content.reference, from, to, content.axis, [&](const std::string& text) {
                // The tick chooser works in seconds, so the label's pixel width is converted: 40
                // pixels at 2 s per pixel count as 80 s.
                return axisMetrics.horizontalAdvance(QString::fromStdString(text)) *
                       secondsPerPixel;
            });
        if (!ticks.leftDate.empty()) {
            painter.setPen(kTextColour);
            paintText(painter, QPointF(band.left(), band.top()),
                      QString::fromStdString(ticks.leftDate));
        }
        for (const TimeTick& tick : ticks.ticks) {
            const int column = devicePixel(area.left() + (tick.seconds - from) / secondsPerPixel);
            painter.setPen(kTickColour);
            painter.drawLine(column, area.top(), column, area.top() + 5);
            const QString text = QString::fromStdString(tick.label);
            // A label that would run past the band is dropped while its tick mark stays. The limit
            // is the band and not the plot area, so a label may reach over the amplitude column.
            if (column + 2 + axisMetrics.horizontalAdvance(text) <= band.right()) {
                painter.setPen(kTextColour);
                paintText(painter, QPointF(column + 2, band.top()), text);
            }
        }

        const RowDrawing drawing = drawRowWaveform(row, content, area.size());
        // Amplitude labels at the right: the top and bottom of the frame (none without
        // samples in the window).
        if (drawing.lastColumn >= drawing.firstColumn) {
            painter.setPen(kTextColour);
            // The numbers are the ends of the frame itself; the area's edges lie one yStep further
            // out.
            paintText(painter, QPointF(area.right() + 4, area.top()),
                      QString::fromStdString(formatAmplitude(static_cast<float>(drawing.yMax))));
            const QFontMetricsF metrics(axisFont);
            paintText(painter, QPointF(area.right() + 4, area.bottom() - metrics.height()),
                      QString::fromStdString(formatAmplitude(static_cast<float>(drawing.yMin))));
        }
        painter.setPen(kAxisColour);
        painter.drawLine(area.right() + 1, area.top(), area.right() + 1, area.bottom());

        // The waveform: the reduced segments as one path, clipped to the columns the trace
        // covers.
        if (!drawing.waveform.segments.empty() && drawing.lastColumn >= drawing.firstColumn) {
            // Both columns belong to the trace, hence the + 1: columns 10..12 are three pixels
            // wide.
            painter.setClipRect(QRect(area.left() + drawing.firstColumn, area.top(),
                                      drawing.lastColumn - drawing.firstColumn + 1, area.height()));
            if (painter.device()->devType() == QInternal::Image) {
                // Raster pictures are painted exactly as the rows on screen.
                painter.save();
                // The segments are relative to the area's corner. The surrounding save and restore
                // keep this shift from moving the markers and the rows that follow.
                painter.translate(area.left(), area.top());
                paintPixelSegments(painter, drawing.waveform.segments, kWaveColour);
                painter.restore();
            } else {
                // Vector pictures get the same segments as one path, in picture pixels through
                // the pixels' centres (where the raster painter sets them).
                QPainterPath path;
                const QPointF origin(area.left() + 0.5, area.top() + 0.5);
                for (const PixelSegment& s : drawing.waveform.segments) {
                    // Each segment starts with its own moveTo, so segments that do not touch are
                    // not joined by a stray line.
                    path.moveTo(origin + QPointF(s.x1, s.y1));
                    path.lineTo(origin + QPointF(s.x2, s.y2));
                }
                QPen pen(kWaveColour);
                // A cosmetic pen keeps its width of one whatever transformation the painter
                // applies.
                pen.setCosmetic(true);
                pen.setWidth(1);
                // A square cap adds half the pen width at each end. A segment from row 3 to row 7
                // runs between pixel centres, a length of 4, and so covers all five rows.
                pen.setCapStyle(Qt::SquareCap);
                painter.setRenderHint(QPainter::Antialiasing, false);
                painter.strokePath(path, pen);
            }
            // The marker labels may extend beyond the columns the trace covers, so the clip ends
            // here.
            painter.setClipping(false);
        }

        // Markers: a vertical line at each time with its label beside it.
        for (const PictureMarker& marker : row.markers) {
            // Markers exactly on either edge of the window are still drawn.
            if (marker.seconds < from || marker.seconds > to)
                continue;
            const int column = devicePixel(area.left() + (marker.seconds - from) / secondsPerPixel);
            QPen pen(marker.pick ? kPickColour : kOriginColour);
            pen.setStyle(marker.kept ? Qt::SolidLine : Qt::DashLine);
            painter.setPen(pen);
            painter.drawLine(column, area.top(), column, area.bottom());
            painter.setFont(axisFont);
            paintText(painter, QPointF(column + 2, area.top() + 10),
                      QString::fromStdString(marker.label));
        }
    }
}

namespace {

// The picture's bytes are made in memory and written through the file layer, which puts them
// under their name only when complete.
void renderInto(QIODevice& name, PictureFormat format, QSize size, const PictureContent& content) {
    switch (format) {
        case PictureFormat::Png: {
            QImage image(size, QImage::Format_RGB32);
            // QImage is null when the size is not positive or its memory cannot be allocated;
            // painting on it would fail.
            if (image.isNull())
                throw std::runtime_error("cannot make a picture of " +
                                         std::to_string(size.width()) + "x" +
                                         std::to_string(size.height()) + " pixels");
            {
                // The inner block ends the painter before the image is encoded.
                QPainter painter(&image);
                paintPicture(painter, size, content);
            }
            QImageWriter writer(&name, "PNG");
            if (!writer.write(image))
                throw std::runtime_error(writer.errorString().toStdString());
            return;
        }
        case PictureFormat::Svg: {
            QSvgGenerator generator;
            // Device, size and view box have to be set before the painter begins. The view box
            // equals the size, so one SVG unit is one picture pixel.
            generator.setOutputDevice(&name);
            generator.setSize(size);
            generator.setViewBox(QRect(QPoint(0, 0), size));
            generator.setTitle(QString::fromStdString(content.title));
            generator.setResolution(96);
            QPainter painter;
            if (!painter.begin(&generator))
                throw std::runtime_error("cannot write SVG");
            paintPicture(painter, size, content);
            // Ended explicitly because the destructor would discard the result, and a failure to
            // finish would go unnoticed.
            if (!painter.end())
                throw std::runtime_error("cannot write SVG");
            return;
        }
        case PictureFormat::Pdf: {
            QPdfWriter writer(&name);
            writer.setResolution(96);
            writer.setPageMargins(QMarginsF(0, 0, 0, 0));
            // A page is measured in points, 72 to the inch, and the writer paints 96 units to the
            // inch. A width of 960 pixels becomes 720 points, or 10 inches, which is 960 units
            // again; with zero margins the picture fills the page.
            writer.setPageSize(QPageSize(
                QSizeF(size.width() * 72.0 / 96.0, size.height() * 72.0 / 96.0), QPageSize::Point));
            writer.setTitle(QString::fromStdString(content.title));
            QPainter painter;
            if (!painter.begin(&writer))
                throw std::runtime_error("cannot write PDF");
            paintPicture(painter, size, content);
            if (!painter.end())
                throw std::runtime_error("cannot write PDF");
            return;
        }
    }
}

}  // namespace

void writePictureFile(const std::string& path, PictureFormat format, QSize size,
                      const PictureContent& content) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // If rendering throws, writeOutputFile is not reached.
    renderInto(buffer, format, size, content);
    buffer.close();
    // A reference to the buffer's own bytes, valid because the buffer outlives the write below.
    const QByteArray& bytes = buffer.data();
    const OutputKind kind = format == PictureFormat::Png   ? OutputKind::Png
                            : format == PictureFormat::Svg ? OutputKind::Svg
                                                           : OutputKind::Pdf;
    writeOutputFile(path, kind, [&](BinaryFile& out) {
        out.writeBytes(
            1, std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
    });
}

void writePictureFile(const std::string& path, PictureFormat format, int width, int height,
                      const PictureContent& content) {
    writePictureFile(path, format, QSize(width, height), content);
}

}  // namespace kalvo
