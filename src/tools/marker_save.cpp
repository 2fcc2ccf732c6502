/*
 * Applies a list of marker changes to one SAC file's header as a single all-or-nothing step. The
 * file is opened for rewriting first, and the header is read through that handle, so UTC times are
 * converted against the reference time the file holds now. The changes go into a copy, and the
 * patch receives both the old and the new header. An exception from any step ends in one handler,
 * which turns it into the result's failure text and a log line.
 */
#include "tools/marker_save.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>

#include "sac/file_layer.h"
#include "sac/log_prefixes.h"
#include "sac/sac_writer.h"
#include "tools/header_save.h"

namespace kalvo {

namespace {

float storedSeconds(const MarkerTime& time, const SacHeader& header, const SacMarkerField& field,
                    ErrorReport& errors) {
    // Seconds pass through unconverted, so kUndefinedReal and the values of an undo keep their
    // exact 32 bits.
    if (const float* seconds = std::get_if<float>(&time))
        return *seconds;
    const double seconds = secondsAfterReference(header, std::get<UtcTime>(time), errors);
    // Checked while still a double, because narrowing a value beyond float's range is undefined
    // behaviour.
    if (!std::isfinite(seconds) || std::fabs(seconds) > std::numeric_limits<float>::max())
        throw std::runtime_error(std::string(field.name) +
                                 ": the time lies too far from the file's reference time");
    return static_cast<float>(seconds);
}

}  // namespace

MarkerSaveResult saveMarkers(const MarkerSaveRequest& request, ErrorReport& errors) {
    MarkerSaveResult result;
    try {
        int64_t size = 0;
        BinaryFile file =
            BinaryFile::openForRewrite(request.path, &size, request.lockWaitMilliseconds);
        std::array<std::byte, kSacHeaderBytes> bytes;
        if (file.readUpTo(1, bytes) < bytes.size())
            throw std::runtime_error("not rewritten in place: \"" + request.path +
                                     "\": not a SAC file: shorter than a SAC header");
        if (std::string why = whyHeaderNotPatchable(bytes, size); !why.empty())
            throw std::runtime_error("not rewritten in place: \"" + request.path + "\": " + why);
        result.before = decodeSacHeader(bytes);
        SacHeader after = result.before;

        const auto& markers = sacMarkerFields();
        for (const MarkerChange& change : request.changes) {
            // A bad index throws here, before anything is patched: -1 becomes the largest size_t,
            // which at() rejects.
            const SacMarkerField& field = markers.at(static_cast<std::size_t>(change.marker));
            if (change.time)
                after.*field.value = storedSeconds(*change.time, result.before, field, errors);
            if (change.label)
                after.*field.label = *change.label;
        }

        // The undo gives back the former bytes of every field that changed.
        for (const MarkerChange& change : request.changes) {
            const SacMarkerField& field = markers.at(static_cast<std::size_t>(change.marker));
            MarkerChange undo{change.marker, std::nullopt, std::nullopt};
            if (change.time)
                undo.time = result.before.*field.value;
            if (change.label)
                undo.label = result.before.*field.label;
            // Inserting at the front reverses the order: changes to markers 3 and 5 are undone as
            // 5, 3.
            result.undo.insert(result.undo.begin(), undo);
        }

        patchSacHeader(file, result.before, after);
        file.close();
        result.after = after;
    } catch (const std::exception& e) {
        // If the header was never decoded, both are still default headers.
        result.after = result.before;
        result.undo.clear();
        result.failure = e.what();
        errors.failed(std::string(kLogSavePicks) + " " + result.failure);
    }
    return result;
}

}  // namespace kalvo
