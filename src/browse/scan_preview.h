#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error_report.h"
#include "mseed/mseed_reader.h"
#include "sac/sac_header.h"
#include "sac/sac_inspection.h"

namespace kalvo {

/// What browsing a folder would do to one of its files, found by reading only.
struct FilePreview {
    std::string path;       ///< the folder + name, as the scan addresses the file
    int32_t ordinal = 0;    ///< position of the file in the folder's file order
    std::string byteOrder;  ///< "INTEL" or "MOTOROLA" (files found "NOTSAC" are not previewed)
    /// Whether the scan lists the file as a row (and the load then reads it).
    bool listed = false;
    /// Why a file that looks like SAC is not listed (too short, conversion refused).
    std::string notListedWhy;

    /// The header as the reader takes it (a big-endian file's words reversed), before any
    /// correction.
    SacHeader header;
    /// Rewritten in little-endian order under its own name.
    bool converted = false;
    /// Names as the scan cleans them; the flags say whether they are written back.
    SacText8 station;
    SacText8 component;
    bool stationChanged = false;
    bool componentChanged = false;

    /// Why browsing leaves the file as it is on disk although it would change it (a
    /// protected file, or a big-endian one that cannot be converted without loss: it is read
    /// swapped in memory). Empty when the changes are made.
    std::string keptWhy;

    /// Whether the load reads the file completely (so that it may correct the header), and why
    /// not when it cannot.
    bool loadable = false;
    std::string loadProblem;
    /// nvhdr below 6 is raised to 6.
    bool nvhdrCorrected = false;

    /// Whether browsing changes any byte of the file.
    bool changes() const {
        return converted || stationChanged || componentChanged || nvhdrCorrected;
    }
};

/// A miniSEED file of the folder and its traces, read from the records' headers only. Browsing
/// never writes a miniSEED file.
struct MseedFilePreview {
    std::string path;
    int32_t ordinal = 0;  ///< position of the file in the folder's file order
    std::vector<MseedTrace> traces;
};

/// What browsing a folder would do, file by file in the scan's order.
struct FolderPreview {
    std::string folder;
    std::vector<FilePreview> files;
    /// The miniSEED files (detected by content) that hold waveform data.
    std::vector<MseedFilePreview> mseedFiles;
    /// Why the scan would end early (a listed file that cannot be read): the files listed up
    /// to then stay listed and nothing is loaded. Empty when the scan runs to its end.
    std::string scanFailure;
    /// Whether the load runs: at least one file listed and the scan not ended early.
    bool loads() const;
};

/// Visits the SAC files and the traces of the miniSEED files in the folder's file order.
template <class SacVisit, class MseedVisit>
void forEachInFileOrder(const FolderPreview& preview, SacVisit&& sac, MseedVisit&& mseed) {
    std::size_t i = 0, j = 0;
    while (i < preview.files.size() || j < preview.mseedFiles.size()) {
        if (j == preview.mseedFiles.size() ||
            (i < preview.files.size() &&
             preview.files[i].ordinal < preview.mseedFiles[j].ordinal)) {
            sac(preview.files[i++]);
        } else {
            for (const MseedTrace& trace : preview.mseedFiles[j].traces)
                mseed(preview.mseedFiles[j].path, trace);
            ++j;
        }
    }
}

/// The folder scan and the load without their writes: every file of the folder tested as the
/// scan tests it, and for each SAC file what the scan and the load would change; the miniSEED
/// files beside them with their traces. Nothing is written, renamed or created; files are
/// opened for reading only. The failures of the byte-order test go to `errors` as the scan
/// reports them, and so do the lines of the miniSEED reader.
FolderPreview previewFolderScan(std::string_view folderPath, ErrorReport& errors);

/// What browsing would do to one SAC file (its byte order kIntel or kMotorola) from what an
/// inspection of it found, without reading it again. A file that cannot be previewed is not
/// listed, with the reason.
FilePreview previewInspectedFile(const std::string& path, int32_t ordinal,
                                 const SacInspection& inspection);

/// The header the load holds in memory for a file's header: the station and component names
/// as the scan cleans them, npts as the value count (doubled for spectral files) and nvhdr at
/// least 6; every time field as stored. The header grid shows this header.
SacHeader headerAsLoaded(const SacHeader& fileHeader);

/// Reads a file's header in either byte order without changing the file. `byteOrder` receives
/// what classifySacFile says of it; a file that is not SAC, or too short for a header, throws
/// std::runtime_error with the reason. `sizeAtRead`, when given, receives the file's size.
/// The file is opened once.
SacHeader readHeaderEitherOrder(const std::string& path, std::string& byteOrder,
                                ErrorReport& errors, int64_t* sizeAtRead = nullptr);

}  // namespace kalvo
