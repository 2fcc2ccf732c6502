#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tools/convert.h"
#include "tools/cut.h"
#include "tools/header_save.h"
#include "tools/merge.h"

namespace kalvo {

// The one line the window shows after each tool: what was written where, what was left out
// and where to read why. The error log holds the details.

/// "Cut 3 traces into /data/event1/cut01"; "... in place" for Overwrite; what was left out
/// and why the run stopped follow. Empty when there was no selection (a message box says so).
std::string cutMessage(const CutResult& result);
/// "Converted 3 traces into /data/event1/202404091002ux"; "... in place in FOLDER" when the
/// files were rewritten themselves (`inPlace`, the request's Overwrite).
std::string convertMessage(const ConvertResult& result, bool inPlace);
/// "Merged 2 pairs into /data/event1/Merge", "Joined 4 pieces into 1 file in
/// /data/event1/Merge" (Join all pieces), and so on.
std::string mergeMessage(const MergeResult& result);
/// "Saved the header of /data/event1/KLV1.HHZ.SAC", or why not.
std::string headerSaveMessage(const HeaderSaveResult& result, std::string_view path);

/// The folder the files were written into: the one folder they share (without a trailing
/// "/"), or "N folders".
std::string folderOfFiles(const std::vector<std::string>& paths);

/// "1 trace", "3 traces": a count with its noun, singular or plural.
std::string counted(std::size_t n, std::string_view singular, std::string_view plural);

}  // namespace kalvo
