#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kalvo::testing {

/// A SAC file as another program understood it.
struct IndependentRead {
    std::string network, station, location, channel;
    /// Reference time of the file written back, "YYYY,DDD,HH:MM:SS.mmm" (year, day of year).
    std::string start;
    double sampleRate = 0.0;
    /// The samples, bit for bit as the program decoded them.
    std::vector<float> samples;
    float stla = 0.0f, stlo = 0.0f;
};

/// True when Debian's sac2mseed and mseed2sac are installed.
bool independentReaderAvailable();

/// Reads a little- or big-endian SAC file with sac2mseed (into 32-bit float miniSEED) and turns
/// that back into a SAC file with mseed2sac, whose fields are then decoded position by position
/// (none of Kalvo's code takes part). Empty when the tools are missing or refuse the file.
std::optional<IndependentRead> readIndependently(const std::filesystem::path& sacFile);

/// The SAC files mseed2sac writes (little-endian) for miniSEED files, run on one after the
/// other in this order, in a private folder `into`, sorted by name; empty when mseed2sac is
/// missing or writes none.
std::vector<std::filesystem::path> mseed2sac(const std::vector<std::filesystem::path>& files,
                                             const std::filesystem::path& into);
inline std::vector<std::filesystem::path> mseed2sac(const std::filesystem::path& mseedFile,
                                                    const std::filesystem::path& into) {
    return mseed2sac(std::vector<std::filesystem::path>{mseedFile}, into);
}

/// True when Debian's mseed2sac is installed.
bool mseed2sacAvailable();

}  // namespace kalvo::testing
