#pragma once

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "browse/browse_fixtures.h"
#include "support/test_support.h"

namespace kalvo::testing {

/// The lines of a text, without their line ends.
inline std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

/// A folder of the cases browsing treats differently. Names sort in this order:
/// - A.SAC  little-endian, nothing to change
/// - B.SAC  big-endian, station "AB.C", component "ud": converted, names cleaned
/// - C.SAC  nvhdr 5, iztype 9 and b 12.5: both corrected by the load; scale0 and kevnm
///          undefined
/// - D.SAC  big-endian with delta 500: not converted, not listed
/// - E.txt  text: not SAC
/// - G.SAC  300 bytes with a plausible date: too short for a header, not listed
inline void writeBrowseCases(const std::filesystem::path& folder) {
    TinySac().write((folder / "A.SAC").string());
    TinySac().station("AB.C", "ud").start(12, 6, 0).write((folder / "B.SAC").string(), true);
    TinySac c;
    c.header.nvhdr = 5;
    c.header.b = 12.5f;
    c.header.scale0 = kUndefinedReal;
    c.header.kevnm = SacText16("-12345");
    c.write((folder / "C.SAC").string());
    TinySac d;
    d.header.delta = 500.0f;
    d.write((folder / "D.SAC").string(), true);
    writeAll(folder / "E.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
    std::vector<std::byte> shortFile = TinySac().bytes();
    shortFile.resize(300);
    std::vector<unsigned char> raw(shortFile.size());
    for (std::size_t i = 0; i < raw.size(); ++i)
        raw[i] = static_cast<unsigned char>(shortFile[i]);
    writeAll(folder / "G.SAC", raw);
}

}  // namespace kalvo::testing
