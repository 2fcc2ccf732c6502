#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sac/sac_header.h"
#include "sac/sac_reader.h"
#include "sac/sample_array.h"
#include "support/test_support.h"

namespace kalvo::testing {

class QuietNotifier : public UserNotifier {
  public:
    void information(const std::string&) override {}
};

/// A trace as the load leaves it: header and samples read by the core reader.
struct LoadedTrace {
    std::string path;
    SacHeader header;
    SampleArray samples;
};

inline LoadedTrace loadTrace(const std::string& path) {
    LoadedTrace t;
    t.path = path;
    QuietNotifier notifier;
    ReadFullSACFile(path, t.header, t.samples, false, notifier);
    return t;
}

/// True when the Debian tools sac2mseed and mseed2sac are installed.
inline bool haveMiniSeedTools() {
    return std::system(
               "command -v sac2mseed >/dev/null 2>&1 && "
               "command -v mseed2sac >/dev/null 2>&1") == 0;
}

/// Reads a SAC file with an independent reader: sac2mseed parses it (in the byte order given,
/// "3" little-endian or "4" big-endian) into miniSEED with float samples, and mseed2sac writes
/// that back as a little-endian SAC file, which the core reader reads. What survives the trip
/// (names, sampling interval, first-sample time, the samples to the bit) is what the other
/// reader understood. Empty when a tool fails.
inline std::optional<LoadedTrace> readThroughMiniSeed(const std::string& sacFile,
                                                      const std::string& byteOrder) {
    const TempDir work;
    const std::string mseed = work.file("trace.mseed");
    const std::string toMseed = "sac2mseed -f " + byteOrder + " -e 4 -r 4096 -o '" + mseed + "' '" +
                                sacFile + "' >/dev/null 2>&1";
    if (std::system(toMseed.c_str()) != 0)
        return std::nullopt;
    const std::string toSac =
        "cd '" + work.path().string() + "' && mseed2sac -f 3 trace.mseed >/dev/null 2>&1";
    if (std::system(toSac.c_str()) != 0)
        return std::nullopt;
    for (const auto& entry : std::filesystem::directory_iterator(work.path())) {
        if (entry.path().extension() == ".SAC")
            return loadTrace(entry.path().string());
    }
    return std::nullopt;
}

}  // namespace kalvo::testing
