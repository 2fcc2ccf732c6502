#include "browse/loading.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "browse/busy_guard.h"
#include "browse/read_pool.h"
#include "sac/byte_order.h"
#include "sac/file_layer.h"
#include "sac/log_prefixes.h"
#include "sac/sac_reader.h"
#include "signal/calendar.h"
#include "signal/minmax_pyramid.h"
#include "signal/number_text.h"
#include "signal/trend_fits.h"
#include "trace/sample_time.h"

namespace kalvo {

namespace {

// Seconds of empty axis right of the latest end.
constexpr int32_t kAxisMargin = 15;

int32_t toInt32(int64_t value, const char* what) {
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw std::overflow_error(std::string("Overflow: ") + what + " " + std::to_string(value));
    return static_cast<int32_t>(value);
}

// A trace's length, delta x npts, beyond 32 bits of seconds is an overflow.
void checkLength(float delta, int32_t npts) {
    const double seconds = static_cast<double>(delta) * static_cast<double>(npts);
    if (!std::isfinite(seconds) || std::fabs(seconds) > std::numeric_limits<int32_t>::max())
        throw std::overflow_error("Overflow: trace length delta x npts");
}

// The stored header of a trace's file: as the scan inspected it when it listed the file,
// otherwise read from the file.
SacHeader storedHeaderOf(const BrowseState::ScannedSac* scanned, const std::string& path) {
    if (scanned && scanned->path == path && scanned->inspection.holdsHeader())
        return decodeStoredHeader(scanned->inspection.bytes,
                                  storedBigEndian(scanned->inspection.bytes));
    BinaryFile file = BinaryFile::openRead(path);
    std::array<std::byte, kSacHeaderBytes> raw;
    file.readBytes(1, raw);
    file.close();
    return decodeStoredHeader(raw, storedBigEndian(raw));
}

}  // namespace

std::vector<bool> placeOnTimeAxis(BrowseState& session, int32_t n, ErrorReport& errors) {
    std::vector<bool> onAxis(static_cast<size_t>(std::max<int32_t>(n, 0)), false);
    try {
        session.timeAxisEnd = 0.0;
        if (n < 1)
            throw std::invalid_argument("no traces to place on the time axis");
        std::vector<const BrowseState::ScannedSac*> scannedByRow(onAxis.size(), nullptr);
        for (const BrowseState::ScannedSac& scanned : session.scannedSac)
            if (scanned.row >= 0 && static_cast<size_t>(scanned.row) < scannedByRow.size())
                scannedByRow[static_cast<size_t>(scanned.row)] = &scanned;
        // When each trace's first sample was recorded, and the end of its last sample's
        // interval (npts intervals later).
        std::vector<TimePoint> startTime(static_cast<size_t>(n));
        std::vector<TimePoint> endTime(static_cast<size_t>(n));
        for (size_t at = 0; at < onAxis.size(); ++at) {
            // A trace without a valid start and length is left off the axis (a blank row,
            // one line); the axis is that of the others.
            try {
                TraceRecord& trace = session.traces.at(at);
                SacHeader& header = trace.sac;
                // In the order the file is stored in: a big-endian file left as it is on disk.
                // The scan has read it (a conversion or a correction of the names since changes
                // none of these fields).
                // A miniSEED trace: the header it is shown with, known from the scan.
                const SacHeader stored =
                    trace.isMseed() ? trace.sac : storedHeaderOf(scannedByRow[at], trace.path);
                header.nzyear = stored.nzyear;
                header.nzjday = stored.nzjday;
                header.nzhour = stored.nzhour;
                header.nzmin = stored.nzmin;
                header.nzsec = stored.nzsec;
                header.nzmsec = stored.nzmsec;
                header.b = stored.b;
                header.npts = stored.npts;
                header.delta = stored.delta;

                const SampleGrid grid = sampleGrid(header, errors);
                checkLength(header.delta, header.npts);
                startTime[at] = grid.first;
                endTime[at] = grid.at(header.npts);
                onAxis[at] = true;
            } catch (const std::exception& e) {
                errors.failed(std::string(kLogTimeAxis) + e.what() + " (\"" +
                              session.traces.at(at).path +
                              "\": no valid start and length, left blank)");
            }
        }
        std::optional<TimePoint> earliestStart;
        std::optional<TimePoint> latestEnd;
        for (size_t at = 0; at < onAxis.size(); ++at) {
            if (!onAxis[at])
                continue;
            earliestStart = earliestStart ? std::min(*earliestStart, startTime[at]) : startTime[at];
            latestEnd = latestEnd ? std::max(*latestEnd, endTime[at]) : endTime[at];
        }
        if (!earliestStart)
            throw std::invalid_argument("No trace has a valid start and length");
        session.referenceTime = earliestStart->wholeSecond().startOfMinute();
        const TimePoint reference = TimePoint::fromDateTime(session.referenceTime);
        const int32_t axisEnd = toInt32(
            static_cast<int64_t>(std::ceil(latestEnd->secondsSince(reference) - 1e-9)), "span");

        for (size_t at = 0; at < onAxis.size(); ++at) {
            if (!onAxis[at])
                continue;
            // Placed on the axis at the time of its first sample, to the nanosecond; the whole
            // seconds of it for the windows of the zoom.
            const double offset = startTime[at].secondsSince(reference);
            TraceRecord& trace = session.traces.at(at);
            trace.startSeconds = offset;
            trace.startSec = toInt32(static_cast<int64_t>(std::floor(offset)), "offset");
        }
        session.timeAxisEnd = static_cast<double>(int64_t{axisEnd} + kAxisMargin);
    } catch (const std::exception& e) {
        errors.failed(std::string(kLogTimeAxis) + e.what());
    }
    return onAxis;
}

void removeRows(BrowseState& session, BrowseEvents& events, bool alsoFileRows) {
    try {
        if (alsoFileRows)
            session.listedFiles.resize(1);
        events.rowsChanged({RowsChange::RowsRemoved});
    } catch (const std::exception& e) {
        events.errors().failed(std::string(kLogRemoveRows) + e.what());
    }
}

void loadTraces(BrowseState& session, BrowseEvents& events) {
    BusyGuard busy(events);
    bool drawingRows = false;
    try {
        // The traces the scan listed, read afresh: nothing is kept of an earlier load.
        const int32_t count = session.traceCount();
        std::vector<TraceRecord> listed = std::move(session.traces);
        session.resetTraces(count);
        events.stageReached(BrowseStage::LoadStarted);
        events.progress(0, count);
        std::vector<std::string> paths;
        std::vector<int32_t> segments;
        paths.reserve(static_cast<size_t>(count));
        for (size_t at = 0; at < session.traces.size(); ++at) {
            TraceRecord& trace = session.traces[at];
            trace.path = std::move(listed[at].path);
            trace.mseedSegment = listed[at].mseedSegment;
            if (trace.isMseed())
                trace.sac = listed[at].sac;
            paths.push_back(trace.path);
            segments.push_back(trace.mseedSegment);
        }
        listed.clear();
        // The files are read and checked ahead (unless the load takes only their headers), in
        // list order, while this thread places them on the time axis and then takes them one
        // by one; "Remove Gaps" cannot change during the load, which takes no input.
        std::optional<TraceReadPool> pool;
        if (!session.loadSettings.headersOnly)
            pool.emplace(std::move(paths), session.loadSettings.removeGaps, readThreadCount(),
                         TraceReadPool::kStripeValues, std::move(segments));
        const std::vector<bool> onAxis = placeOnTimeAxis(session, count, events.errors());
        // The traces' least-squares lines are fitted ahead on a thread that stops when the last
        // of these traces goes.
        const auto trendFits = std::make_shared<TrendFits>();

        events.rowsChanged({RowsChange::TraceRowsLaidOut, 0, true});

        // The rows on screen are painted together, their waveforms on worker threads; those
        // drawn so far are painted whenever the next file is not read yet.
        events.rowsDrawing(true);
        drawingRows = true;
        for (int32_t at = 0; at < count; ++at) {
            const auto index = static_cast<size_t>(at);
            if (pool && !pool->ready(index)) {
                events.rowsDrawing(false);
                events.rowsDrawing(true);
            }
            events.progress(at + 1, count);
            session.currentIndex = at;
            TraceRecord& trace = session.traces.at(index);
            // The reader empties both buffers first: a file that cannot be read leaves its own
            // header as far as it was read and no samples, never the previous file's data.
            // The pyramid was built from each part of the samples as it was read, while the
            // part was still in the cache, instead of in a second pass over the whole trace.
            PreparedTrace prepared;
            if (pool)
                prepared = pool->take(index);
            else if (trace.isMseed())
                // A miniSEED trace has only its file's records: the tools cut it from memory.
                prepared = prepareMseedTrace(trace.path, trace.mseedSegment);
            else
                prepared.read = readSacHeader(trace.path);
            if (!pool && session.loadSettings.samplesOf && prepared.read.failure.empty() &&
                prepared.read.notice.empty() &&
                session.loadSettings.samplesOf(prepared.read.header))
                prepared = prepareTrace(trace.path, session.loadSettings.removeGaps);
            SacHeader read;
            SampleArray samples;
            for (const std::string& line : prepared.lines)
                events.errors().failed(line);
            // A miniSEED trace has nothing to correct on disk: it keeps its bytes.
            if (const std::string notice = applySacRead(std::move(prepared.read), trace.path, read,
                                                        samples, events.errors());
                !notice.empty())
                events.notifier().information(notice);
            if (prepared.failure)
                std::rethrow_exception(prepared.failure);
            // Off the time axis: its header is kept, its row stays blank.
            if (!onAxis.at(index))
                samples.clear();
            trace.pyramid = samples.empty() ? nullptr : prepared.pyramid;
            SacHeader& header = trace.sac;
            header = read;
            // Copies share the one buffer just read; nothing is duplicated until written.
            trace.original = samples;
            trace.display = samples;
            // Its least-squares line, for the vertical zoom in, is fitted in the background.
            trace.trendFit = trendFits->request(trace.display, header.npts);
            trace.view.gain = 1.0f;
            trace.meta = sacTraceMeta(header);
            trace.markers = markersOf(header);
            session.currentRow = at;
            showTraceRowAndCreateNext(session, events, at, count);
        }
        drawingRows = false;
        events.rowsDrawing(false);
        events.stageReached(BrowseStage::TracesLoaded);
    } catch (const std::exception& e) {
        if (drawingRows) {
            // The rows drawn before the failure.
            drawingRows = false;
            try {
                events.rowsDrawing(false);
            } catch (...) {
            }
        }
        events.errors().failed(std::string(kLogLoad) + e.what());
    }
    try {
        // The first trace is current once the load is over.
        session.currentRow = 0;
        if (!session.traces.empty())
            session.currentIndex = 0;
        busy.release();
        events.stageReached(BrowseStage::LoadEnded);
    } catch (const std::exception& e) {
        events.errors().failed(std::string(kLogLoad) + e.what());
    }
}

void showTraceRowAndCreateNext(BrowseState& session, BrowseEvents& events, int32_t at,
                               int32_t count) {
    const TraceRecord& trace = session.traceAt(at);
    events.traceDrawn(
        session.drawingOf(at, at, 1, trace.sac.npts, trace.display, trace.displayPyramid()),
        DrawnAs::Loaded);
    const int32_t i = at + 1;  // the row created next
    if (i < count)
        events.rowsChanged({RowsChange::TraceRowAdded, i});
}

}  // namespace kalvo
