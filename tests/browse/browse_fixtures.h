#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "browse/browse_events.h"
#include "browse/browse_state.h"
#include "browse/folder_scan.h"
#include "sac/file_layer.h"
#include "sac/sac_header.h"
#include "sac/sac_writer.h"
#include "support/test_support.h"

namespace kalvo::testing {

/// A tiny SAC recording written through the file layer, in either byte order. Starts as a
/// plausible time series: delta 0.01, b 0, reference time 2020/100 (9 April) 12:05:37.000,
/// nvhdr 6, iftype 1, iztype 9, station "STA", component "BHZ", three samples.
struct TinySac {
    SacHeader header;
    std::vector<float> samples{1.0f, 2.0f, 3.0f};

    TinySac() {
        header.delta = 0.01f;
        header.nzyear = 2020;
        header.nzjday = 100;
        header.nzhour = 12;
        header.nzmin = 5;
        header.nzsec = 37;
        header.nvhdr = kSacHeaderVersion;
        header.iftype = SacFileType::ITIME;
        header.iztype = SacZeroType::IB;
        header.leven = 1;
        header.kstnm = SacText8("STA");
        header.kcmpnm = SacText8("BHZ");
    }
    TinySac& start(int hour, int minute, int second) {
        header.nzhour = hour;
        header.nzmin = minute;
        header.nzsec = second;
        return *this;
    }
    TinySac& station(const std::string& name, const std::string& component) {
        header.kstnm = SacText8(name);
        header.kcmpnm = SacText8(component);
        return *this;
    }
    /// `count` samples 1, 2, 3, ...
    TinySac& length(int count) {
        samples.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            samples[static_cast<size_t>(i)] = static_cast<float>(i + 1);
        return *this;
    }

    /// The file's bytes; npts is the sample count unless `declaredNpts` says otherwise.
    std::vector<std::byte> bytes(bool bigEndian = false, int declaredNpts = -1) const {
        return encodeSacFile(withCount(declaredNpts), samples,
                             bigEndian ? ByteOrder::Big : ByteOrder::Little);
    }

    void write(const std::string& path, bool bigEndian = false, int declaredNpts = -1) const {
        writeSacFile(path, withCount(declaredNpts), samples,
                     bigEndian ? ByteOrder::Big : ByteOrder::Little);
    }

  private:
    SacHeader withCount(int declaredNpts) const {
        SacHeader h = header;
        h.npts = declaredNpts >= 0 ? declaredNpts : static_cast<int32_t>(samples.size());
        return h;
    }
};

/// The reference time of the last placement on the time axis, "yyyy.mm.dd hh:nn:ss", or ""
/// while no load placed traces on it.
inline std::string axisReferenceText(const BrowseState& s) {
    const std::optional<DateTime> reference = s.axisReference();
    return reference ? reference->format(kDisplayPattern) : std::string();
}

/// Bytes of a file read through the file layer.
inline std::vector<std::byte> fileBytes(const std::string& path) {
    BinaryFile file = BinaryFile::openRead(path);
    std::vector<std::byte> out(static_cast<size_t>(file.size()));
    file.readBytes(1, out);
    return out;
}

/// Browse events recorded in order. The names: "busy on" / "busy off", "state" (an event
/// after which a window shows its texts), "repaint" (one after which a window repaints), "file
/// rows", "remove trace rows", "layout load" / "layout reset", "draw i row r trace t" (a trace
/// just loaded or reset), "create k" and "finish" (the load is over).
class RecordingView : public BrowseEvents, public UserNotifier {
  public:
    explicit RecordingView(BrowseState& session) : m_browse(session) {}

    std::vector<std::string> calls;
    /// Samples handed to the drawing when trace i was drawn.
    std::vector<int32_t> drawnSampleCounts;
    std::vector<std::string> messages;
    std::vector<BrowseStage> stages;
    /// The trace rows a window has after the row changes so far: row 0 and those added.
    int32_t traceRowCount = 1;
    /// The load's progress as "i/count", in order.
    std::vector<std::string> progressSeen;
    int busyDepth = 0;
    int maxBusyDepth = 0;

    void busy(bool on) override {
        busyDepth += on ? 1 : -1;
        maxBusyDepth = std::max(maxBusyDepth, busyDepth);
        calls.push_back(on ? "busy on" : "busy off");
    }
    void stageReached(BrowseStage stage) override {
        stages.push_back(stage);
        switch (stage) {
            case BrowseStage::FolderChanged:
            case BrowseStage::ScanStarted:
            case BrowseStage::TracesLoaded:
            case BrowseStage::ResetStarted:
                state();
                break;
            case BrowseStage::FileConverted:
                calls.push_back("file rows");
                calls.push_back("repaint");
                break;
            case BrowseStage::FilesListed:
            case BrowseStage::LoadStarted:
                state();
                calls.push_back("repaint");
                break;
            case BrowseStage::LoadEnded:
                calls.push_back("finish");
                break;
            case BrowseStage::FolderLoaded:
                calls.push_back("repaint");
                break;
        }
    }
    void rowsChanged(const RowsChanged& change) override {
        switch (change.change) {
            case RowsChange::FileRows:
                calls.push_back("file rows");
                break;
            case RowsChange::RowsRemoved:
                traceRowCount = 1;
                calls.push_back("remove trace rows");
                calls.push_back("file rows");
                break;
            case RowsChange::TraceRowsLaidOut:
                if (change.atLoading)
                    state();
                else
                    calls.push_back("repaint");
                calls.push_back(layoutName(change));
                break;
            case RowsChange::TraceRowAdded:
                traceRowCount = change.row + 1;
                calls.push_back("create " + std::to_string(change.row));
                break;
        }
    }
    void progress(int32_t i, int32_t count) override {
        progressSeen.push_back(std::to_string(i) + "/" + std::to_string(count));
        state();
    }
    void traceDrawn(const TraceDrawing& drawing, DrawnAs as) override {
        if (as != DrawnAs::Loaded)
            return;
        calls.push_back("draw " + std::to_string(drawing.trace) + " row " +
                        std::to_string(m_browse.currentRow) + " current " +
                        std::to_string(m_browse.currentIndex));
        EXPECT_EQ(drawing.row, m_browse.currentRow);
        drawnSampleCounts.push_back(drawing.samples.size());
    }
    void selectionChanged(const SelectionChange&) override { state(); }
    UserNotifier& notifier() override { return *this; }
    ErrorReport& errors() override { return testing::errorLog(); }
    void information(const std::string& text) override { messages.push_back(text); }

    /// Whether `stage` was reached.
    bool reached(BrowseStage stage) const {
        return std::find(stages.begin(), stages.end(), stage) != stages.end();
    }

    /// Calls without the "state" entries, for order checks that care about the rest.
    std::vector<std::string> callsWithoutState() const {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c != "state")
                out.push_back(c);
        return out;
    }

  protected:
    /// An event after which a window shows its texts.
    virtual void state() { calls.push_back("state"); }
    virtual std::string layoutName(const RowsChanged& change) {
        return change.atLoading ? "layout load" : "layout reset";
    }

    BrowseState& m_browse;
};

/// Valid recordings around files that each fail or need mending in another way (a declared
/// length beyond the file, no samples, an old header version, b to zero, big-endian, not SAC,
/// read-only, spectral, a symbolic link, names to clean): more files than a load has reading
/// threads, so that they run ahead of the load while it logs and writes.
inline void writeMixedFolder(const std::filesystem::path& folder) {
    auto path = [&](const std::string& name) { return (folder / name).string(); };
    for (int i = 0; i < 12; ++i) {
        TinySac sac;
        sac.start(12, 5 + i % 3, (7 * i) % 60).length(50 + 37 * i);
        sac.samples[static_cast<size_t>(i % 5)] = kGapValue;
        sac.header.depmen = static_cast<float>(i);
        char name[16];
        std::snprintf(name, sizeof name, "n%02d.sac", i);
        sac.write(path(name));
    }
    TinySac oldVersion;
    oldVersion.header.nvhdr = 5;
    oldVersion.write(path("b_old_version.sac"));
    TinySac begin;
    begin.header.b = 2.5f;
    begin.length(20).write(path("c_begin.sac"));
    TinySac tooShort;
    tooShort.write(path("d_too_short.sac"), false, 1000);
    TinySac noSamples;
    noSamples.write(path("e_no_samples.sac"), false, 0);
    TinySac big;
    big.length(40).station("BIG", "HHN").write(path("f_big_endian.sac"), true);
    testing::writeAll(folder / "g_notes.txt",
                      std::vector<unsigned char>(700, static_cast<unsigned char>('x')));
    TinySac locked;
    locked.header.nvhdr = 4;
    locked.write(path("h_read_only.sac"));
    ::chmod(path("h_read_only.sac").c_str(), 0444);
    TinySac spectral;
    spectral.header.iftype = 2;
    spectral.length(10).write(path("i_spectral.sac"), false, 5);
    TinySac linked;
    linked.header.nvhdr = 5;
    linked.write(path(".hidden_target.sac"));
    std::filesystem::create_symlink(folder / ".hidden_target.sac", folder / "j_link.sac");
    TinySac names;
    names.station("AB-C", "UD").write(path("k_names.sac"));
}

}  // namespace kalvo::testing
