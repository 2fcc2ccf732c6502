#include "tools/marker_save.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>

#include "sac/byte_swap.h"
#include "sac/file_layer.h"
#include "sac/log_prefixes.h"
#include "tools/header_save.h"

namespace kalvo {

namespace {

// 1-based position of a member of the header: the field table knows every member's place.
int32_t positionOf(const SacMemberPointer& member) {
    for (const SacField& field : sacFields())
        if (field.member == member)
            return field.position;
    throw std::logic_error("not a header field");
}

float storedSeconds(const MarkerTime& time, const SacHeader& header, const SacMarkerField& field,
                    ErrorReport& errors) {
    if (const float* seconds = std::get_if<float>(&time))
        return *seconds;
    const double seconds = secondsAfterReference(header, std::get<UtcTime>(time), errors);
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
        const std::array<std::byte, kSacHeaderBytes> original = bytes;

        const auto& markers = sacMarkerFields();
        for (const MarkerChange& change : request.changes) {
            const SacMarkerField& field = markers.at(static_cast<std::size_t>(change.marker));
            if (change.time) {
                const float value = storedSeconds(*change.time, result.before, field, errors);
                storeLittle32(bytes.data() + positionOf(field.value) - 1, value);
            }
            if (change.label)
                std::memcpy(bytes.data() + positionOf(field.label) - 1, change.label->bytes.data(),
                            SacText8::size());
        }

        // The undo gives back the former bytes of every field that changed.
        for (const MarkerChange& change : request.changes) {
            const SacMarkerField& field = markers.at(static_cast<std::size_t>(change.marker));
            MarkerChange undo{change.marker, std::nullopt, std::nullopt};
            if (change.time)
                undo.time = loadLittle32<float>(original.data() + positionOf(field.value) - 1);
            if (change.label)
                undo.label = result.before.*field.label;
            result.undo.insert(result.undo.begin(), undo);
        }

        const auto first = std::mismatch(bytes.begin(), bytes.end(), original.begin());
        if (first.first != bytes.end()) {
            const auto last = std::mismatch(bytes.rbegin(), bytes.rend(), original.rbegin());
            const auto from = static_cast<std::size_t>(first.first - bytes.begin());
            const auto to = static_cast<std::size_t>(bytes.rend() - last.first);
            file.writeBytes(static_cast<int64_t>(from) + 1,
                            std::span(bytes).subspan(from, to - from));
        }
        file.close();
        result.after = decodeSacHeader(bytes);
    } catch (const std::exception& e) {
        result.after = result.before;
        result.undo.clear();
        result.failure = e.what();
        errors.failed(std::string(kLogSavePicks) + " " + result.failure);
    }
    return result;
}

}  // namespace kalvo
