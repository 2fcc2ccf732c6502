#include "trace/trace_record.h"

#include <cmath>
#include <exception>
#include <string_view>

#include "sac/error_report.h"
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
    while (!value.empty() && (value.back() == ' ' || value.back() == '\0'))
        value.remove_suffix(1);
    if (value == kUndefinedTrimmed)
        return {};
    return std::string(value);
}

std::optional<TraceTime> sacStart(const SacHeader& header) {
    if (header.b == kUndefinedReal || !std::isfinite(header.b) || header.nzmsec < 0 ||
        header.nzmsec > 999)
        return std::nullopt;
    try {
        SilentReport silent;
        return TraceTime{headerReference(header, silent).plusSeconds(header.b).unixNanoseconds()};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

TraceMeta sacTraceMeta(const SacHeader& header) {
    TraceMeta meta;
    meta.network = streamCode(header.knetwk);
    meta.station = streamCode(header.kstnm);
    meta.location = streamCode(header.khole);
    meta.channel = streamCode(header.kcmpnm);
    meta.start = sacStart(header);
    meta.delta = header.delta;
    meta.count = header.npts;
    return meta;
}

}  // namespace kalvo
