#include "trace/trace_record.h"

#include <cmath>
#include <exception>
#include <string_view>

#include "sac/error_report.h"
#include "signal/calendar.h"

namespace kalvo {

namespace {

// Days from the calendar's day 0 (1899-12-30) to 1970-01-01.
constexpr int64_t kUnixEpochDay = 25569;
constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;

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
        const DateTime reference = headerReferenceTime(header, silent);
        const double offset = std::round(static_cast<double>(header.b) * 1e9);
        if (std::fabs(offset) > 1e18)
            return std::nullopt;
        const int64_t seconds = reference.secondsSinceEpoch() - kUnixEpochDay * 86400;
        return TraceTime{seconds * kNanosecondsPerSecond + int64_t{header.nzmsec} * 1'000'000 +
                         static_cast<int64_t>(offset)};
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
