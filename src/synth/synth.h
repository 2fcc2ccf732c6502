#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "sac/sac_header.h"
#include "sac/sac_writer.h"
#include "signal/calendar.h"

namespace kalvo::synth {

using kalvo::ByteOrder;

/// A span of a recording without data, in seconds after its first sample: samples with
/// from <= time < to hold the gap value -12345.
struct GapRange {
    double from = 0.0;
    double to = 0.0;
};

/// Everything that describes one synthetic SAC recording.
struct SynthTrace {
    std::string station = "KLV1";
    /// Written to kcmpnm as given ("Z", "HHN", "1", "UD", ...). Its last letter or code picks
    /// the motion: vertical (Z, V, 1, UD), north (N, 2, NS) or east (E, 3, EW).
    std::string component = "Z";
    std::string network = "KV";

    /// Start (reference) time: year and day of the year, or month and day when month > 0.
    int32_t year = 2024;
    int32_t jday = 100;
    int32_t month = 0;
    int32_t day = 0;
    int32_t hour = 10;
    int32_t minute = 0;
    int32_t second = 0;
    int32_t millisecond = 0;

    /// Sampling interval in seconds.
    double delta = 0.01;
    /// Number of samples; when 0, duration / delta rounded.
    int32_t npts = 0;
    /// Length in seconds, used when npts is 0.
    double duration = 180.0;

    ByteOrder order = ByteOrder::Little;
    /// 1 time series; 2 spectral real/imaginary; 3 spectral amplitude/phase (2 x npts values).
    int32_t iftype = SacFileType::ITIME;
    /// 9: the reference time is the first sample; 11: the origin time (o set to the origin).
    int32_t iztype = SacZeroType::IB;
    std::vector<GapRange> gaps;

    uint64_t seed = 1;
    /// Peak amplitude of the S arrival in counts; the background noise is about 1/250 of it.
    float amplitude = 1000.0f;
    /// Arrival times in seconds after the first sample; negative: no such arrival.
    double pArrival = 30.0;
    double sArrival = 45.0;

    float stla = 61.5f;
    float stlo = 23.75f;
};

/// A header and its values, ready to be written.
struct SynthRecording {
    SacHeader header;
    std::vector<float> samples;
    /// The interval the samples were generated at, in double precision (the header holds it
    /// as a 32-bit number): sample s belongs to the first sample's time + s x delta.
    double delta = 0.0;
};

/// Sample count of a description: npts, or duration / delta rounded. Throws
/// std::invalid_argument for a description that cannot be generated.
int32_t sampleCount(const SynthTrace& trace);

/// Builds the header and the samples of a description. Deterministic for a given seed.
SynthRecording generate(const SynthTrace& trace);

/// depmin, depmax and depmen of the samples that are not gaps (all gap: all undefined).
void computeDependentStatistics(SacHeader& header, std::span<const float> samples);

/// generate() and writeSacFile() in one step.
void writeTrace(const std::string& path, const SynthTrace& trace);

/// Cuts a time series into two pieces of one recording: the first ends at `splitSeconds` after
/// the first sample; the second starts `overlapSeconds` earlier (a negative overlap leaves a
/// gap between them). Each piece has its own reference time (its first sample's time, in
/// double precision from the recording's interval), npts, e and statistics.
std::pair<SynthRecording, SynthRecording> splitRecording(const SynthRecording& whole,
                                                         double splitSeconds,
                                                         double overlapSeconds);

/// Reference time of a header with its milliseconds, in milliseconds since the DateTime epoch.
int64_t referenceMilliseconds(const SacHeader& header);

/// Path with ".1" / ".2" before its last extension (or appended when it has none).
std::string piecePath(const std::string& path, int piece);

/// Writes the demo folder (a local earthquake at five stations); returns the files written.
std::vector<std::string> writeDemoFolder(const std::string& folder);

/// Writes small varied SAC files as fuzzing seeds; returns the files written.
std::vector<std::string> writeSeedCorpus(const std::string& folder);

/// Description of a day at 100 Hz (8,640,000 samples) with one earthquake in it.
SynthTrace dayTrace();

}  // namespace kalvo::synth
