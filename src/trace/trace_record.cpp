/*
 * Reads a SAC header into format-neutral metadata and turns its times into nanoseconds since 1970.
 * Header times go through TimePoint, whose exceptions become an empty result in
 * sacTimeAfterReference, while traceTimeOf lets them through.
 */
#include "trace/trace_record.h"

#include <cmath>
#include <exception>
#include <string_view>

#include "base/error_report.h"
#include "trace/sample_time.h"

namespace kalvo {

namespace {

// The metadata is a second view of a header the load has already checked and reported on.
class SilentReport final : public ErrorReport {
  public:
    void failed(std::string_view) override {}
};

template <std::size_t N>
std::string streamCode(const SacText<N>& text) {
    std::string_view value = text.view();
    // Padding goes first, both blanks and NULs, because the undefined mark is compared in its
    // trimmed form.
    while (!value.empty() && (value.back() == ' ' || value.back() == '\0'))
        value.remove_suffix(1);
    if (value == kUndefinedTrimmed)
        return {};
    return std::string(value);
}

}  // namespace

TraceTime traceTimeOf(const DateTime& time) {
    return TraceTime{TimePoint::fromDateTime(time).unixNanoseconds()};
}

std::optional<TraceTime> sacTimeAfterReference(const SacHeader& header, double after) {
    // headerReference would carry any nzmsec into the seconds; here one outside 0..999 counts as
    // no valid date.
    if (!std::isfinite(after) || header.nzmsec < 0 || header.nzmsec > 999)
        return std::nullopt;
    try {
        SilentReport silent;
        return TraceTime{headerReference(header, silent).plusSeconds(after).unixNanoseconds()};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string channelCode(const TraceMeta& meta) {
    return meta.network + "." + meta.station + "." + meta.location + "." + meta.channel;
}

TraceMeta sacTraceMeta(const SacHeader& header) {
    TraceMeta meta;
    meta.network = streamCode(header.knetwk);
    meta.station = streamCode(header.kstnm);
    meta.location = streamCode(header.khole);
    meta.channel = streamCode(header.kcmpnm);
    // An undefined b leaves the start empty; otherwise the undefined number would be added as
    // seconds.
    if (header.b != kUndefinedReal)
        meta.start = sacTimeAfterReference(header, header.b);
    meta.delta = header.delta;
    meta.count = header.npts;
    return meta;
}

}  // namespace kalvo
