#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error_report.h"
#include "tools/marker_save.h"
#include "trace/trace_record.h"

namespace kalvo {

/// What a pick key sets: `P` the first arrival a ("P"), `S` t0 ("S"), `1`..`9` t1..t9
/// ("T1".."T9").
struct PickKey {
    int marker = 0;  ///< index in sacMarkerFields()
    std::string label;
};
/// The pick of a key ('P', 'S', '1'..'9', either case), or none.
std::optional<PickKey> pickKeyFor(char key);

/// What one change of the picks did, for the status bar.
struct PickOutcome {
    bool changed = false;  ///< a marker changed in memory
    bool saved = false;    ///< and its file holds it
    std::string message;   ///< one line for the status bar
};

/// The pick changes made in the window: each is applied to the trace in memory (its header and
/// its markers) and saved into its file at once through saveMarkers; a file that may not be
/// rewritten keeps every byte, and the trace keeps the change in memory, marked unsaved. The
/// changes are undone in turn, last first, the file's bytes given back.
class PickEditor {
  public:
    /// Sets marker `marker` of trace `at` to the time of its sample `sample` (seconds after the
    /// reference time, b + sample x delta, as the header stores them) with `label`.
    PickOutcome setPick(std::vector<TraceRecord>& traces, std::size_t at, int marker,
                        int64_t sample, std::string_view label, ErrorReport& errors);
    /// Makes marker `marker` of trace `at` undefined, its value and its label.
    PickOutcome removeMarker(std::vector<TraceRecord>& traces, std::size_t at, int marker,
                             ErrorReport& errors);
    /// Undoes the last change not yet undone.
    PickOutcome undo(std::vector<TraceRecord>& traces, ErrorReport& errors);
    bool canUndo() const { return !m_steps.empty(); }
    /// Forgets every change (the traces were loaded again).
    void clear() { m_steps.clear(); }

  private:
    struct Step {
        std::size_t at = 0;
        std::string path;
        int marker = 0;
        float value = 0.0f;  ///< the marker before the change, in memory
        SacText8 label;
        bool unsaved = false;
        std::vector<MarkerChange> fileUndo;  ///< empty when the file was not changed
        std::string what;                    ///< the change, for the undo's message
    };
    PickOutcome change(std::vector<TraceRecord>& traces, std::size_t at, int marker, float value,
                       const SacText8& label, const std::string& what, ErrorReport& errors);
    std::vector<Step> m_steps;
};

/// The text of a marker for the status bar: "t0 S 2024-04-09T10:04:12.345 (48.785713 s)",
/// with "not saved" for one held in memory only.
std::string markerText(const SacHeader& header, const TraceMarker& marker);

}  // namespace kalvo
