#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "browse/browse_events.h"
#include "browse/browse_state.h"

namespace kalvo {

/// The file a name leads to (device and inode, links followed).
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    friend auto operator<=>(const FileIdentity&, const FileIdentity&) = default;
};

/// Names (without folder) of the regular files of a folder, symbolic links to regular files
/// included and hidden files (leading ".") left out, sorted by name without regard to case,
/// ties broken by the exact bytes. An unreadable folder gives no names. `identities`, when
/// given, receives the file each name leads to, in the same order.
std::vector<std::string> listFolderFiles(const std::string& folder,
                                         std::vector<FileIdentity>* identities = nullptr);

/// BrowseState::folder for a chosen folder path: the path as it is (never trimmed), followed by "/"
/// (so "/" gives "//").
std::string currentFolderFor(std::string_view folderPath);

/// The folder change: disables the tools, empties the selection texts, forgets the traces, removes
/// the rows, hides the tool strip, then scans the folder with scanFolder.
void changeFolder(BrowseState& session, BrowseEvents& events, std::string_view folderPath);

/// Removes what killed conversions left in the session's folder, tests every file of it, converts
/// big-endian SAC files in place where they may be rewritten (the others are listed as they are
/// on disk), lists every SAC file as one row and, when at least one was found, enables the
/// tools and loads them all.
/// Failures end the scan with one log line (kLogScan).
void scanFolder(BrowseState& session, BrowseEvents& events);

/// Appends listed file k (k >= 1, directly after the last one), empty: the scan sets its
/// texts and check state right afterwards.
void appendListedFile(BrowseState& session, int32_t k);

}  // namespace kalvo
