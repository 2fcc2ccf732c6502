/*
 * Turns keys into picks and changes trace markers in memory and on disk, one at a time. setPick
 * and removeMarker each come down to a value and a label for change, which records the old state,
 * tries the file, then updates the header and rebuilds the marker list from it. The record goes on
 * a stack that undo takes from the top. Header and marker list must change together, and a step
 * finds its trace again by index and path.
 */
#include "tools/pick_editing.h"

#include <algorithm>

#include "signal/calendar.h"
#include "tools/pick_list.h"

namespace kalvo {

namespace {

class NoReport final : public ErrorReport {
  public:
    void failed(std::string_view) override {}
};

std::string traceName(const TraceRecord& trace) {
    const TraceMeta& m = trace.meta;
    return m.network + "." + m.station + "." + m.location + "." + m.channel;
}

// The markers of a header, those held in memory only still marked so.
void refreshMarkers(TraceRecord& trace, int changed, bool changedUnsaved) {
    // The rebuild from the header cannot know the unsaved flags, so the fields that carry them are
    // noted first. The changed field is left out because its flag comes from changedUnsaved alone.
    std::vector<int> unsaved;
    for (const TraceMarker& m : trace.markers)
        if (m.unsaved && m.field != changed)
            unsaved.push_back(m.field);
    if (changedUnsaved)
        unsaved.push_back(changed);
    trace.markers = markersOf(trace.sac);
    for (TraceMarker& m : trace.markers)
        m.unsaved = std::find(unsaved.begin(), unsaved.end(), m.field) != unsaved.end();
}

// A marker missing from the list, such as one about to be set for the first time, counts as saved.
bool isUnsaved(const TraceRecord& trace, int marker) {
    for (const TraceMarker& m : trace.markers)
        if (m.field == marker)
            return m.unsaved;
    return false;
}

}  // namespace

std::optional<PickKey> pickKeyFor(char key) {
    if (key == 'P' || key == 'p')
        return PickKey{sacMarkerIndex("a"), "P"};
    if (key == 'S' || key == 's')
        return PickKey{sacMarkerIndex("t0"), "S"};
    // '3' gives the marker t3 with the label "T3". '0' gives no pick; t0 is reached through S.
    if (key >= '1' && key <= '9')
        return PickKey{sacMarkerIndex(std::string("t") + key), std::string("T") + key};
    return std::nullopt;
}

std::string markerText(const SacHeader& header, const TraceMarker& marker) {
    // A time that cannot be worked out shows as "-", and NoReport drops the message about it.
    NoReport silent;
    std::string text = std::string(marker.definition().name) + " " + marker.shownLabel() + " " +
                       isoTimeAfterReference(header, marker.seconds, silent).value_or("-") + " (" +
                       markerSecondsText(marker.seconds) + " s)";
    if (marker.unsaved)
        text += ", not saved";
    return text;
}

PickOutcome PickEditor::setPick(std::vector<TraceRecord>& traces, std::size_t at, int marker,
                                int64_t sample, std::string_view label, ErrorReport& errors) {
    const TraceRecord& trace = traces.at(at);
    // Computed in double and narrowed to float, the header's own precision, when passed to change.
    // With b = -2, delta = 0.5 and sample 10 this is 3 s.
    const double seconds =
        static_cast<double>(trace.sac.b) + static_cast<double>(sample) * trace.sac.delta;
    const std::string what =
        std::string(label) + " (" +
        std::string(sacMarkerFields().at(static_cast<std::size_t>(marker)).name) + ")";
    return change(traces, at, marker, static_cast<float>(seconds), SacText8(label), what, errors);
}

PickOutcome PickEditor::removeMarker(std::vector<TraceRecord>& traces, std::size_t at, int marker,
                                     ErrorReport& errors) {
    const SacMarkerField& field = sacMarkerFields().at(static_cast<std::size_t>(marker));
    const std::string what = "removal of " + std::string(field.name);
    return change(traces, at, marker, kUndefinedReal, SacText8(kUndefinedText8), what, errors);
}

PickOutcome PickEditor::change(std::vector<TraceRecord>& traces, std::size_t at, int marker,
                               float value, const SacText8& label, const std::string& what,
                               ErrorReport& errors) {
    TraceRecord& trace = traces.at(at);
    const SacMarkerField& field = sacMarkerFields().at(static_cast<std::size_t>(marker));
    Step step;
    step.at = at;
    step.path = trace.path;
    step.marker = marker;
    // The old value, label and flag must be read before the assignments and refreshMarkers below
    // overwrite them.
    step.value = trace.sac.*field.value;
    step.label = trace.sac.*field.label;
    step.unsaved = isUnsaved(trace, marker);
    step.what = what;

    // The file comes first: its outcome decides the unsaved flag, and the undo changes it hands
    // back go into the step. A failed save still changes memory and still makes a step, so undo
    // works either way.
    const MarkerSaveResult saved =
        saveMarkers({trace.path, {{marker, value, label}}, 2000}, errors);
    step.fileUndo = saved.undo;
    trace.sac.*field.value = value;
    trace.sac.*field.label = label;
    refreshMarkers(trace, marker, !saved.ok());
    m_steps.push_back(std::move(step));

    PickOutcome outcome;
    outcome.changed = true;
    outcome.saved = saved.ok();
    const std::string done =
        value == kUndefinedReal ? std::string(field.name) + " removed from " + traceName(trace)
                                : what + " set on " + traceName(trace) + " at " +
                                      isoTimeAfterReference(trace.sac, value, errors).value_or("-");
    outcome.message =
        saved.ok() ? done + ", saved" : done + ", kept in memory only: " + saved.failure;
    return outcome;
}

PickOutcome PickEditor::undo(std::vector<TraceRecord>& traces, ErrorReport& errors) {
    PickOutcome outcome;
    if (m_steps.empty()) {
        outcome.message = "No pick change to undo";
        return outcome;
    }
    const Step step = m_steps.back();
    m_steps.pop_back();
    // The step is already off the stack, so one whose trace is gone or replaced is dropped, and
    // the next undo tries the one before it.
    if (step.at >= traces.size() || traces[step.at].path != step.path) {
        outcome.message = "No pick change to undo";
        return outcome;
    }
    TraceRecord& trace = traces[step.at];
    const SacMarkerField& field = sacMarkerFields().at(static_cast<std::size_t>(step.marker));
    trace.sac.*field.value = step.value;
    trace.sac.*field.label = step.label;
    refreshMarkers(trace, step.marker, step.unsaved);
    outcome.changed = true;
    outcome.saved = true;
    if (!step.fileUndo.empty()) {
        // Memory is already restored here, so after a failed write the trace shows the old marker
        // and the outcome still counts as changed.
        const MarkerSaveResult restored = saveMarkers({trace.path, step.fileUndo, 2000}, errors);
        outcome.saved = restored.ok();
        if (!restored.ok()) {
            outcome.message = "Undone in memory, the file not restored: " + restored.failure;
            return outcome;
        }
    }
    outcome.message = "Undone: " + step.what + " on " + traceName(trace);
    return outcome;
}

}  // namespace kalvo
