/*
 * Makes synthetic SAC recordings from a short description and writes them as single files, a demo
 * folder or a corpus of ordinary and odd files. generate is the centre: it checks the description,
 * fills the header, seeds one random generator, and builds either a spectrum or noise with two
 * arrivals and gaps, then takes the statistics from the finished samples. All parts draw from that
 * one generator in turn, so adding, dropping or moving a draw changes everything after it. The
 * folder writers call generate and then alter headers, split recordings or cut bytes before
 * writing.
 */
#include "synth/synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "log/error_log.h"
#include "sac/file_layer.h"
#include "sac/sac_writer.h"
#include "trace/sample_time.h"

namespace kalvo::synth {

namespace {

/// splitmix64: turns any seed into well-mixed state words.
uint64_t splitMix(uint64_t& state) {
    // The state moves on by a constant through the reference, so repeated calls give different
    // words; the shifts and products mix only the returned copy.
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

/// xorshift64*: fast, deterministic on every platform.
class Random {
  public:
    explicit Random(uint64_t seed) {
        uint64_t s = seed;
        // An xorshift state of zero would stay zero for good, so the lowest bit is forced on.
        m_state = splitMix(s) | 1u;
    }
    uint64_t next() {
        // Each shift step can be undone, so a state that is not zero never becomes zero. The
        // product scrambles only the output and is not fed back.
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return m_state * 0x2545F4914F6CDD1Dull;
    }
    /// Uniform in [-1, 1).
    float uniform() { return static_cast<float>(next() >> 40) * (2.0f / 16777216.0f) - 1.0f; }

  private:
    uint64_t m_state;
};

// Each byte is mixed in before the multiplication, so the order of characters counts. Reading them
// as unsigned char gives bytes above 127 the same value whether plain char is signed or not.
uint64_t hashText(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

enum class Motion { Vertical, North, East };

// Blanks and case are ignored. Whole codes are compared before the last character is looked at,
// because NS and EW end in letters that would otherwise fall to Vertical. HHN and 2 give North,
// HHE and 3 give East, and 1 or an unknown code gives Vertical.
Motion motionOf(const std::string& component) {
    std::string code;
    for (char c : component) {
        if (c != ' ')
            code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (code == "UD" || code == "V")
        return Motion::Vertical;
    if (code == "NS")
        return Motion::North;
    if (code == "EW")
        return Motion::East;
    // Must come before back(), which is undefined for an empty string.
    if (code.empty())
        return Motion::Vertical;
    switch (code.back()) {
        case 'N':
        case '2':
            return Motion::North;
        case 'E':
        case '3':
            return Motion::East;
        default:
            return Motion::Vertical;
    }
}

/// A two-pole resonator driven by white noise: band-limited noise around one frequency,
/// scaled to unit standard deviation.
class Resonator {
  public:
    Resonator(double frequency, double bandwidth, double delta) {
        const double nyquist = 0.5 / delta;
        // Keeps the resonance below the highest frequency the sampling can carry. At delta 0.1 the
        // Nyquist frequency is 5 Hz, so a request for 7 Hz becomes 4 Hz and its bandwidth is at
        // most 2 Hz.
        frequency = std::min(frequency, 0.8 * nyquist);
        bandwidth = std::min(bandwidth, 0.5 * frequency);
        // r is the distance of the two poles from the origin. A positive bandwidth keeps it below
        // 1, so the filter dies out and 1 - r2 in the variance stays positive; a wider band means
        // a smaller r and a shorter memory. For 7 Hz, bandwidth 3.5 Hz and delta 0.01, r is about
        // 0.896, m_a1 about 1.62 and m_a2 about -0.80.
        const double r = std::exp(-std::numbers::pi * bandwidth * delta);
        const double theta = 2.0 * std::numbers::pi * frequency * delta;
        m_a1 = 2.0 * r * std::cos(theta);
        m_a2 = -r * r;
        // Output variance for unit-variance white input.
        const double r2 = r * r;
        const double variance = (1.0 + r2) / ((1.0 - r2) * ((1.0 + r2) * (1.0 + r2) - m_a1 * m_a1));
        // The input is uniform in [-1, 1): variance 1/3.
        m_gain = 1.0 / std::sqrt(variance / 3.0);
    }
    // The gain is applied to the returned value only. Feeding the scaled value back into m_y1
    // would change the filter itself.
    double step(double input) {
        const double y = m_a1 * m_y1 + m_a2 * m_y2 + input;
        m_y2 = m_y1;
        m_y1 = y;
        return y * m_gain;
    }

  private:
    double m_a1 = 0, m_a2 = 0, m_gain = 1, m_y1 = 0, m_y2 = 0;
};

struct Phase {
    double arrival;    // seconds after the first sample
    double peak;       // peak amplitude, counts
    double frequency;  // dominant frequency, Hz
    double rise;       // onset rise time, seconds
    double decay;      // main decay time, seconds
    double coda;       // long coda decay time, seconds
    double codaShare;  // part of the envelope in the long coda
};

/// Adds one arrival: a sharp onset and a decaying coda of band-limited noise.
void addPhase(std::vector<float>& out, double delta, const Phase& phase, Random& random) {
    // A negative arrival or a peak that is not positive means no phase; nothing is added and no
    // random number is drawn.
    if (phase.arrival < 0.0 || phase.peak <= 0.0)
        return;
    // The first sample at or after the arrival: 0.123 s at delta 0.05 is 2.46, so index 3. The
    // comparison is made in double, before the cast, so an arrival far beyond the trace can't
    // overflow the index.
    const double firstIndex = std::ceil(phase.arrival / delta);
    if (firstIndex >= static_cast<double>(out.size()))
        return;
    const std::size_t first = static_cast<std::size_t>(firstIndex);
    const double longest = std::max(phase.decay, phase.coda);
    // After 12 decay times the envelope is down to about 6e-6, so the rest is left out. A coda of
    // 8 s at delta 0.01 gives about 9600 samples, cut short at the end of the trace.
    const std::size_t length =
        std::min(out.size() - first, static_cast<std::size_t>(12.0 * longest / delta) + 1);

    Resonator band(phase.frequency, 0.6 * phase.frequency, delta);
    Resonator low(0.55 * phase.frequency, 0.4 * phase.frequency, delta);
    // The first swing of the onset: a clear impulse before the noise builds up.
    const double onsetSign = random.uniform() < 0.0f ? -1.0 : 1.0;
    // Time from the true arrival to that first sample, from 0 to just under one interval (0.027 s
    // in the case of 0.123). The envelope starts from it, so it follows the arrival and not the
    // sample grid.
    const double t0 = firstIndex * delta - phase.arrival;
    double rise = std::exp(-t0 / phase.rise);
    double main = std::exp(-t0 / phase.decay);
    double coda = std::exp(-t0 / phase.coda);
    // An exponential sampled at equal steps falls by a constant factor, so the loop multiplies
    // three running values instead of calling exp for each of them.
    const double riseStep = std::exp(-delta / phase.rise);
    const double mainStep = std::exp(-delta / phase.decay);
    const double codaStep = std::exp(-delta / phase.coda);
    // Band-limited noise has peaks near 3 standard deviations.
    const double scale = phase.peak / 3.0;
    const double omega = 2.0 * std::numbers::pi * phase.frequency * delta;
    for (std::size_t k = 0; k < length; ++k) {
        // 1 - rise lifts the envelope from near 0 to 1, and the two decays are then mixed: a
        // codaShare of 0.3 leaves 0.7 for the main decay.
        const double envelope =
            (1.0 - rise) * ((1.0 - phase.codaShare) * main + phase.codaShare * coda);
        const double noise = 0.75 * band.step(random.uniform()) + 0.45 * low.step(random.uniform());
        const double t = static_cast<double>(k);
        // The half-sample offset keeps the sine from being zero at k = 0. The impulse fades over
        // twice the rise time, after which the noise dominates.
        const double impulse = onsetSign * 2.4 * std::exp(-t * delta / (2.0 * phase.rise)) *
                               std::sin(omega * (t + 0.5));
        // Added, not stored, so background noise and overlapping phases stay in the sum.
        out[first + k] += static_cast<float>(scale * envelope * (noise + impulse));
        rise *= riseStep;
        main *= mainStep;
        coda *= codaStep;
    }
}

/// Background noise: a leaky random walk (red noise) without its slow drift, plus a narrow
/// band of microseism around 0.2 Hz.
void fillNoise(std::vector<float>& out, double delta, double level, Random& random) {
    const double leak = std::exp(-delta / 0.15);  // corner near 1 Hz at any rate
    const double drift = std::exp(-delta / 20.0);
    // Steady-state deviation of the walk: the input variance of 1/3 divided by 1 - leak squared.
    // At delta 0.01 leak is about 0.936 and the deviation about 1.63; dividing level by it brings
    // the walk to the wanted size.
    const double walkDeviation = std::sqrt(1.0 / 3.0 / (1.0 - leak * leak));
    Resonator microseism(0.2, 0.05, delta);
    double walk = 0.0, slow = 0.0;
    const double walkScale = level / walkDeviation;
    const double microScale = 0.9 * level;
    // Start the filters in their steady state.
    for (int k = 0; k < 2000; ++k) {
        walk = leak * walk + random.uniform();
        microseism.step(random.uniform());
    }
    // The slow average starts at the current walk, so their difference does not begin with a long
    // settling swing.
    slow = walk;
    for (float& value : out) {
        walk = leak * walk + random.uniform();
        // A running average over about 20 s; taking it off the walk removes the slow drift. The
        // loop assigns to the samples and so discards whatever they held before.
        slow = drift * slow + (1.0 - drift) * walk;
        value = static_cast<float>(walkScale * (walk - slow) +
                                   microScale * microseism.step(random.uniform()));
    }
}

// Fills two blocks of npts values one after the other, so out must hold 2 * npts. The first block
// gets amplitudes or real parts, the second phases or imaginary parts, depending on iftype.
void fillSpectrum(std::vector<float>& out, int32_t npts, int32_t iftype, double amplitude,
                  Random& random) {
    // The lower bound of 1 keeps very short spectra from falling off within the first point.
    const double corner = std::max(1.0, npts / 6.0);
    for (int32_t k = 0; k < npts; ++k) {
        // At k equal to corner the smooth part has dropped to half the amplitude. The random
        // factor varies it between 0.7 and 1.3.
        const double magnitude =
            amplitude / (1.0 + (k / corner) * (k / corner)) * (1.0 + 0.3 * random.uniform());
        const double phase = std::numbers::pi * random.uniform();
        if (iftype == SacFileType::IAMPH) {
            out[static_cast<std::size_t>(k)] = static_cast<float>(magnitude);
            out[static_cast<std::size_t>(npts + k)] = static_cast<float>(phase);
        } else {
            out[static_cast<std::size_t>(k)] = static_cast<float>(magnitude * std::cos(phase));
            out[static_cast<std::size_t>(npts + k)] =
                static_cast<float>(magnitude * std::sin(phase));
        }
    }
}

DateTime startOf(const SynthTrace& trace) {
    DateTimeParts p;
    p.year = trace.year;
    p.hour = trace.hour;
    p.minute = trace.minute;
    p.second = trace.second;
    // A month above zero takes precedence, and the day of the year is then not looked at.
    if (trace.month > 0) {
        p.month = trace.month;
        p.day = trace.day;
        return DateTime::fromParts(p);
    }
    if (trace.jday < 1 || trace.jday > 366) {
        throw std::invalid_argument("day of the year " + std::to_string(trace.jday) +
                                    " is not 1..366");
    }
    p.month = 1;
    p.day = 1;
    // The days are added to 1 January: day 100 of 2024 is 99 days later, 9 April. Day 366 of a
    // common year lands in the next year, which the test below catches.
    const DateTime value = DateTime::fromParts(p).addSeconds(int64_t{trace.jday - 1} * 86400);
    if (value.parts().year != trace.year) {
        throw std::invalid_argument("day 366 of a year that has 365 days");
    }
    return value;
}

/// An arrival time of a piece, or undefined when the piece (first .. last) does not hold it.
float pickInPiece(float pick, double first, double last) {
    // Both ends belong to the piece, so an arrival inside an overlap is kept by both pieces.
    return pick < first || pick > last ? kUndefinedReal : pick;
}

}  // namespace

int32_t sampleCount(const SynthTrace& trace) {
    // Written as a negation so that NaN is refused as well.
    if (!(trace.delta > 0.0) || !std::isfinite(trace.delta)) {
        throw std::invalid_argument("delta must be a positive number of seconds");
    }
    if (trace.npts < 0)
        throw std::invalid_argument("npts must not be negative");
    // A given sample count wins over the duration.
    if (trace.npts > 0)
        return trace.npts;
    const double count = std::round(trace.duration / trace.delta);
    // The upper bound is half the 32-bit range, so twice the count, as a spectral file holds,
    // still fits. A NaN fails the first test. A duration of 240 s at delta 0.01 gives 24000.
    if (!(count >= 1.0) || count > static_cast<double>(std::numeric_limits<int32_t>::max() / 2)) {
        throw std::invalid_argument("duration / delta gives no usable sample count");
    }
    return static_cast<int32_t>(count);
}

void computeDependentStatistics(SacHeader& header, std::span<const float> samples) {
    float lowest = std::numeric_limits<float>::infinity();
    float highest = -std::numeric_limits<float>::infinity();
    double sum = 0.0;
    std::size_t count = 0;
    for (float v : samples) {
        // Gap samples are a marker, not data; counting them would distort both the extremes and
        // the mean.
        if (v == kGapValue)
            continue;
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
        sum += v;
        ++count;
    }
    // With no samples, or nothing but gaps, the infinities used as start values must not reach the
    // header.
    if (count == 0) {
        header.depmin = header.depmax = header.depmen = kUndefinedReal;
        return;
    }
    header.depmin = lowest;
    header.depmax = highest;
    header.depmen = static_cast<float>(sum / static_cast<double>(count));
}

SynthRecording generate(const SynthTrace& trace) {
    if (trace.iftype < SacFileType::ITIME || trace.iftype > SacFileType::IAMPH)
        throw std::invalid_argument("iftype must be 1..3");
    if (trace.millisecond < 0 || trace.millisecond > 999) {
        throw std::invalid_argument("milliseconds must be 0..999");
    }
    const int32_t npts = sampleCount(trace);
    const DateTime start = startOf(trace);
    const bool spectral = isSpectral(trace.iftype);
    const Motion motion = motionOf(trace.component);

    SynthRecording recording;
    recording.delta = trace.delta;
    SacHeader& h = recording.header;
    h = undefinedSacHeader();
    h.delta = static_cast<float>(trace.delta);
    h.b = 0.0f;
    // Taken from the double-precision interval and rounded once: 24000 samples at 0.01 s end at
    // 239.99.
    h.e = static_cast<float>((npts - 1) * trace.delta);
    ErrorLogReport errors;
    setHeaderReferenceTime(h, start, trace.millisecond, errors);
    h.nzyear = trace.year;
    h.nvhdr = kSacHeaderVersion;
    h.npts = npts;
    h.iftype = trace.iftype;
    h.idep = SacDependentType::IUNKN;
    h.iztype = trace.iztype;
    h.leven = 1;
    h.lpspol = 0;
    h.lovrok = 1;
    h.lcalda = 1;
    h.stla = trace.stla;
    h.stlo = trace.stlo;
    h.kstnm.assign(trace.station);
    h.kcmpnm.assign(trace.component);
    h.knetwk.assign(trace.network);
    // The inclination is 0 for the vertical component and 90 for the horizontal ones; the azimuth
    // tells north (0) from east (90).
    h.cmpaz = motion == Motion::East ? 90.0f : 0.0f;
    h.cmpinc = motion == Motion::Vertical ? 0.0f : 90.0f;
    // A negative arrival means there is none, the same rule as in addPhase, and the header marker
    // then stays undefined. Spectra have no time axis to mark.
    if (!spectral && trace.pArrival >= 0.0) {
        h.a = static_cast<float>(trace.pArrival);
        h.ka.assign("P");
    }
    if (!spectral && trace.sArrival >= 0.0) {
        h.t0 = static_cast<float>(trace.sArrival);
        h.kt0.assign("S");
    }

    // Station and direction enter the seed, so the three components of a station differ even with
    // equal trace.seed. Codes for the same direction, such as Z and UD, share a seed.
    const uint64_t seed = trace.seed ^ hashText(trace.station) * 31u ^
                          (static_cast<uint64_t>(motion) + 1) * 0x9E3779B97F4A7C15ull;
    Random random(seed);
    const std::size_t values = static_cast<std::size_t>(npts) * (spectral ? 2u : 1u);
    recording.samples.assign(values, 0.0f);
    if (spectral) {
        fillSpectrum(recording.samples, npts, trace.iftype, trace.amplitude, random);
    } else {
        const double amplitude = trace.amplitude;
        // Noise comes first because fillNoise overwrites the samples while addPhase adds to them.
        // Its level is 1/250 of the amplitude, 20.8 for 5200.
        fillNoise(recording.samples, trace.delta, amplitude / 250.0, random);
        // P is strongest on the vertical and S on the horizontals. For an amplitude of 5200 the
        // vertical gets peaks of 2340 and 1820, the north component 832 and 5200.
        const double pShare = motion == Motion::Vertical ? 0.45 : 0.16;
        const double sShare = motion == Motion::Vertical ? 0.35
                              : motion == Motion::North  ? 1.0
                                                         : 0.8;
        addPhase(recording.samples, trace.delta,
                 Phase{trace.pArrival, pShare * amplitude, 7.0, 0.02, 1.5, 8.0, 0.3}, random);
        addPhase(recording.samples, trace.delta,
                 Phase{trace.sArrival, sShare * amplitude, 3.5, 0.05, 4.0, 25.0, 0.4}, random);
        for (const GapRange& gap : trace.gaps) {
            // A gap covers from up to but not including to: 0.2 to 0.5 at delta 0.05 blanks
            // samples 4 to 9. The small allowance stops a quotient a hair above a whole number
            // from being rounded up to the next sample. Gaps come after the phases, which would
            // otherwise add to the marker value.
            const double from = std::max(0.0, std::ceil(gap.from / trace.delta - 1e-9));
            const double to =
                std::min(static_cast<double>(npts), std::ceil(gap.to / trace.delta - 1e-9));
            for (double k = from; k < to; k += 1.0) {
                recording.samples[static_cast<std::size_t>(k)] = kGapValue;
            }
        }
    }
    // Last, so that phases are included and gaps are left out.
    computeDependentStatistics(h, recording.samples);
    return recording;
}

void writeTrace(const std::string& path, const SynthTrace& trace) {
    const SynthRecording recording = generate(trace);
    writeSacFile(path, recording.header, recording.samples, trace.order);
}

int64_t referenceMilliseconds(const SacHeader& header) {
    ErrorLogReport errors;
    // The reference time only; the offset b of the first sample is not included.
    return headerReferenceTime(header, errors).secondsSinceEpoch() * 1000 + header.nzmsec;
}

std::pair<SynthRecording, SynthRecording> splitRecording(const SynthRecording& whole,
                                                         double splitSeconds,
                                                         double overlapSeconds) {
    const SacHeader& h = whole.header;
    if (isSpectral(h.iftype))
        throw std::invalid_argument("only time series split");
    const int64_t npts = static_cast<int64_t>(whole.samples.size());
    ErrorLogReport errors;
    // The samples' own interval, not the header's 32-bit one: a day's second piece starts on
    // the second, not 2 ms early.
    const double delta = whole.delta > 0.0 ? whole.delta : static_cast<double>(h.delta);
    // A split at 100 s with 4 s of overlap in 24000 samples at 0.01 s gives a first piece of 10000
    // samples and a second one starting at index 9600 with 14400. The test below refuses pieces
    // that would be empty or reach outside the recording.
    const int64_t firstCount = roundHalfEven(splitSeconds / delta);
    const int64_t secondStart = firstCount - roundHalfEven(overlapSeconds / delta);
    if (firstCount < 1 || firstCount > npts || secondStart < 0 || secondStart >= npts) {
        throw std::invalid_argument("the split and overlap leave an empty piece");
    }

    auto piece = [&](int64_t from, int64_t count) {
        SynthRecording part;
        // The whole header is copied, so event and station fields carry over; below, only what
        // depends on the piece is set again.
        part.header = h;
        part.samples.assign(whole.samples.begin() + from, whole.samples.begin() + from + count);
        part.delta = delta;
        SacHeader& ph = part.header;
        ph.npts = static_cast<int32_t>(count);
        const double shift = static_cast<double>(from) * delta;
        // Counted from the first sample of the whole recording, so the second piece does not
        // inherit rounding from the first.
        const TimePoint start = sampleGrid(h, errors).first.plusSeconds(shift);
        // The reference time is the piece's first sample (b the rest below a millisecond);
        // the time markers keep their times, the arrivals only where the piece holds them.
        setStartTime(ph, start, errors);
        // Needs the b that setStartTime has just set; the arrivals are then compared with this b
        // and e, so the order of these lines matters.
        ph.e = static_cast<float>(ph.b + static_cast<double>(count - 1) * delta);
        ph.a = pickInPiece(ph.a, ph.b, ph.e);
        ph.t0 = pickInPiece(ph.t0, ph.b, ph.e);
        computeDependentStatistics(ph, part.samples);
        return part;
    };
    return {piece(0, firstCount), piece(secondStart, npts - secondStart)};
}

// Puts the number before the extension: a/b.SAC with piece 1 becomes a/b.1.SAC. A dot in a folder
// name or at the start of the file name is no extension, so a.d/b becomes a.d/b.1 and .x becomes
// .x.1.
std::string piecePath(const std::string& path, int piece) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    std::string mark = ".";
    mark += std::to_string(piece);
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
        dot == (slash == std::string::npos ? 0 : slash + 1)) {
        return path + mark;
    }
    return path.substr(0, dot) + mark + path.substr(dot);
}

std::vector<std::string> writeDemoFolder(const std::string& folder) {
    createFolder(folder);
    if (!entryExists(folder))
        throw FileError("create folder", folder, "it does not exist");
    // An empty folder name adds no slash, which would otherwise point at the root folder.
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";

    // A local earthquake on 9 April 2024 (day 100) at 10:04:37.500, 8 km deep.
    SacHeader originHeader = undefinedSacHeader();
    originHeader.nzyear = 2024;
    originHeader.nzjday = 100;
    originHeader.nzhour = 10;
    originHeader.nzmin = 4;
    originHeader.nzsec = 37;
    originHeader.nzmsec = 500;
    const int64_t originMs = referenceMilliseconds(originHeader);
    const double vp = 6.0, vs = 3.5;  // km/s

    struct Station {
        const char* name;
        double distanceKm;
        float stla, stlo;
        const char* components[3];
        int32_t minute, second, millisecond;  // start after 10:00
        float amplitude;
    };
    const Station stations[] = {
        {"KLV1", 22.0, 61.52f, 23.71f, {"HHZ", "HHN", "HHE"}, 3, 55, 0, 5200.0f},
        {"KLV2", 35.0, 61.61f, 23.52f, {"1", "2", "3"}, 4, 2, 250, 3100.0f},
        {"KLV3", 48.0, 61.28f, 24.05f, {"UD", "NS", "EW"}, 3, 41, 120, 2300.0f},
        {"KLV4", 63.0, 61.83f, 23.30f, {"Z", "N", "E"}, 4, 10, 0, 1500.0f},
        {"KLV5", 80.0, 61.02f, 24.40f, {"Z", "N", "E"}, 2, 59, 500, 950.0f},
    };

    std::vector<std::string> written;
    // Goes up by one per component, 1001 to 1015, so inserting a station or component changes the
    // data of those after it.
    uint64_t seed = 1001;
    for (const Station& s : stations) {
        for (const char* component : s.components) {
            SynthTrace t;
            t.station = s.name;
            t.component = component;
            t.network = "KV";
            t.year = 2024;
            t.jday = 100;
            t.hour = 10;
            t.minute = s.minute;
            t.second = s.second;
            t.millisecond = s.millisecond;
            t.delta = 0.01;
            t.duration = 240.0;
            t.seed = seed++;
            t.amplitude = s.amplitude;
            t.stla = s.stla;
            t.stlo = s.stlo;
            // Starts from the origin's year, day and hour, so only minute, second and millisecond
            // need replacing.
            SacHeader startHeader = originHeader;
            startHeader.nzmin = s.minute;
            startHeader.nzsec = s.second;
            startHeader.nzmsec = s.millisecond;
            // Seconds from the first sample to the earthquake. KLV1 starts at 10:03:55.000, so the
            // origin is 42.5 s in, P follows after 22 / 6 s at about 46.17 s and S after 22 / 3.5
            // s at about 48.79 s.
            const double originAfterStart =
                static_cast<double>(originMs - referenceMilliseconds(startHeader)) / 1000.0;
            t.pArrival = originAfterStart + s.distanceKm / vp;
            t.sArrival = originAfterStart + s.distanceKm / vs;
            const std::string name = std::string(s.name) + "." + component;
            const std::string station = s.name;
            const std::string code = component;
            // Two single components vary the set: one is written in big-endian order, and one has
            // a stretch of missing samples.
            if (station == "KLV4" && code == "N")
                t.order = ByteOrder::Big;
            if (station == "KLV5" && code == "E")
                t.gaps.push_back({95.0, 101.5});

            SynthRecording recording = generate(t);
            // Event fields are not filled by generate. They are set before the split below so that
            // both pieces inherit them.
            recording.header.evla = 61.40f;
            recording.header.evlo = 23.90f;
            recording.header.evdp = 8.0f;
            recording.header.MAG = 2.7f;
            recording.header.dist = static_cast<float>(s.distanceKm);
            recording.header.kevnm.assign("KALVO DEMO QUAKE");
            if (station == "KLV5" && code == "Z") {
                // One recording delivered as two pieces that overlap by four seconds.
                const auto [first, second] = splitRecording(recording, 100.0, 4.0);
                const std::string path = base + name + ".SAC";
                writeSacFile(piecePath(path, 1), first.header, first.samples, t.order);
                writeSacFile(piecePath(path, 2), second.header, second.samples, t.order);
                written.push_back(piecePath(path, 1));
                written.push_back(piecePath(path, 2));
                // The pieces replace the undivided file, which is not written.
                continue;
            }
            const std::string path = base + name + ".SAC";
            writeSacFile(path, recording.header, recording.samples, t.order);
            written.push_back(path);
        }
    }
    return written;
}

std::vector<std::string> writeSeedCorpus(const std::string& folder) {
    createFolder(folder);
    if (!entryExists(folder))
        throw FileError("create folder", folder, "it does not exist");
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    std::vector<std::string> written;

    // Places the arrivals at 30 and 60 percent of the trace: 16 samples at 0.05 s last 0.8 s, with
    // P at 0.24 s and S at 0.48 s.
    auto small = [](int32_t npts, uint64_t seed) {
        SynthTrace t;
        t.npts = npts;
        t.delta = 0.05;
        t.seed = seed;
        t.pArrival = npts * 0.05 * 0.3;
        t.sArrival = npts * 0.05 * 0.6;
        t.amplitude = 100.0f;
        return t;
    };
    auto write = [&](const std::string& name, const SacHeader& header,
                     const std::vector<float>& samples, ByteOrder order) {
        writeSacFile(base + name, header, samples, order);
        written.push_back(base + name);
    };
    // The malformed files: bytes no SAC writer would give.
    auto writeBytes = [&](const std::string& name, const std::vector<std::byte>& bytes) {
        const std::string path = base + name;
        writeOutputFile(path, OutputKind::Any, [&](BinaryFile& file) {
            if (!bytes.empty())
                file.writeBytes(1, bytes);
        });
        written.push_back(path);
    };

    {
        // One recording is written in both byte orders, so the two files must read back to the
        // same values.
        const SynthRecording r = generate(small(16, 1));
        write("le_ts16.sac", r.header, r.samples, ByteOrder::Little);
        write("be_ts16.sac", r.header, r.samples, ByteOrder::Big);
    }
    for (int32_t iftype : {SacFileType::IRLIM, SacFileType::IAMPH}) {
        SynthTrace t = small(8, 10 + iftype);
        t.iftype = iftype;
        const SynthRecording r = generate(t);
        write("le_spectral" + std::to_string(iftype) + ".sac", r.header, r.samples,
              ByteOrder::Little);
        write("be_spectral" + std::to_string(iftype) + ".sac", r.header, r.samples, ByteOrder::Big);
    }
    {
        SynthTrace t = small(40, 3);
        t.gaps = {{0.2, 0.5}, {1.5, 1.65}};
        const SynthRecording r = generate(t);
        write("le_gaps.sac", r.header, r.samples, ByteOrder::Little);
        write("be_gaps.sac", r.header, r.samples, ByteOrder::Big);
    }
    {
        const SynthRecording r = generate(small(1, 4));
        write("le_one.sac", r.header, r.samples, ByteOrder::Little);
    }
    {
        SynthRecording r = generate(small(12, 5));
        // The header is altered after generate, so the samples stay ordinary. The second file
        // keeps version 5 and b = 12.5 from the first and changes only the names and iztype.
        r.header.nvhdr = 5;
        r.header.iztype = SacZeroType::IB;
        r.header.b = 12.5f;
        r.header.kstnm.assign("AB.CD");
        r.header.kcmpnm.assign("ud");
        write("le_corrections.sac", r.header, r.samples, ByteOrder::Little);
        r.header.kstnm.assign(" X1");
        r.header.kcmpnm.assign("2\x01");
        r.header.iztype = SacZeroType::IO;
        write("be_corrections.sac", r.header, r.samples, ByteOrder::Big);
    }
    {
        SynthRecording r = generate(small(4, 6));
        // From here the sample count in the header disagrees with the data in different ways: zero
        // with no samples, then negative with four samples present.
        r.header.npts = 0;
        write("le_header_only.sac", r.header, {}, ByteOrder::Little);
        r.header.npts = -7;
        write("le_negative_npts.sac", r.header, r.samples, ByteOrder::Little);
        // Twice this count, as a spectral file needs, is 4294967294 and does not fit 32 signed
        // bits, while only four values follow the header.
        r.header.npts = std::numeric_limits<int32_t>::max();
        r.header.iftype = SacFileType::IRLIM;
        write("le_huge_spectral.sac", r.header, r.samples, ByteOrder::Little);
        write("be_huge_spectral.sac", r.header, r.samples, ByteOrder::Big);
    }
    {
        const SynthRecording r = generate(small(10, 7));
        std::vector<std::byte> bytes = encodeSacFile(r.header, r.samples, ByteOrder::Little);
        // Six is not a multiple of the four-byte sample size, so the file ends in the middle of a
        // value. The copy is made before bytes grows below.
        std::vector<std::byte> shorter(bytes.begin(), bytes.end() - 6);
        writeBytes("le_short.sac", shorter);
        bytes.insert(bytes.end(), 8, std::byte{0x41});
        writeBytes("le_longer.sac", bytes);
        // A SAC header takes 632 bytes, so 300 end inside it.
        std::vector<std::byte> partial(bytes.begin(), bytes.begin() + 300);
        writeBytes("le_partial_header.sac", partial);
    }
    {
        SynthRecording r = generate(small(6, 8));
        r.header.delta = 0.00001f;
        write("le_delta_tiny.sac", r.header, r.samples, ByteOrder::Little);
        r.header.delta = 200.0f;
        write("be_delta_200.sac", r.header, r.samples, ByteOrder::Big);
        // Put back to the normal interval so that the next files differ from an ordinary one only
        // in their time fields.
        r.header.delta = 0.05f;
        r.header.nzyear = 1970;
        write("le_year1970.sac", r.header, r.samples, ByteOrder::Little);
        r.header.nzyear = 2004;
        // 2004 is a leap year, so day 366 exists, while hour 24 is one past the last hour of a
        // day.
        r.header.nzjday = 366;
        r.header.nzhour = 24;
        write("le_edge_time.sac", r.header, r.samples, ByteOrder::Little);
    }
    {
        const std::string text = "not a SAC file\r\njust text\r\n";
        std::vector<std::byte> bytes(text.size());
        std::memcpy(bytes.data(), text.data(), text.size());
        writeBytes("text.txt", bytes);
    }
    return written;
}

// A full day at 100 samples a second: 8,640,000 times 0.01 s is 86400 s. The samples alone take
// about 35 MB as floats. P arrives at noon, sample 4,320,000, and S 13.5 s later.
SynthTrace dayTrace() {
    SynthTrace t;
    t.station = "KLVD";
    t.component = "HHZ";
    t.year = 2024;
    t.jday = 100;
    t.hour = 0;
    t.minute = 0;
    t.second = 0;
    t.delta = 0.01;
    t.npts = 8'640'000;
    t.seed = 86400;
    t.amplitude = 4000.0f;
    t.pArrival = 43'200.0;
    t.sArrival = 43'213.5;
    return t;
}

}  // namespace kalvo::synth
