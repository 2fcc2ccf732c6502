// kalvo convert --to sac | --to mseed: the folder's traces in the other format.
#include <cmath>
#include <limits>
#include <optional>
#include <ostream>
#include <set>

#include "browse/browse_state.h"
#include "browse/scan_preview.h"
#include "cli/command_line.h"
#include "cli/folder_load.h"
#include "cli/processing_arguments.h"
#include "sac/log_prefixes.h"
#include "tools/convert.h"
#include "tools/format_convert.h"
#include "trace/sample_time.h"

namespace kalvo::cli {

namespace {

/// Hands on each line once: the reading of the tool repeats what the scan's reading said.
class OnceEach final : public ErrorReport {
  public:
    // Keeps a reference, so the target report must outlive this object.
    explicit OnceEach(ErrorReport& to) : m_to(to) {}
    void failed(std::string_view line) override {
        // emplace reports whether the line was new; a repeat is dropped and so does not raise the
        // target's failure count either.
        if (m_seen.emplace(line).second)
            m_to.failed(line);
    }

  private:
    ErrorReport& m_to;
    std::set<std::string, std::less<>> m_seen;
};

TimePoint fromUnixMicroseconds(int64_t microseconds) {
    // Computed once, on the first call, and shared by later ones.
    static const TimePoint epoch =
        TimePoint::fromDateTime(DateTime::fromParts({1970, 1, 1, 0, 0, 0}));
    return TimePoint::fromNanoseconds(epoch.nanoseconds() + microseconds * 1000);
}

int64_t unixMicroseconds(const TraceTime& time) {
    const int64_t ns = time.nanoseconds;
    // Rounds to the nearest microsecond, halves away from zero, since integer division alone cuts
    // toward zero: 1499 ns gives 1, 1500 gives 2 and -1500 gives -1 - 1 = -2.
    return ns / 1000 + ((ns % 1000 >= 500) ? 1 : (ns % 1000 <= -500 ? -1 : 0));
}

/// The earliest of the starts seen, to the minute: what names the output folder.
class EarliestStart {
  public:
    void take(const TimePoint& start) {
        if (!m_earliest || start < *m_earliest)
            m_earliest = start;
    }
    void take(const DateTime& minute) { take(TimePoint::fromDateTime(minute)); }
    DateTime minute() const {
        // Seconds are cut off, not rounded, so 12:05:37 names 12:05. With no start seen, a default
        // DateTime is given.
        return m_earliest ? m_earliest->wholeSecond().startOfMinute() : DateTime();
    }
    bool any() const { return m_earliest.has_value(); }

  private:
    std::optional<TimePoint> m_earliest;
};

struct MseedOptions {
    MseedEncoding encoding = MseedEncoding::Float32;
    int32_t recordLength = 4096;
};

MseedOptions readMseedOptions(const Arguments& arguments, bool toMseed) {
    MseedOptions options;
    const std::string* encoding = arguments.value("--encoding");
    const std::string* length = arguments.value("--record-length");
    // Also needed here because runConvert hands over --to sac before its own check of these
    // options.
    if (!toMseed && (encoding || length))
        throw UsageError("--encoding and --record-length act only with --to mseed");
    if (encoding) {
        const auto named = mseedEncodingNamed(*encoding);
        if (!named)
            throw UsageError("--encoding " + printable(*encoding) +
                             ": expected float32, steim2 or int32");
        options.encoding = *named;
    }
    if (length) {
        const double n = parseNumber(*length, "--record-length");
        // The whole-number test comes before the cast, which would otherwise turn 512.5 into an
        // accepted 512; it also refuses a NaN, which is unequal to itself.
        if (!(n == std::floor(n)) || !isMseedRecordLength(static_cast<int64_t>(n)))
            throw UsageError("--record-length " + printable(*length) +
                             ": expected a power of two from 128 to 65536");
        options.recordLength = static_cast<int32_t>(n);
    }
    return options;
}

}  // namespace

int runFormatConvert(const Arguments& arguments, CommandIo& io, bool toMseed) {
    const std::string folder = folderArgument(arguments);
    if (arguments.has("--overwrite"))
        throw UsageError("--overwrite acts only with --to big-endian");
    const MseedOptions options = readMseedOptions(arguments, toMseed);
    // The other format gets the samples as recorded.
    if (processingArguments(arguments))
        throw UsageError("the processing options do not act with --to sac or --to mseed");
    const std::vector<std::string> only = onlyArgument(arguments);

    FailureReport failures(io);
    // The preview and the conversion both report through `once`, while failures found by this
    // function go straight to `failures`. The exit status reads the count of `failures`, where
    // both arrive.
    OnceEach once(failures);
    const FolderPreview preview = previewFolderScan(folder, once);

    // With --to mseed the SAC traces are those of the load, as for the other forms.
    BrowseState session;
    bool loaded = false;
    // Only --to mseed needs SAC samples, so --to sac runs from the preview alone. A folder whose
    // preview has no SAC files also skips the load and goes on with its miniSEED files.
    if (toMseed && !preview.files.empty()) {
        if (!loadFolder(session, folder, io, failures))
            return kExitFileFailed;
        loaded = true;
    }

    // --only chooses among every trace of the folder at once.
    std::vector<SacHeader> headers;
    EarliestStart earliest;
    // The load holds the miniSEED traces too; they are read again below, from their files.
    std::vector<int32_t> sacTraces;
    if (loaded) {
        for (int32_t i = 0; i < session.traceCount(); ++i) {
            if (session.traceAt(i).isMseed())
                continue;
            // Pushed together with the header, so sacTraces[n], headers[n] and later chosen[n]
            // describe the same trace. For SAC, miniSEED, SAC the list is {0, 2}, and chosen[1]
            // belongs to session trace 2.
            sacTraces.push_back(i);
            headers.push_back(session.traceAt(i).sac);
        }
        // The reference time of the load stands for all SAC traces here; their starts are not
        // compared one by one.
        earliest.take(session.referenceTime);
    } else {
        // Takes the lines of the start computation without passing them on, so a bad date in a SAC
        // file that is not converted is no failure of this run.
        ErrorLines quiet;
        for (const FilePreview& file : preview.files) {
            if (!file.listed)
                continue;
            // SAC headers join the list even with --to sac, so an --only entry naming a SAC trace
            // is not reported as unknown and its start can still name the folder.
            const SacHeader header = headerAsLoaded(file.header);
            headers.push_back(header);
            try {
                earliest.take(sampleTime(header, 0, quiet));
            } catch (const std::exception&) {
                // A start that cannot be computed takes no part in the folder's name.
            }
        }
    }
    // Marks where the miniSEED headers begin; it must be taken before they are appended.
    const std::size_t sacCount = headers.size();
    for (const MseedFilePreview& file : preview.mseedFiles)
        for (const MseedTrace& trace : file.traces) {
            headers.push_back(mseedSacHeader(trace));
            earliest.take(fromUnixMicroseconds(trace.startMicroseconds));
        }
    // One call over the joined list, because a separate call per format would report an entry that
    // names a trace of the other format only. Without a load the session has no folder name, so
    // the preview's is used.
    const std::vector<bool> chosen = chooseTraces(
        headers, only, session.folder.empty() ? preview.folder : session.folder, failures);

    std::vector<MseedSourceFile> mseedFiles;
    // Walks the flags in the order in which the headers were appended. With 2 SAC headers and
    // files of 3 and 1 traces, the first file takes flags 2 to 4 and the second flag 5. Changing
    // either loop alone would shift the choice to other traces.
    std::size_t next = sacCount;
    for (const MseedFilePreview& file : preview.mseedFiles) {
        // A file stays in the list even when none of its traces is chosen, so the flags keep one
        // place for each trace of the file.
        MseedSourceFile source{file.path, {}};
        for (std::size_t t = 0; t < file.traces.size(); ++t)
            source.chosen.push_back(chosen[next++]);
        mseedFiles.push_back(std::move(source));
    }
    // Rests on all starts seen, whether chosen or not, so --only does not change the stamp.
    const std::string stamp = convertTimeStamp(earliest.minute());

    FormatConvertResult result;
    if (!toMseed) {
        MseedToSacRequest request;
        request.files = std::move(mseedFiles);
        request.outputFolder = preview.folder + stamp + "sac";
        // Tests for miniSEED files in the folder, not for chosen traces, as files with no chosen
        // trace are still listed.
        if (request.files.empty()) {
            failures.fail("no miniSEED file in " + preview.folder);
            return kExitFileFailed;
        }
        result = convertMseedToSac(request, once);
    } else {
        ToMseedRequest request;
        request.encoding = options.encoding;
        request.recordLength = options.recordLength;
        request.mseedFiles = std::move(mseedFiles);
        request.outputFolder = preview.folder + stamp + "mseed";
        for (std::size_t n = 0; n < sacTraces.size(); ++n) {
            const int32_t i = sacTraces[n];
            // Two index spaces meet here: i counts the session's traces, n the SAC traces alone.
            // The row's check mark and the --only choice must both hold.
            if (!session.isRowChecked(i) || !chosen[n])
                continue;
            const TraceRecord& trace = session.traceAt(i);
            // Guards what follows: the start is dereferenced and delta is a divisor. The negated
            // comparison refuses zero, negative and NaN intervals.
            if (trace.sac.iftype != SacFileType::ITIME || !trace.meta.start ||
                !(trace.meta.delta > 0.0)) {
                // Counts as a failure but does not end the loop, so the other traces are still
                // written and the exit status is 1.
                failures.fail(std::string(kLogConvert) + "\"" + trace.path +
                              "\": not an evenly sampled time series with a start, not written");
                continue;
            }
            MemoryTrace memory;
            memory.path = trace.path;
            // The last member is a rate, the inverse of the interval: a delta of 0.01 s gives 100
            // samples per second.
            memory.stream = {trace.meta.network,
                             trace.meta.station,
                             trace.meta.location,
                             trace.meta.channel,
                             unixMicroseconds(*trace.meta.start),
                             1.0 / trace.meta.delta};
            memory.samples = trace.display;
            request.traces.push_back(std::move(memory));
        }
        if (request.traces.empty() && request.mseedFiles.empty()) {
            failures.fail("no SAC or miniSEED file in " + preview.folder);
            return kExitFileFailed;
        }
        result = convertToMseed(request, once);
    }
    for (const std::string& path : result.written)
        io.out << printable(path) << '\n';
    // Files may have been written and printed even when this gives the failure status.
    return failures.count() > 0 ? kExitFileFailed : kExitDone;
}

}  // namespace kalvo::cli
