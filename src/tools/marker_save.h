#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/error_report.h"
#include "sac/sac_header.h"
#include "sac/sac_markers.h"
#include "signal/calendar.h"

namespace kalvo {

/// A marker's new time: seconds after the file's reference time as the header stores them
/// (kUndefinedReal makes the marker undefined), or a UTC time, which the save turns into
/// seconds after the reference time the file holds when it is patched.
using MarkerTime = std::variant<float, UtcTime>;

/// A change of one marker of a file: its time, its label, or both.
struct MarkerChange {
    int marker = 0;                  ///< index in sacMarkerFields()
    std::optional<MarkerTime> time;  ///< left as it is when not given
    std::optional<SacText8> label;   ///< left as it is when not given; kUndefinedText8 undefines
};

/// What a pick save writes into one file.
struct MarkerSaveRequest {
    std::string path;  ///< used exactly as given
    std::vector<MarkerChange> changes;
    /// How long the save waits for another rewrite of the file to finish.
    int lockWaitMilliseconds = 2000;
};

/// What a pick save did.
struct MarkerSaveResult {
    /// The file's header before and after the save (equal when nothing changed or it failed).
    SacHeader before;
    SacHeader after;
    /// The changes that give every field the save changed its former bytes back: the undo.
    std::vector<MarkerChange> undo;
    /// Why nothing was written (the text of its log line); empty on success.
    std::string failure;

    bool ok() const { return failure.empty(); }
};

/// Patches the markers' fields in a file's header in place: only the bytes of the changed values
/// (4 each) and labels (8 each) change, written by one write call while the file is locked for
/// rewriting (BinaryFile::lockForRewrite); nothing is written when no byte changes. A file that
/// may not be rewritten in place (mayRewriteInPlace: a link, no write bit, not a SAC file the
/// reader accepts) or that is stored big-endian keeps every byte, as does a file for which a
/// time has no 32-bit value; then one line kLogSavePicks, a blank and why goes to `errors`.
MarkerSaveResult saveMarkers(const MarkerSaveRequest& request, ErrorReport& errors);

}  // namespace kalvo
