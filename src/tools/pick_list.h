#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_report.h"
#include "sac/sac_header.h"
#include "sac/sac_markers.h"
#include "trace/trace_record.h"

namespace kalvo {

/// One marker of one file as the pick lists show it.
struct PickRow {
    std::string path;
    /// The stream codes of sacTraceMeta: knetwk, kstnm, khole and kcmpnm, empty when undefined.
    std::string network, station, location, channel;
    std::string field;                 ///< "a", "t0", ...
    std::optional<std::string> label;  ///< the label, if defined
    /// The absolute time, ISO 8601 UTC with milliseconds; none without a valid reference date.
    std::optional<std::string> time;
    double seconds = 0.0;  ///< after the file's reference time
};

/// The rows of the markers of one file with this header (station and component as the caller
/// shows them). What the reference date's conversion finds wrong goes to `errors`.
std::vector<PickRow> pickRows(const std::string& path, const SacHeader& header,
                              const std::vector<TraceMarker>& markers, ErrorReport& errors);

/// A marker's seconds in the shortest text that reads back as the same 32-bit value ("12.345").
std::string markerSecondsText(double seconds);

/// The rows as a CSV file: a heading line, then one line per row (file, network, station,
/// location, channel, field, label, UTC time, seconds), each ending in CR LF as Kalvo's text
/// files do. Numbers take `decimalPoint`; the cells are separated by "," or, where the decimal
/// point is a comma, by ";". Cells holding the separator, a quote or a line end are quoted.
std::vector<std::string> picksCsvLines(const std::vector<PickRow>& rows,
                                       std::string_view decimalPoint);

/// The rows of every marker of the traces, in their order: what File > "Save Picks As..."
/// writes, markers held in memory only included.
std::vector<PickRow> tracePickRows(const std::vector<TraceRecord>& traces, ErrorReport& errors);

/// Writes the rows as a CSV file (picksCsvLines) to `path`, which holds the whole old or the
/// whole new text at every moment. Throws FileError.
void writePicksCsv(const std::string& path, const std::vector<PickRow>& rows,
                   std::string_view decimalPoint);

}  // namespace kalvo
