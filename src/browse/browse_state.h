#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browse/listed_file.h"
#include "browse/view_options.h"
#include "sac/sac_header.h"
#include "sac/sac_inspection.h"
#include "sac/sample_array.h"
#include "signal/calendar.h"
#include "signal/minmax_pyramid.h"
#include "signal/statistics.h"
#include "trace/selection.h"
#include "trace/trace_drawing.h"
#include "trace/trace_record.h"

namespace kalvo {

/// How a load reads the listed files.
struct LoadSettings {
    /// "Remove Gaps": samples equal to -12345 (the gap marker) are read as the header's depmen.
    bool removeGaps = false;
    /// The load reads and corrects the headers only, and reads the samples only of the traces
    /// whose header (as loaded) `samplesOf` accepts, when it is given (for a command that reads
    /// what it needs itself): the other traces have empty sample arrays.
    bool headersOnly = false;
    std::function<bool(const SacHeader&)> samplesOf;
};

/// What the browse procedures and the tools share, window or not: the listed files, the loaded
/// traces, the current trace, the folder, the reference time, the selection and the options.
/// One object, owned by the main window or a command, passed by reference; what the window
/// shows besides is its own state (ui/window_state.h).
struct BrowseState {
    /// The traces the last scan listed and the load read, the first file listed at index 0.
    std::vector<TraceRecord> traces;

    /// Every file of the last scan that looked like SAC, in the folder's order, as the scan
    /// inspected it before changing anything: the load takes the headers of the listed ones
    /// from here rather than reading them again.
    struct ScannedSac {
        std::string path;
        int32_t ordinal = 0;  ///< position in the folder's file order
        int32_t row = -1;     ///< the index of the trace it is listed as (its row), or -1
        SacInspection inspection;
    };
    std::vector<ScannedSac> scannedSac;

    // Shared scalars and buffers.
    /// How the load reads the listed files.
    LoadSettings loadSettings;
    /// Index in `traces` of the trace the window's operations act on; -1 before any.
    int32_t currentIndex = -1;
    int32_t currentRow = 0;  ///< the trace row the window's operations draw into
    std::string folder;      ///< the folder listed, with a trailing "/"
    /// The zero of the common time axis: the minute of the earliest first sample of the load.
    DateTime referenceTime;
    /// Seconds of the common time axis: where the views end; 0 until a load placed traces on
    /// the axis since the last folder change.
    double timeAxisEnd = 0.0;
    /// The range selected on the traces, as the three selection texts hold it.
    Selection selection;

    bool zoomAll = false;  ///< "Zoom All": a range selection zooms every trace
    ViewOptions options;   ///< the Options menu's choices

    /// The files (miniSEED segments) the last scan listed, the trace at index k from
    /// listedFiles[k]. Element 0 always exists (the window's first file row is permanent); it is
    /// stale while nothing is listed.
    std::vector<ListedFile> listedFiles{ListedFile{}};

    /// Makes `count` fresh traces, discarding all previous ones with what was derived of them.
    void resetTraces(int32_t count);

    /// The number of traces: the files (miniSEED segments) the last scan listed, which the
    /// load then reads.
    int32_t traceCount() const { return static_cast<int32_t>(traces.size()); }

    /// The trace at `index`; throws std::out_of_range outside 0..traceCount() - 1.
    TraceRecord& traceAt(int32_t index);
    const TraceRecord& traceAt(int32_t index) const;

    /// The trace at `index` drawn into trace row `row` through iBegin..iEnd from `samples`: its
    /// interval, count, gain and start on the common axis, and the axis' end.
    TraceDrawing drawingOf(int32_t index, int32_t row, int32_t iBegin, int32_t iEnd,
                           SampleArray samples, std::shared_ptr<const MinMaxPyramid> pyramid,
                           std::shared_ptr<const DetrendedSamples> detrended = nullptr) const;

    /// referenceTime once a load placed traces on the common time axis since the last folder
    /// change; empty before.
    std::optional<DateTime> axisReference() const {
        return timeAxisEnd > 0.0 ? std::optional<DateTime>(referenceTime) : std::nullopt;
    }

    /// Whether trace row k's file takes part in the batch tools (fileCheck(k) checked).
    bool isRowChecked(int32_t k) const;
};

}  // namespace kalvo
