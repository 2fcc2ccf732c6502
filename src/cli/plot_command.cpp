/*
 * Draws the traces of folders into picture files, through a writer function that setPictureWriter
 * must have stored before runPlot starts. runPlot turns the arguments into PlotOptions, then calls
 * plotFolder for each folder, which reads the traces, picks the wanted ones, places them on a
 * common time axis and hands the finished PictureContent to the writer. A single named file is
 * drawn directly. With a folder as output, several threads share the work; they read the same
 * options and names, and each writes its messages to the buffers of the folder it is drawing,
 * which are printed in order at the end.
 */
#include "cli/plot_command.h"

#include "cli/processing_arguments.h"
#include "tools/processed_samples.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <optional>
#include <ostream>
#include <regex>
#include <sstream>
#include <thread>

#include "browse/scan_preview.h"
#include "cli/command_line.h"
#include "cli/folder_load.h"
#include "mseed/mseed_reader.h"
#include "sac/sac_markers.h"
#include "sac/sac_reader.h"
#include "signal/calendar.h"
#include "trace/sample_time.h"
#include "trace/trace_record.h"

namespace kalvo::cli {

namespace {

// Null until setPictureWriter is called. plotFolder calls it untested and from several threads
// without a lock, so runPlot checks it first, and it must not change while a plot is running.
PictureWriter g_pictureWriter = nullptr;

constexpr int kDefaultWidth = 1920;
constexpr int kDefaultRowHeight = 72;

// The checked form of the command line. It is passed as const to all workers, so nothing in it may
// depend on a single folder.
struct PlotOptions {
    std::vector<std::string> folders;
    std::string output;
    bool outputIsFolder = false;
    // Left empty when not given, since the default height depends on how many rows the folder
    // yields.
    std::optional<std::pair<int, int>> size;
    // Set as a pair or not at all, as are start and end below, and never both pairs. plotFolder
    // relies on this when it tests the first of a pair and then dereferences the second.
    std::optional<double> fromSeconds;
    std::optional<double> toSeconds;
    std::optional<GivenTime> start;
    std::optional<GivenTime> end;
    std::vector<std::string> only;
    TimeAxisForm axis = TimeAxisForm::SecondsAfterReference;
    std::string title;
    std::optional<ProcessingOptions> processing;
};

std::pair<int, int> parseSize(const std::string& text) {
    // At most five digits a side keeps std::stoi from overflowing. What matches holds digits and
    // an x, so the later messages can quote it without printable.
    static const std::regex pattern("^([0-9]{1,5})[xX]([0-9]{1,5})$");
    std::smatch match;
    if (!std::regex_match(text, match, pattern))
        throw UsageError("--size " + printable(text) + ": expected WIDTHxHEIGHT in pixels");
    const int width = std::stoi(match[1]);
    const int height = std::stoi(match[2]);
    if (width < 16 || height < 16)
        throw UsageError("--size " + text + ": at least 16x16 pixels");
    // Four bytes a pixel, computed in 64 bits because the product can exceed an int: 99999x99999
    // would need about 40 thousand million bytes. 23170x23170 takes 2147395600 bytes and passes,
    // 23171x23171 takes 2147580964 and is refused.
    if (int64_t{width} * height * 4 > INT32_MAX)
        throw UsageError("--size " + text + ": too large (at most 2^31 bytes of picture)");
    return {width, height};
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

PlotOptions readOptions(const Arguments& arguments) {
    PlotOptions options;
    options.folders = arguments.positional;
    if (options.folders.empty())
        throw UsageError("missing FOLDER");
    for (const std::string& folder : options.folders)
        if (!isFolder(folder))
            throw UsageError(printable(folder) + ": not a folder");
    const std::string* output = arguments.value("-o");
    if (!output)
        throw UsageError("missing -o FILE.png|.svg|.pdf (or -o FOLDER/ for several folders)");
    options.output = *output;
    // The trailing slash alone decides this, not what is on the disk: pics/ is a folder, while
    // pics is a file name and is refused for want of a suffix. runPlot counts on the suffix having
    // been tested here when it dereferences pictureFormatOf.
    options.outputIsFolder = !options.output.empty() && options.output.back() == '/';
    if (!options.outputIsFolder && !pictureFormatOf(options.output))
        throw UsageError("-o " + printable(options.output) +
                         ": the name must end in .png, .svg or .pdf (or in / for a folder)");
    if (!options.outputIsFolder && options.folders.size() > 1)
        throw UsageError("several folders need -o FOLDER/ (one picture each)");
    if (const std::string* size = arguments.value("--size"))
        options.size = parseSize(*size);

    const std::string* from = arguments.value("--from");
    const std::string* to = arguments.value("--to");
    const std::string* start = arguments.value("--start");
    const std::string* end = arguments.value("--end");
    // The two kinds of window can't be mixed, not even one end of each, because they count from
    // different zeros.
    if ((from || to) && (start || end))
        throw UsageError("give the window as --from/--to or as --start/--end, not both");
    if (from || to) {
        if (!from || !to)
            throw UsageError(from ? "--from needs --to" : "--to needs --from");
        options.fromSeconds = parseNumber(*from, "--from");
        options.toSeconds = parseNumber(*to, "--to");
        // Written as a negated comparison so that equal ends are refused, and a NaN as well.
        if (!(*options.toSeconds > *options.fromSeconds))
            throw UsageError("--to must lie after --from");
    } else if (start || end) {
        if (!start || !end)
            throw UsageError(start ? "--start needs --end" : "--end needs --start");
        options.start = parseIsoTime(*start, "--start");
        options.end = parseIsoTime(*end, "--end");
        // Whole seconds and fractions are subtracted separately, which keeps the fraction exact
        // beside large second counts. From 10 s + 0.75 to 12 s + 0.25 the length is 2 + 0.25 -
        // 0.75 = 1.5 s.
        const double length =
            static_cast<double>(options.end->whole.secondsSince(options.start->whole)) +
            options.end->fraction - options.start->fraction;
        if (!(length > 0.0))
            throw UsageError("--end must lie after --start");
    }
    options.only = onlyArgument(arguments);
    if (arguments.has("--utc"))
        options.axis = TimeAxisForm::Utc;
    if (const std::string* title = arguments.value("--title"))
        options.title = *title;
    options.processing = processingArguments(arguments);
    return options;
}

// Holds one trace between reading and drawing. plotFolder moves the samples out into the picture's
// row, so they can be used from here once.
struct ReadTrace {
    std::string path;
    std::string label;  ///< NET.STA.LOC.CHA
    SacHeader header;
    SampleArray samples;
    SampleGrid grid;      ///< when each sample was recorded
    TimePoint reference;  ///< the header's reference time, the zero of its markers
};

// The traces of a folder as the window lists them, read without any change to a file: the
// scan's tests and the reader's corrections in memory only, big-endian files swapped in
// memory.
std::vector<ReadTrace> readFolder(const std::string& folder, FailureReport& failures,
                                  std::string& shownFolder) {
    const FolderPreview preview = previewFolderScan(folder, failures);
    shownFolder = preview.folder;
    std::vector<ReadTrace> traces;
    const auto add = [&](const std::string& path, std::string label, SacHeader header,
                         SampleArray samples) {
        ReadTrace trace;
        trace.path = path;
        trace.label = std::move(label);
        trace.header = std::move(header);
        // The times are worked out before the trace is stored. If the header gives none, the trace
        // is reported and dropped, and the rest of the folder is still read.
        try {
            trace.grid = sampleGrid(trace.header, failures);
            trace.reference = headerReference(trace.header, failures);
        } catch (const std::exception& e) {
            failures.fail(printable(path) + ": " + e.what());
            return;
        }
        trace.samples = std::move(samples);
        traces.push_back(std::move(trace));
    };
    std::string lastMseed;
    forEachInFileOrder(
        preview,
        [&](const FilePreview& file) {
            if (!file.listed)
                return;
            SacRead read = readSacFile(file.path, false);
            if (!read.failure.empty()) {
                failures.fail(printable(file.path) + ": " + read.failure);
                return;
            }
            // A file whose read carries a notice is left out without an error line from here.
            if (!read.notice.empty())
                return;
            SacHeader header = headerAsLoaded(read.header);
            // The listed station and component go in before the label is built, so that the
            // picture names the trace as the list does. The label in turn must be ready before the
            // header is moved away.
            header.kstnm = file.station;
            header.kcmpnm = file.component;
            std::string label = channelCode(sacTraceMeta(header));
            add(file.path, std::move(label), std::move(header), std::move(read.samples));
        },
        [&](const std::string& path, const MseedTrace&) {
            // A miniSEED file is read once, with its samples, for all its traces.
            if (path == lastMseed)
                return;
            lastMseed = path;
            for (MseedTrace& trace : readMseedFile(path, true, failures).traces)
                add(path, trace.label(), mseedSacHeader(trace), std::move(trace.samples));
        });
    return traces;
}

// Returns the exit status of one folder. The FailureReport is local, so the failures of one folder
// don't affect the status of another.
int plotFolder(const std::string& folder, const std::string& outputPath, PictureFormat format,
               const PlotOptions& options, CommandIo& io) {
    FailureReport failures(io);
    std::string shownFolder;
    std::vector<ReadTrace> traces = readFolder(folder, failures, shownFolder);
    if (traces.empty()) {
        failures.fail("no trace to plot in " + printable(shownFolder));
        return kExitFileFailed;
    }
    // Built in the order of traces, so that chosen[i] speaks of traces[i] throughout.
    std::vector<SacHeader> headers;
    for (const ReadTrace& trace : traces)
        headers.push_back(trace.header);
    const std::vector<bool> chosen = chooseTraces(headers, options.only, shownFolder, failures);

    // The reference time is the minute of the earliest start, as on the window's axis.
    std::optional<TimePoint> earliest;
    for (size_t i = 0; i < traces.size(); ++i)
        if (chosen[i] && (!earliest || traces[i].grid.first < *earliest))
            earliest = traces[i].grid.first;
    // Reached with traces present when the selection kept none of them.
    if (!earliest) {
        failures.fail("no trace to plot in " + printable(shownFolder));
        return kExitFileFailed;
    }

    PictureContent content;
    // With an earliest start of 12:34:56.7 the zero becomes 12:34:00 and that trace begins at 56.7
    // s. Unchosen traces have no say in it.
    content.reference = earliest->wholeSecond().startOfMinute();
    const TimePoint reference = TimePoint::fromDateTime(content.reference);
    content.axis = options.axis;
    content.title = options.title;
    double first = INFINITY;
    double last = -INFINITY;
    for (size_t i = 0; i < traces.size(); ++i) {
        if (!chosen[i])
            continue;
        ReadTrace& trace = traces[i];
        PictureRow row;
        row.label = trace.label;
        row.startSeconds = trace.grid.first.secondsSince(reference);
        row.delta = trace.header.delta;
        row.samples = std::move(trace.samples);
        for (const TraceMarker& marker : markersOf(trace.header)) {
            PictureMarker shown;
            shown.label = marker.shownLabel();
            // A marker counts from its own header's reference, so it is shifted to the picture's.
            // With a header reference of 12:34:50 and a picture zero of 12:34:00, a marker at 10 s
            // lands at 60 s.
            shown.seconds = trace.reference.plusSeconds(marker.seconds).secondsSince(reference);
            shown.pick = marker.definition().pick;
            row.markers.push_back(std::move(shown));
        }
        if (options.processing) {
            // A trace the processing refuses is drawn as recorded, with its error line.
            try {
                // The assignment happens after the processing has returned, so a refusal leaves
                // the recorded samples in place and the note unset.
                row.samples = SampleArray::fromValues(
                    processedTraceSamples(trace.header, row.samples, *options.processing));
                row.note = options.processing->label();
            } catch (const ProcessingRefused& e) {
                failures.fail(printable(trace.path) + " not processed: " + e.what());
            }
        }
        first = std::min(first, row.startSeconds);
        // The last sample lies size - 1 steps after the first: 100 samples at 0.01 s end 0.99 s
        // after the start. The max keeps an empty trace from ending before it begins.
        last = std::max(last,
                        row.startSeconds +
                            static_cast<double>(std::max(row.samples.size() - 1, 0)) * row.delta);
        content.rows.push_back(std::move(row));
    }
    // --from and --to already count from the picture's reference and are taken as they are.
    // --start and --end are calendar times and are converted: 12:34:10.5 becomes 10.5 when the
    // reference is 12:34:00.
    if (options.fromSeconds) {
        content.from = *options.fromSeconds;
        content.to = *options.toSeconds;
    } else if (options.start) {
        content.from = static_cast<double>(options.start->whole.secondsSince(content.reference)) +
                       options.start->fraction;
        content.to = static_cast<double>(options.end->whole.secondsSince(content.reference)) +
                     options.end->fraction;
    } else {
        content.from = first;
        // Traces of a single sample can make both ends equal; one second is added so the axis has
        // a length.
        content.to = last > first ? last : first + 1.0;
    }

    // Without --size the height grows with the rows but not below 400: ten untitled rows give 16 +
    // 720 = 736, while three rows with a title give 16 + 30 + 216 = 262 and so 400.
    const auto [width, height] =
        options.size
            ? *options.size
            : std::pair{
                  kDefaultWidth,
                  std::max(400, 16 + (options.title.empty() ? 0 : 30) +
                                    kDefaultRowHeight * static_cast<int>(content.rows.size()))};
    try {
        g_pictureWriter(outputPath, format, width, height, content);
    } catch (const std::exception& e) {
        failures.fail(printable(outputPath) + ": " + e.what());
        return kExitFileFailed;
    }
    io.out << printable(outputPath) << '\n';
    // The picture can be written and the status still report failure, for instance when one trace
    // could not be read.
    return failures.count() > 0 ? kExitFileFailed : kExitDone;
}

std::string folderName(const std::string& folder) {
    std::filesystem::path path(folder);
    // A trailing slash leaves an empty last part, so a/b/ is cut to a/b and gives b. The test for
    // a relative part ends the loop at /, which has no parent to go to.
    while (path.has_relative_path() && path.filename().empty())
        path = path.parent_path();
    std::string name = path.filename().string();
    // Dots don't name a picture, so the real path is looked up. The file system's root has no name
    // even then and becomes root.
    if (name.empty() || name == "." || name == "..")
        name = std::filesystem::weakly_canonical(folder).filename().string();
    return name.empty() ? "root" : name;
}

}  // namespace

void setPictureWriter(PictureWriter writer) {
    g_pictureWriter = writer;
}

int runPlot(const Arguments& arguments, CommandIo& io) {
    const PlotOptions options = readOptions(arguments);
    // Comes after the options are read, so mistakes in the arguments are reported first, even when
    // nothing can be drawn.
    if (!g_pictureWriter) {
        io.err << "kalvo plot: this build draws no pictures (it was built without Qt)\n";
        return kExitUsage;
    }
    if (!options.outputIsFolder)
        return plotFolder(options.folders.front(), options.output, *pictureFormatOf(options.output),
                          options, io);

    if (!isFolder(options.output)) {
        FailureReport failures(io);
        struct stat info {};
        // The slash is removed before lstat because a path such as pics/ fails when pics is a
        // plain file, which would give the wrong one of the two messages.
        failures.fail(printable(options.output) +
                      (::lstat(withoutTrailingSlashes(options.output).c_str(), &info) == 0
                           ? ": not a folder"
                           : ": no such folder (make it first)"));
        return kExitFileFailed;
    }
    // One picture a folder, each drawn on its own; several at once, their lines in order.
    std::vector<std::string> names;
    for (const std::string& folder : options.folders) {
        const std::string name = folderName(folder);
        // Two folders of one name get distinct pictures.
        std::string unique = name;
        // Folders a/x and b/x give x and x-2. The search covers the names already handed out, so a
        // later folder really called x-2 becomes x-2-2. Without this, two threads could write the
        // same file.
        for (int n = 2; std::find(names.begin(), names.end(), unique) != names.end(); ++n)
            unique = name + "-" + std::to_string(n);
        names.push_back(unique);
    }
    // Keeps one folder's messages and status apart until all are done, so lines of folders drawn
    // at the same time don't mix.
    struct Outcome {
        std::ostringstream out;
        std::ostringstream err;
        int status = kExitDone;
    };
    // Sized once, before the threads start, and not resized after, since workers hold references
    // to the elements.
    std::vector<Outcome> outcomes(options.folders.size());
    std::atomic<size_t> next{0};
    const auto work = [&] {
        // The atomic increment gives each index to one worker, so no two touch the same Outcome
        // and no lock is needed. A worker ends when the indices run out.
        for (size_t i = next++; i < outcomes.size(); i = next++) {
            CommandIo folderIo{outcomes[i].out, outcomes[i].err, false, io.findDecimalPoint};
            outcomes[i].status = plotFolder(options.folders[i], options.output + names[i] + ".png",
                                            PictureFormat::Png, options, folderIo);
        }
    };
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
    // Three folders on 16 cores use three threads; twenty folders use eight.
    const size_t threads =
        std::min<size_t>({outcomes.size(), std::max(1u, std::thread::hardware_concurrency()), 8});
    std::vector<std::thread> workers;
    // Starts at 1 because the calling thread does a share of the work itself.
    for (size_t t = 1; t < threads; ++t)
        workers.emplace_back(work);
    work();
    // All workers must have ended before the outcomes are read below.
    for (std::thread& worker : workers)
        worker.join();

    int status = kExitDone;
    for (const Outcome& outcome : outcomes) {
        io.err << outcome.err.str();
        io.out << outcome.out.str();
        // Keeps the largest status, which relies on the failure codes being greater than
        // kExitDone.
        status = std::max(status, outcome.status);
    }
    return status;
}

}  // namespace kalvo::cli
