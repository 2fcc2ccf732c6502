#pragma once

#include <cstdint>
#include <string>

#include "sac/file_layer.h"

namespace kalvo {

/// Copies the bytes of `oldFile` behind its first `newLength` bytes into `temp` at the same
/// positions, when `oldFile` is a regular file longer than that. A tool that writes a file over
/// from its start without shortening it leaves those bytes in place; writing through a
/// temporary file has to carry them over.
void keepBytesBehind(const std::string& oldFile, const std::string& temp, int64_t newLength);

/// Creates `path` as a new, empty file when no entry of that name exists. False when one does
/// (a file, a folder, a link); throws FileError for any other failure.
bool createNewFile(const std::string& path);

/// Writes a tool's output file so that its name never holds a part of a file: `write` fills
/// the file whose path it is given. Where no entry of that name exists, that is the new file
/// itself, removed again when `write` fails. Where one exists, it is a sibling temporary file
/// renamed over the name at the end (flushed first), so the name holds the complete old or the
/// complete new content. With `newLength` >= 0 the file is written over from its start without
/// being shortened: the bytes an older, longer file held behind the first `newLength` stay.
/// Rethrows what `write` throws.
template <class Writer>
void writeOutputFile(const std::string& path, Writer&& write, int64_t newLength = -1) {
    if (createNewFile(path)) {
        try {
            write(path);
        } catch (...) {
            try {
                deleteFile(path);
            } catch (...) {
                // The failure of the write is the one to report.
            }
            throw;
        }
        return;
    }
    replaceFileAtomically(path, [&](const std::string& temp) {
        write(temp);
        if (newLength >= 0)
            keepBytesBehind(path, temp, newLength);
    });
}

}  // namespace kalvo
