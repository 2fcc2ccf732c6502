#include "mseed/mseed_reader.h"

#include <libmseed.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <new>
#include <tuple>

#include "mseed/mseed_library.h"
#include "sac/file_layer.h"
#include "sac/log_prefixes.h"

namespace kalvo {

namespace {

/// The fixed header of a data record: 48 bytes.
constexpr int64_t kFixedHeaderBytes = 48;

/// What the trace list does not keep of a segment: the facts of its first record (plain data,
/// allocated with malloc: the trace list frees it).
struct SegmentFacts {
    char quality = 'D';
    int8_t encoding = 0;
    int32_t recordLength = 0;
    bool bigEndian = true;
};

std::string encodingName(int8_t encoding) {
    switch (encoding) {
        case DE_ASCII:
            return "ASCII";
        case DE_INT16:
            return "INT16";
        case DE_INT32:
            return "INT32";
        case DE_FLOAT32:
            return "FLOAT32";
        case DE_FLOAT64:
            return "FLOAT64";
        case DE_STEIM1:
            return "STEIM1";
        case DE_STEIM2:
            return "STEIM2";
        case DE_GEOSCOPE24:
            return "GEOSCOPE24";
        case DE_GEOSCOPE163:
            return "GEOSCOPE16_3";
        case DE_GEOSCOPE164:
            return "GEOSCOPE16_4";
        case DE_CDSN:
            return "CDSN";
        case DE_SRO:
            return "SRO";
        case DE_DWWSSN:
            return "DWWSSN";
        default:
            return "ENCODING" + std::to_string(encoding);
    }
}

/// The decoded samples of a record turned into 32-bit floats in their own buffer, as mseed2sac
/// converts them (a plain conversion of each value). Every record of a trace list then has one
/// sample type, so records of one channel in different encodings still join.
void samplesToFloat(MSRecord& msr) {
    if (msr.numsamples <= 0 || !msr.datasamples)
        return;
    if (msr.sampletype == 'i') {
        // Same width: converted in place.
        auto* values = static_cast<int32_t*>(msr.datasamples);
        auto* out = static_cast<float*>(msr.datasamples);
        for (int64_t i = 0; i < msr.numsamples; ++i) {
            int32_t v;
            std::memcpy(&v, values + i, sizeof v);
            const float f = static_cast<float>(v);
            std::memcpy(out + i, &f, sizeof f);
        }
    } else if (msr.sampletype == 'd') {
        // Narrower: each float is written at or before the double it comes from.
        auto* bytes = static_cast<unsigned char*>(msr.datasamples);
        for (int64_t i = 0; i < msr.numsamples; ++i) {
            double v;
            std::memcpy(&v, bytes + i * 8, sizeof v);
            const float f = static_cast<float>(v);
            std::memcpy(bytes + i * 4, &f, sizeof f);
        }
    }
    msr.sampletype = 'f';
}

std::string trimmed(const char* text) {
    std::string s(text);
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

/// Floor division of microseconds into whole units.
int64_t floorDiv(int64_t value, int64_t unit) {
    int64_t q = value / unit;
    if (value % unit != 0 && value < 0)
        --q;
    return q;
}

class Reader {
  public:
    Reader(std::vector<std::byte>& bytes, const std::string& name, bool withSamples,
           ErrorReport& errors)
        : m_bytes(bytes), m_name(name), m_withSamples(withSamples), m_errors(errors) {}

    ~Reader() {
        for (auto& [channel, batch] : m_batches)
            if (batch.first)
                msr_free(&batch.first);
        if (m_msr)
            msr_free(&m_msr);
        if (m_list)
            mstl_free(&m_list, 1);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    MseedFile read() {
        MseedFile file = pass();
        if (m_joined) {
            // Records that join segments of others: the trace list keeps the samples, as it
            // joins them.
            reset();
            m_listHoldsSamples = true;
            file = pass();
        }
        m_lines.handTo(m_errors);
        return file;
    }

  private:
    void reset() {
        for (auto& [channel, batch] : m_batches)
            if (batch.first)
                msr_free(&batch.first);
        m_batches.clear();
        if (m_list)
            mstl_free(&m_list, 1);
        m_own.clear();
        m_lines.lines.clear();
        m_recordNumber = m_waveform = m_others = m_failed = 0;
        m_joined = false;
    }

    MseedFile pass() {
        MseedFile file;
        m_list = mstl_init(nullptr);
        if (!m_list) {
            report("could not start a trace list");
            return file;
        }
        const int64_t size = static_cast<int64_t>(m_bytes.size());
        int64_t offset = 0;
        int64_t junkStart = -1;
        // Bytes that are no record are reported once a record shows that the file is miniSEED.
        const auto flushJunk = [&](int64_t end, bool recordFollows) {
            if (junkStart >= 0 && (recordFollows || m_recordNumber > 0))
                report("bytes " + std::to_string(junkStart) + " to " + std::to_string(end - 1) +
                       " are not a miniSEED record, skipped");
            junkStart = -1;
        };
        while (offset < size) {
            const int64_t remaining = size - offset;
            const int64_t window = std::min<int64_t>(remaining, MAXRECLEN);
            const int detected = remaining >= kFixedHeaderBytes
                                     ? ms_detect(at(offset), static_cast<int>(window))
                                     : -1;
            if (detected < 0) {
                // The next record may start at any byte (a writer may have left a few bytes
                // behind a record).
                if (junkStart < 0)
                    junkStart = offset;
                ++offset;
                continue;
            }
            flushJunk(offset, true);
            offset += readRecord(offset, window, detected);
        }
        flushJunk(size, false);
        collect(file);
        if (file.traces.empty()) {
            if (m_others > 0)
                report("holds no waveform data (" + std::to_string(m_others) +
                       " records of text or without samples), left out");
            else if (m_waveform == 0 && m_failed == 0)
                report("is not miniSEED (no data record found), left out");
            else
                report("holds no record that could be decoded, left out");
        }
        file.records = m_waveform;
        return file;
    }

    /// Why the samples a record's header declares cannot lie within the record ("" when
    /// they can): its data must start behind the fixed header and, in an encoding of fixed
    /// width, end within the record. (Steim frames are bounded by libmseed itself.)
    static std::string dataBeyondRecord(const MSRecord& msr) {
        if (!msr.fsdh || msr.reclen <= 0)
            return "has no readable header";
        const int64_t start = msr.fsdh->data_offset;
        if (msr.samplecnt > 0 && (start < kFixedHeaderBytes || start >= msr.reclen))
            return "has its data at byte " + std::to_string(start) + " of a record of " +
                   std::to_string(msr.reclen) + " bytes";
        int64_t width = 0;
        switch (msr.encoding) {
            case DE_ASCII:
                width = 1;
                break;
            case DE_INT16:
            case DE_GEOSCOPE163:
            case DE_GEOSCOPE164:
            case DE_CDSN:
            case DE_SRO:
            case DE_DWWSSN:
                width = 2;
                break;
            case DE_GEOSCOPE24:
                width = 3;
                break;
            case DE_INT32:
            case DE_FLOAT32:
                width = 4;
                break;
            case DE_FLOAT64:
                width = 8;
                break;
            default:
                return {};
        }
        if (start + width * std::max<int64_t>(msr.samplecnt, 0) > msr.reclen)
            return "declares " + std::to_string(msr.samplecnt) + " samples, more than its " +
                   std::to_string(msr.reclen) + " bytes hold";
        return {};
    }

    char* at(int64_t offset) { return reinterpret_cast<char*>(m_bytes.data() + offset); }

    /// Reads the record at `offset` (libmseed detected it, its length `detected` or 0 when it
    /// could not tell); gives the bytes to go on behind it.
    int64_t readRecord(int64_t offset, int64_t window, int detected) {
        m_offset = offset;
        ++m_recordNumber;
        const std::string where =
            "record " + std::to_string(m_recordNumber) + " at byte " + std::to_string(offset);
        // A record whose length libmseed cannot tell (no blockette 1000, no record behind it)
        // is taken to end with the file, as libmseed's own file reader takes the last record.
        const int reclen = detected > 0 ? detected : static_cast<int>(window);
        if (reclen > window) {
            report(where + " is cut short (" + std::to_string(window) + " of " +
                   std::to_string(reclen) + " bytes), skipped");
            ++m_failed;
            return window;
        }
        LibmseedMessages messages;
        // The header first: libmseed decodes the fixed-width encodings as far as the header's
        // count says, whatever the record's length, so the count is checked before that.
        int status = msr_parse(at(offset), static_cast<int>(window), &m_msr, reclen, 0, 0);
        if (status == MS_NOERROR) {
            if (const std::string why = dataBeyondRecord(*m_msr); !why.empty()) {
                report(where + " " + why + ", skipped");
                ++m_failed;
                return m_msr->reclen > 0 ? m_msr->reclen : reclen;
            }
            if (m_withSamples)
                status = msr_parse(at(offset), static_cast<int>(window), &m_msr, reclen, 1, 0);
        }
        if (status != MS_NOERROR) {
            std::string why = status > 0 ? "is cut short" : ms_errorstr(status);
            for (const std::string& m : messages.take())
                why += "; " + m;
            report(where + " " + why + ", skipped");
            ++m_failed;
            return detected > 0 ? detected : std::min<int64_t>(window, MINRECLEN);
        }
        MSRecord& msr = *m_msr;
        for (const std::string& m : messages.take())
            report(where + ": " + m);
        const int64_t length = msr.reclen > 0 ? msr.reclen : reclen;
        if (msr.encoding == DE_ASCII || msr.samplecnt <= 0 || !(msr_samprate(&msr) > 0.0)) {
            ++m_others;
            return length;
        }
        if (m_withSamples) {
            if (msr.numsamples != msr.samplecnt) {
                report(where + " decoded " + std::to_string(msr.numsamples) + " of its " +
                       std::to_string(msr.samplecnt) + " samples, skipped");
                ++m_failed;
                return length;
            }
            samplesToFloat(msr);
        }
        takeIntoBatch(msr, where);
        return length;
    }

    /// Records of one channel that follow each other without a gap, joined before they go to
    /// the trace list: it grows a segment's samples by one reallocation a record, which for a
    /// day of records costs more than decoding them (and serialises threads on the memory map).
    struct Batch {
        MSRecord* first = nullptr;  ///< a copy of the first record's header
        std::string where;          ///< the first record, for a line
        /// The samples, in a buffer allocated for the records the rest of the file may hold
        /// (the first `used` are filled): it becomes the trace's own array.
        SampleArray samples;
        int64_t used = 0;
        int64_t count = 0;
        hptime_t lastEnd = 0;  ///< the last record's end, as the trace list would keep it
    };

    /// A segment of the trace list and the samples it was made of, when one batch made it.
    struct OwnSamples {
        MSTraceSeg* segment;
        SampleArray samples;
    };

    static std::string channelOf(const MSRecord& msr) {
        return std::string(msr.network) + "." + msr.station + "." + msr.location + "." +
               msr.channel;
    }

    /// Whether the trace list would append `msr` to a segment ending as `batch` does: the
    /// default tolerances (a relative rate difference below 0.0001, half a sample in time).
    static bool follows(const Batch& batch, MSRecord& msr) {
        const double rate = batch.first->samprate;
        if (!MS_ISRATETOLERABLE(msr.samprate, rate))
            return false;
        const double gap =
            static_cast<double>(msr_starttime(&msr) - batch.lastEnd) - (1.0 / rate) * HPTMODULUS;
        return std::abs(gap) <= 0.5 / rate * HPTMODULUS;
    }

    void takeIntoBatch(MSRecord& msr, const std::string& where) {
        Batch& batch = m_batches[channelOf(msr)];
        if (batch.first && !follows(batch, msr))
            flush(batch);
        if (!batch.first) {
            batch.first = msr_duplicate(&msr, 0);
            if (!batch.first)
                throw std::bad_alloc();
            batch.where = where;
        }
        if (m_withSamples && msr.numsamples > 0)
            append(batch, msr);
        batch.count += msr.samplecnt;
        batch.lastEnd = msr_endtime(&msr);
        ++m_waveform;
    }

    /// Appends a record's samples (32-bit floats by now) to its batch, growing the buffer
    /// when the estimate of the file's samples was short.
    void append(Batch& batch, const MSRecord& msr) {
        const int64_t need = batch.used + msr.numsamples;
        if (need > INT32_MAX)
            throw std::length_error("more samples than a trace holds");
        if (need > batch.samples.size()) {
            // Room for the records the rest of the file may hold, if they are like this one.
            const int64_t left = static_cast<int64_t>(m_bytes.size()) - m_offset;
            const int64_t records = msr.reclen > 0 ? left / msr.reclen + 1 : 1;
            int64_t room = std::max<int64_t>(need, batch.used + records * msr.numsamples);
            room = std::max<int64_t>(room, batch.samples.size() + batch.samples.size() / 2);
            SampleArray larger = SampleArray::uninitialised(
                static_cast<int32_t>(std::min<int64_t>(room, INT32_MAX)));
            if (batch.used > 0)
                std::memcpy(larger.mutableData().data(), batch.samples.values().data(),
                            static_cast<std::size_t>(batch.used) * 4);
            batch.samples = std::move(larger);
        }
        std::memcpy(batch.samples.mutableData().data() + batch.used, msr.datasamples,
                    static_cast<std::size_t>(msr.numsamples) * 4);
        batch.used = need;
    }

    void flush(Batch& batch) {
        if (!batch.first)
            return;
        MSRecord& msr = *batch.first;
        msr.samplecnt = batch.count;
        // The trace list takes the samples only once one batch does not make a segment of its
        // own (joined to another): until then it keeps the times, and the batch its samples.
        const bool listTakesSamples = m_withSamples && m_listHoldsSamples;
        msr.numsamples = listTakesSamples ? batch.used : 0;
        msr.datasamples =
            listTakesSamples ? static_cast<void*>(batch.samples.mutableData().data()) : nullptr;
        msr.sampletype = listTakesSamples ? 'f' : msr.sampletype;
        LibmseedMessages messages;
        const hptime_t batchEnd = msr_endtime(&msr);
        MSTraceSeg* segment = mstl_addmsr(m_list, &msr, 0, 1, -1.0, -1.0);
        msr.datasamples = nullptr;
        if (!segment) {
            std::string why = "could not be added to its trace";
            for (const std::string& m : messages.take())
                why += "; " + m;
            report(batch.where + " " + why + ", skipped");
            ++m_failed;
        } else {
            // The end the trace list keeps is the last record's own, as record by record.
            if (segment->endtime == batchEnd)
                segment->endtime = batch.lastEnd;
            if (m_withSamples && !m_listHoldsSamples) {
                if (segment->samplecnt == batch.count && batch.used == batch.count) {
                    batch.samples.shrink(static_cast<int32_t>(batch.used));
                    m_own.push_back({segment, std::move(batch.samples)});
                } else {
                    m_joined = true;
                }
            }
            if (!segment->prvtptr) {
                // The trace list frees what a segment points to (with free) when it joins two.
                auto* facts = static_cast<SegmentFacts*>(std::malloc(sizeof(SegmentFacts)));
                if (facts) {
                    *facts =
                        SegmentFacts{msr.dataquality, msr.encoding, msr.reclen, msr.byteorder != 0};
                    segment->prvtptr = facts;
                }
            }
        }
        msr_free(&batch.first);
        batch = Batch{};
    }

    void collect(MseedFile& file) {
        for (auto& [channel, batch] : m_batches)
            flush(batch);
        for (MSTraceID* id = m_list->traces; id; id = id->next) {
            for (MSTraceSeg* seg = id->first; seg; seg = seg->next) {
                if (seg->samplecnt <= 0)
                    continue;
                MseedTrace t;
                t.network = trimmed(id->network);
                t.station = trimmed(id->station);
                t.location = trimmed(id->location);
                t.channel = trimmed(id->channel);
                t.startMicroseconds = seg->starttime;
                t.endMicroseconds = seg->endtime;
                t.sampleRate = seg->samprate;
                t.sampleCount = seg->samplecnt;
                if (const auto* facts = static_cast<const SegmentFacts*>(seg->prvtptr)) {
                    t.quality = facts->quality;
                    t.encoding = encodingName(facts->encoding);
                    t.recordLength = facts->recordLength;
                    t.bigEndian = facts->bigEndian;
                }
                const auto own = std::find_if(m_own.begin(), m_own.end(), [&](const OwnSamples& o) {
                    return o.segment == seg;
                });
                if (own != m_own.end()) {
                    t.samples = own->samples;
                } else if (m_withSamples && seg->numsamples > 0 && seg->datasamples &&
                           seg->sampletype == 'f' && seg->numsamples <= INT32_MAX) {
                    t.samples = SampleArray::fromValues(
                        std::span<const float>(static_cast<const float*>(seg->datasamples),
                                               static_cast<std::size_t>(seg->numsamples)));
                }
                file.traces.push_back(std::move(t));
            }
        }
        std::stable_sort(
            file.traces.begin(), file.traces.end(), [](const MseedTrace& a, const MseedTrace& b) {
                return std::tie(a.network, a.station, a.location, a.channel, a.startMicroseconds) <
                       std::tie(b.network, b.station, b.location, b.channel, b.startMicroseconds);
            });
    }

    /// Lines are handed on at the end: a second pass must not say them twice.
    void report(const std::string& what) {
        m_lines.failed(std::string(kLogReadMseed) + m_name + " " + what);
    }

    /// libmseed parses records in place, from writable memory.
    std::vector<std::byte>& m_bytes;
    const std::string& m_name;
    bool m_withSamples;
    ErrorReport& m_errors;
    MSTraceList* m_list = nullptr;
    MSRecord* m_msr = nullptr;
    std::map<std::string, Batch> m_batches;
    std::vector<OwnSamples> m_own;
    ErrorLines m_lines;
    int64_t m_offset = 0;             ///< of the record being read
    bool m_listHoldsSamples = false;  ///< the second pass, after a batch joined another's segment
    bool m_joined = false;
    int32_t m_recordNumber = 0;
    int32_t m_waveform = 0;
    int32_t m_others = 0;
    int32_t m_failed = 0;
};

}  // namespace

std::string MseedTrace::label() const {
    return network + "." + station + "." + location + "." + channel;
}

bool looksLikeMseed(std::span<const std::byte> head) {
    if (static_cast<int64_t>(head.size()) < kFixedHeaderBytes)
        return false;
    prepareLibmseed();
    std::vector<char> copy(head.size());
    std::memcpy(copy.data(), head.data(), head.size());
    LibmseedMessages quiet;
    return ms_detect(copy.data(),
                     static_cast<int>(std::min<std::size_t>(copy.size(), MAXRECLEN))) >= 0;
}

bool isMseedFile(const std::string& path) {
    try {
        BinaryFile file = BinaryFile::openRead(path);
        std::vector<std::byte> head(4096);
        head.resize(file.readUpTo(1, head));
        return looksLikeMseed(head);
    } catch (const std::exception&) {
        return false;
    }
}

MseedFile parseMseed(std::vector<std::byte> bytes, const std::string& name, bool withSamples,
                     ErrorReport& errors) {
    prepareLibmseed();
    try {
        Reader reader(bytes, name, withSamples, errors);
        return reader.read();
    } catch (const std::exception& e) {
        errors.failed(std::string(kLogReadMseed) + name + " " + e.what());
        return {};
    }
}

MseedFile readMseedFile(const std::string& path, bool withSamples, ErrorReport& errors) {
    std::vector<std::byte> bytes;
    try {
        BinaryFile file = BinaryFile::openRead(path);
        bytes.resize(static_cast<std::size_t>(file.size()));
        bytes.resize(file.readUpTo(1, bytes));
    } catch (const std::exception& e) {
        errors.failed(std::string(kLogReadMseed) + path + " " + e.what());
        return {};
    }
    return parseMseed(std::move(bytes), path, withSamples, errors);
}

SacHeader mseedSacHeader(const MseedTrace& trace) {
    SacHeader h = undefinedSacHeader();
    // The reference time is the first sample's time to the millisecond; b keeps the rest.
    const int64_t reference = floorDiv(trace.startMicroseconds, 1000) * 1000;
    BTime bt{};
    ms_hptime2btime(reference, &bt);
    h.nzyear = bt.year;
    h.nzjday = bt.day;
    h.nzhour = bt.hour;
    h.nzmin = bt.min;
    h.nzsec = bt.sec;
    h.nzmsec = bt.fract / 10;
    h.delta = trace.sampleRate > 0.0 ? static_cast<float>(1.0 / trace.sampleRate) : kUndefinedReal;
    h.b = static_cast<float>(static_cast<double>(trace.startMicroseconds - reference) / 1e6);
    h.e = static_cast<float>(static_cast<double>(trace.endMicroseconds - reference) / 1e6);
    h.npts = static_cast<int32_t>(std::min<int64_t>(trace.sampleCount, INT32_MAX));
    h.iftype = SacFileType::ITIME;
    h.leven = 1;
    h.nvhdr = kSacHeaderVersion;
    h.knetwk.assign(trace.network.empty() ? std::string("XX") : trace.network);
    if (!trace.station.empty())
        h.kstnm.assign(trace.station);
    if (!trace.location.empty())
        h.khole.assign(trace.location);
    if (!trace.channel.empty())
        h.kcmpnm.assign(trace.channel);
    return h;
}

std::string secondStamp(int64_t microseconds) {
    BTime bt{};
    ms_hptime2btime(floorDiv(microseconds, 1000000) * 1000000, &bt);
    char when[32];
    std::snprintf(when, sizeof when, "%04d.%03d.%02d%02d%02d", bt.year, bt.day, bt.hour, bt.min,
                  bt.sec);
    return when;
}

std::string mseedSacFileName(const MseedTrace& trace) {
    return (trace.network.empty() ? std::string("XX") : trace.network) + "." + trace.station + "." +
           trace.location + "." + trace.channel + "." + std::string(1, trace.quality) + "." +
           secondStamp(trace.startMicroseconds) + ".SAC";
}

std::string isoTime(int64_t microseconds) {
    char text[64] = {};
    ms_hptime2isotimestr(microseconds, text, 1);
    return text;
}

}  // namespace kalvo
