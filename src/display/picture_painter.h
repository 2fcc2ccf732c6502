#pragma once

#include <QPainter>
#include <QRect>
#include <QSize>

#include <string>
#include <vector>

#include "display/waveform_reduction.h"
#include "tools/trace_picture.h"

namespace kalvo {

/// Where the parts of a picture lie, in device pixels.
struct PictureLayout {
    QRect title;                   ///< empty without a title
    std::vector<QRect> rows;       ///< each row's whole band
    std::vector<QRect> waveforms;  ///< the plot area of each row, inside its band
};

/// The bands of `rowCount` rows in a picture of `size` pixels (rows of equal height, a label
/// column at the left, the amplitude labels at the right).
PictureLayout layoutPicture(QSize size, int rowCount, bool withTitle);

/// What a row's plot area shows: its waveform's device segments (relative to the area's
/// top-left corner) and the amplitude frame they were drawn in.
struct RowDrawing {
    WaveformDrawing waveform;
    double yMin = 0.0;  ///< the framed range of the samples in the window
    double yMax = 0.0;
    /// Columns of the area the trace covers (its first and last sample, within the area).
    int firstColumn = 0;
    int lastColumn = -1;
};

/// The waveform of one row in an area of `area` pixels over content.from..content.to: every
/// device column shows the range of the samples in it, as on the trace rows of the window
/// (the same min/max reduction).
RowDrawing drawRowWaveform(const PictureRow& row, const PictureContent& content, QSize area);

/// Paints the picture onto any device (an image, an SVG or a PDF page) of `size` pixels:
/// the title, then per row its label and note, the time axis with its labels, the amplitude
/// labels, the waveform (as vector paths on vector devices) and the markers.
void paintPicture(QPainter& painter, QSize size, const PictureContent& content);

/// Writes the picture as `format` to `path` through a temporary file that takes the name
/// only when complete. Throws std::runtime_error (FileError) naming the path on failure; an
/// existing file is replaced only when it is a picture of that format that may be rewritten.
void writePictureFile(const std::string& path, PictureFormat format, QSize size,
                      const PictureContent& content);

/// The same with the size as two numbers, as the command line hands it over.
void writePictureFile(const std::string& path, PictureFormat format, int width, int height,
                      const PictureContent& content);

}  // namespace kalvo
