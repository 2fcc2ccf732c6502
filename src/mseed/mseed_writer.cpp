/*
 * Turns a run of float samples into miniSEED records held in memory, using libmseed to do the
 * packing. encodeMseed checks the record length, rate and samples before it touches the library,
 * then fills one trace with codes, times and converted samples. libmseed hands each finished
 * record to a callback, which appends it to the returned buffer. Bad arguments and failed packing
 * both end in an exception, so a caller gets the records of all its samples or none.
 */
#include "mseed/mseed_writer.h"

#include <libmseed.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "mseed/mseed_library.h"

namespace kalvo {

namespace {

// Callback for mst_pack. It copies the bytes because the record buffer belongs to libmseed;
// `target` must point to the output vector.
void appendRecord(char* record, int length, void* target) {
    auto* out = static_cast<std::vector<std::byte>*>(target);
    const auto* bytes = reinterpret_cast<const std::byte*>(record);
    out->insert(out->end(), bytes, bytes + length);
}

void copyCode(char* field, std::size_t fieldSize, const std::string& code, int width,
              const char* name) {
    if (static_cast<int>(code.size()) > width)
        throw std::invalid_argument(std::string(name) + " \"" + code + "\" is longer than " +
                                    std::to_string(width) + " characters");
    // Clearing the whole field first terminates the code, provided `width` is smaller than
    // `fieldSize`. An empty code leaves an empty string.
    std::memset(field, 0, fieldSize);
    std::memcpy(field, code.data(), code.size());
}

/// Owns an MSTrace and frees it with its samples.
struct TraceOwner {
    MSTrace* trace = mst_init(nullptr);
    ~TraceOwner() { mst_free(&trace); }
};

}  // namespace

std::optional<MseedEncoding> mseedEncodingNamed(std::string_view name) {
    if (name == "float32")
        return MseedEncoding::Float32;
    if (name == "steim2")
        return MseedEncoding::Steim2;
    if (name == "int32")
        return MseedEncoding::Int32;
    return std::nullopt;
}

bool isMseedRecordLength(int64_t bytes) {
    // A power of two shares no bit with its predecessor: 512 & 511 is 0, while 768 & 767 is 512
    // and is refused.
    return bytes >= 128 && bytes <= 65536 && (bytes & (bytes - 1)) == 0;
}

std::string mseedEncodingProblem(std::span<const float> samples, MseedEncoding encoding) {
    if (encoding == MseedEncoding::Float32)
        return {};
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Both tests are negated so that NaN, which fails every comparison, is reported. Infinity
        // passes the rounding test but fails the range test.
        const float v = samples[i];
        // 2^31 is the first float outside int32.
        if (!(std::nearbyint(v) == v) || !(v >= -2147483648.0f && v < 2147483648.0f))
            return "sample " + std::to_string(i + 1) + " is not an integer of 32 bits";
    }
    return {};
}

std::vector<std::byte> encodeMseed(const MseedStream& stream, std::span<const float> samples,
                                   MseedEncoding encoding, int32_t recordLength) {
    if (!isMseedRecordLength(recordLength))
        throw std::invalid_argument("record length " + std::to_string(recordLength) +
                                    " is not a power of two from 128 to 65536");
    if (!(stream.sampleRate > 0.0) || !std::isfinite(stream.sampleRate))
        throw std::invalid_argument("the sample rate is not a positive number");
    if (samples.empty())
        throw std::invalid_argument("there are no samples");
    if (const std::string problem = mseedEncodingProblem(samples, encoding); !problem.empty())
        throw std::invalid_argument(problem);
    prepareLibmseed();

    TraceOwner owner;
    MSTrace* mst = owner.trace;
    if (!mst)
        throw std::runtime_error("libmseed could not start a trace");
    copyCode(mst->network, sizeof mst->network, stream.network, 2, "network");
    copyCode(mst->station, sizeof mst->station, stream.station, 5, "station");
    copyCode(mst->location, sizeof mst->location, stream.location, 2, "location");
    copyCode(mst->channel, sizeof mst->channel, stream.channel, 3, "channel");
    mst->dataquality = 'D';
    mst->starttime = stream.startMicroseconds;
    mst->samprate = stream.sampleRate;
    // libmseed takes the samples over (it frees them with the trace, and moves them as it packs).
    mst->datasamples = std::malloc(samples.size() * 4);
    if (!mst->datasamples)
        throw std::bad_alloc();
    mst->numsamples = static_cast<int64_t>(samples.size());
    mst->samplecnt = mst->numsamples;
    int8_t code = DE_FLOAT32;
    if (encoding == MseedEncoding::Float32) {
        mst->sampletype = 'f';
        std::memcpy(mst->datasamples, samples.data(), samples.size() * 4);
    } else {
        code = encoding == MseedEncoding::Steim2 ? DE_STEIM2 : DE_INT32;
        mst->sampletype = 'i';
        auto* out = static_cast<int32_t*>(mst->datasamples);
        // The earlier check guarantees whole values within int32, so this cast neither truncates
        // nor overflows.
        for (std::size_t i = 0; i < samples.size(); ++i)
            out[i] = static_cast<int32_t>(samples[i]);
    }
    // Time of the last sample, hence one interval fewer than samples: 101 samples at 100 per
    // second end 1,000,000 ticks after the start.
    mst->endtime =
        mst->starttime +
        static_cast<hptime_t>(std::llround((samples.size() - 1) / stream.sampleRate * HPTMODULUS));

    std::vector<std::byte> out;
    int64_t packed = 0;
    LibmseedMessages messages;
    // The flush argument after `&packed` makes libmseed also write a last record that is only
    // partly filled; without it the trailing samples would stay in the trace.
    const int records =
        mst_pack(mst, appendRecord, &out, recordLength, code, 1, &packed, 1, 0, nullptr);
    // Compared with the input size because packing lowers the trace's own `numsamples`.
    if (records < 0 || packed != static_cast<int64_t>(samples.size())) {
        std::string why = "libmseed could not pack the samples";
        for (const std::string& m : messages.take())
            why += "; " + m;
        throw std::invalid_argument(why);
    }
    return out;
}

}  // namespace kalvo
