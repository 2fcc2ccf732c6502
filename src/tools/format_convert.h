#pragma once

#include <string>
#include <vector>

#include "base/error_report.h"
#include "mseed/mseed_reader.h"
#include "mseed/mseed_writer.h"
#include "sac/sample_array.h"

namespace kalvo {

/// A miniSEED file to convert and which of its traces (in the order the reader gives them)
/// take part; an empty choice takes them all.
struct MseedSourceFile {
    std::string path;
    std::vector<bool> chosen;
};

/// What "convert --to sac" needs: the miniSEED files of the folder and the output folder.
struct MseedToSacRequest {
    std::vector<MseedSourceFile> files;  ///< in the folder's file order
    std::string outputFolder;            ///< "<folder><yyyymmddhhmm>sac", created when missing
    int threads = 0;                     ///< reading threads; 0: as many as the machine has
};

/// A trace held in memory (a loaded SAC trace) to write as miniSEED.
struct MemoryTrace {
    std::string path;  ///< its file, for the lines
    MseedStream stream;
    SampleArray samples;
};

/// What "convert --to mseed" needs.
struct ToMseedRequest {
    std::vector<MemoryTrace> traces;          ///< loaded SAC traces
    std::vector<MseedSourceFile> mseedFiles;  ///< miniSEED files, read here
    MseedEncoding encoding = MseedEncoding::Float32;
    int32_t recordLength = 4096;
    std::string outputFolder;  ///< "<folder><yyyymmddhhmm>mseed", created when missing
    int threads = 0;
};

/// The files one run wrote, in order.
struct FormatConvertResult {
    std::vector<std::string> written;
};

/// Writes every chosen trace of the miniSEED files as a little-endian SAC file: the header
/// mseed2sac writes (mseedSacHeader) with depmin, depmax and depmen, the 32-bit samples, named
/// as mseed2sac names it; a second trace of the same name in one run gets "-1", "-2", ... before
/// ".SAC", as mseed2sac does. An existing file of that name is replaced whole. The files are
/// read and encoded on `threads` threads and written in order. The reader's lines and one line
/// for each file that cannot be written (kLogConvert) go to `errors`; the run goes on.
FormatConvertResult convertMseedToSac(const MseedToSacRequest& request, ErrorReport& errors);

/// Writes every trace (the loaded SAC traces, then the chosen traces of the miniSEED files) as
/// a miniSEED file of big-endian records in the request's encoding and record length, named
/// "NET.STA.LOC.CHA.YYYY.DDD.HHMMSS.mseed" (with "-1", ... for a second one of a name). A trace
/// whose samples do not suit the encoding (Steim-2 and int32 take integers only), or whose
/// codes do not fit, is refused with one line (kLogConvert) and the run goes on.
FormatConvertResult convertToMseed(const ToMseedRequest& request, ErrorReport& errors);

}  // namespace kalvo
