#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sac/sample_array.h"
#include "signal/calendar.h"
#include "signal/minmax_pyramid.h"

namespace kalvo {

/// How the time axis of a picture is labelled.
enum class TimeAxisForm {
    SecondsAfterReference,  ///< seconds after the picture's reference time
    Utc,                    ///< UTC date and time of day
};

/// A time marker drawn on a row: a pick (a, t0..t9) or the origin and end (o, f).
struct PictureMarker {
    std::string label;
    double seconds = 0.0;  ///< after the picture's reference time
    bool pick = true;      ///< a pick; otherwise o or f
    bool kept = true;      ///< saved in the file; false: held in memory only (drawn dashed)
};

/// One trace row of a picture: what it is called, where its samples lie in time and how they
/// are drawn.
struct PictureRow {
    std::string label;          ///< NET.STA.LOC.CHA
    std::string note;           ///< the processing applied ("BP 1-10 Hz, 4, zero-phase"), or empty
    double startSeconds = 0.0;  ///< time of sample 0 after the picture's reference time
    double delta = 0.0;         ///< sample interval, seconds
    SampleArray samples;
    /// Describes `samples`; built when missing.
    std::shared_ptr<const MinMaxPyramid> pyramid;
    float gain = 1.0f;
    std::vector<PictureMarker> markers;
    /// The row's own time window (seconds after the reference), where it is zoomed on its
    /// own; otherwise the picture's.
    std::optional<std::pair<double, double>> window;
    /// Frame the amplitudes by all samples of the trace, the gain scaling the waveform within
    /// that frame, as the window's rows do; otherwise by the samples in the window, gain
    /// included, as a figure of that window wants.
    bool frameWholeTrace = false;
};

/// Everything one picture shows: its rows from top to bottom on one time window.
struct PictureContent {
    /// The zero of the seconds axis; the time of every row and marker is counted from it.
    DateTime reference;
    double from = 0.0;  ///< left edge, seconds after the reference
    double to = 0.0;    ///< right edge, seconds after the reference
    TimeAxisForm axis = TimeAxisForm::SecondsAfterReference;
    std::string title;
    std::vector<PictureRow> rows;
};

enum class PictureFormat { Png, Svg, Pdf };

/// The format a picture file's name asks for (".png", ".svg", ".pdf" in either case).
std::optional<PictureFormat> pictureFormatOf(std::string_view path);

/// The extension of a format, with its dot.
std::string_view pictureExtension(PictureFormat format);

/// The time window a row shows: its own, or the picture's.
std::pair<double, double> rowWindow(const PictureRow& row, const PictureContent& content);

/// The first and last sample of a row that lie within from..to (0-based, inclusive), or
/// nothing when no sample does. Samples are at startSeconds + i x delta.
std::optional<std::pair<int64_t, int64_t>> samplesWithin(const PictureRow& row, double from,
                                                         double to);

}  // namespace kalvo
