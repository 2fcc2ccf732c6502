/*
 * Builds one-line summaries from the tools' results without changing them. The cut, convert and
 * merge messages start with what was written and where, using counted and folderOfFiles, and end
 * with tail for what was left out or stopped the run. With nothing written a fixed phrase replaces
 * the start, so folderOfFiles is not called on an empty list.
 */
#include "tools/tool_messages.h"

#include <algorithm>
#include <set>

namespace kalvo {

namespace {

constexpr std::string_view kSeeLog = ": see the error log";

std::string parentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    // "a.sac" gives ".", "/a.sac" gives "/" and "/data/e/a.sac" gives "/data/e".
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

/// "; 2 traces left out: see the error log" and "; stopped: why", as they apply.
std::string tail(std::size_t leftOut, const std::string& failure) {
    std::string text;
    if (leftOut > 0)
        text += "; " + counted(leftOut, "trace", "traces") + " left out" + std::string(kSeeLog);
    if (!failure.empty())
        text += "; stopped: " + failure;
    return text;
}

}  // namespace

std::string counted(std::size_t n, std::string_view singular, std::string_view plural) {
    return std::to_string(n) + " " + std::string(n == 1 ? singular : plural);
}

std::string folderOfFiles(const std::vector<std::string>& paths) {
    std::set<std::string> folders;
    for (const std::string& path : paths)
        folders.insert(parentOf(path));
    // Folders are compared as text, so "/data" and "/data/." count as two. An empty list would
    // read "0 folders".
    if (folders.size() == 1)
        return *folders.begin();
    return counted(folders.size(), "folder", "folders");
}

std::string cutMessage(const CutResult& result) {
    // Tested first: the empty text wins over skipped traces or a failure.
    if (result.noSelection)
        return {};
    std::string text;
    const std::string traces = counted(result.written.size(), "trace", "traces");
    if (result.written.empty())
        text = "Cut wrote nothing";
    else if (result.cutFolder.empty())  // Overwrite: each file in its own place
        text = "Cut " + traces + " in place in " + folderOfFiles(result.written);
    else
        text = "Cut " + traces + " into " + folderOfFiles(result.written);
    return text + tail(result.skipped.size(), result.failure);
}

std::string convertMessage(const ConvertResult& result, bool inPlace) {
    const std::string traces = counted(result.written.size(), "trace", "traces");
    std::string text = result.written.empty() ? std::string("Convert wrote nothing")
                       : inPlace
                           ? "Converted " + traces + " in place in " + folderOfFiles(result.written)
                           : "Converted " + traces + " into " + folderOfFiles(result.written);
    // No failure is passed, so the tail can name left-out traces alone.
    return text + tail(result.skipped.size(), {});
}

std::string mergeMessage(const MergeResult& result) {
    std::vector<std::string> paths;
    std::size_t pieces = 0;
    for (const MergedFile& file : result.written) {
        paths.push_back(file.path);
        // A file with fewer than two pieces listed counts as a pair. As each file then adds at
        // least 2, the sum equals twice the file count just when each adds exactly 2: three files
        // of two give 6, "3 pairs"; one file of four gives 4 against 2, "4 pieces into 1 file".
        pieces += std::max<std::size_t>(file.pieces.size(), 2);
    }
    std::string text =
        paths.empty() ? std::string("Merge found no overlapping pair to write")
        : pieces == 2 * paths.size()
            ? "Merged " + counted(paths.size(), "pair", "pairs") + " into " + folderOfFiles(paths)
            : "Joined " + counted(pieces, "piece", "pieces") + " into " +
                  counted(paths.size(), "file", "files") + " in " + folderOfFiles(paths);
    return text + tail(0, result.failure);
}

std::string headerSaveMessage(const HeaderSaveResult& result, std::string_view path) {
    if (result.ok())
        return "Saved the header of " + std::string(path);
    return "The header of " + std::string(path) + " was not saved: " + result.failure;
}

}  // namespace kalvo
