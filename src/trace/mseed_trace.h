#pragma once

#include "base/error_report.h"
#include "mseed/mseed_reader.h"
#include "sac/sac_header.h"
#include "trace/trace_record.h"

#include <string>

namespace kalvo {

/// The SAC header a miniSEED trace is shown and written with: the one mseed2sac writes for it
/// (mseedSacHeader) with depmin, depmax and depmen of its samples, computed as for SAC files
/// (their routines' lines go to `errors`). Without samples the statistics stay undefined.
SacHeader mseedTraceHeader(const MseedTrace& trace, ErrorReport& errors);

/// The base of a tool's output names for a trace of a miniSEED file, whose file holds several
/// traces: "NET.STA.LOC.CHA.YYYY.DDD.HHMMSS" in upper case; empty for a SAC file (its tools
/// name their outputs after the file).
std::string mseedOutputName(const TraceRecord& trace);

}  // namespace kalvo
