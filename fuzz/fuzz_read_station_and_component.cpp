// Station and component names of any file content.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "fuzz_support.h"
#include "sac/sac_reader.h"

namespace {

bool cleanName(const kalvo::SacText8& name) {
    // Letters and digits, then blanks only.
    bool ended = false;
    for (char c : name.bytes) {
        const bool alnum =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (c == ' ') {
            ended = true;
        } else if (!alnum || ended) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kalvo::fuzz::FuzzFolder& folder = kalvo::fuzz::folder();
    const std::string path = folder.writeInput("input.sac", data, size);
    try {
        const kalvo::StationComponent names = kalvo::readStationAndComponent(path);
        if (!cleanName(names.station) || !cleanName(names.component))
            std::abort();
    } catch (const kalvo::FileError&) {
        // A file too short to hold the names: the scan logs it.
    }
    if (kalvo::BinaryFile::openRead(path).size() != static_cast<int64_t>(size))
        std::abort();
    folder.afterRun();
    return 0;
}
