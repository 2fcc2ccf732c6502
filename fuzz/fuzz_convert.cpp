// Byte-order conversion of any file content, to a new file in both directions and in place.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "log/error_log.h"
#include "sac/byte_order.h"

namespace {

// Runs each input through convertByteOrder in both orders, then through convertInPlace, and aborts
// when a promise is broken: the source keeps its bytes, a refused in-place conversion leaves its
// file as written, and no other file stays in the folder. The checks compare what is on disk with
// the fuzzer's own buffer. The count of leftover files comes last, after both loops have finished
// and the target has been removed.
std::vector<std::byte> contentOf(const std::string& path) {
    kalvo::BinaryFile file = kalvo::BinaryFile::openRead(path);
    std::vector<std::byte> bytes(static_cast<size_t>(file.size()));
    if (!bytes.empty())
        file.readBytes(1, bytes);
    return bytes;
}

bool sameAsInput(const std::string& path, const uint8_t* data, size_t size) {
    const std::vector<std::byte> bytes = contentOf(path);
    // Sizes are compared first so that memcmp stays within both buffers; an empty input skips it
    // because its pointers may be null.
    return bytes.size() == size && (size == 0 || std::memcmp(bytes.data(), data, size) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kalvo::ErrorLogReport errors;
    kalvo::fuzz::FuzzFolder& folder = kalvo::fuzz::folder();
    const std::string source = folder.writeInput("input.sac", data, size);
    for (std::string_view order : {kalvo::kMotorola, kalvo::kIntel}) {
        const std::string target = folder.file("input.sac.pc");
        folder.remove("input.sac.pc");
        kalvo::convertByteOrder(order, source, target, errors);
        // The source is never changed.
        if (!sameAsInput(source, data, size))
            std::abort();
        folder.remove("input.sac.pc");
    }
    for (std::string_view order : {kalvo::kMotorola, kalvo::kIntel}) {
        // Written afresh for each order, so that the second conversion does not start from the
        // first one's result.
        const std::string path = folder.writeInput("inplace.sac", data, size);
        const bool converted = kalvo::convertInPlace(order, path, errors);
        // On false the file is unchanged.
        if (!converted && !sameAsInput(path, data, size))
            std::abort();
    }
    // No temporary file survives an in-place conversion.
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.file(""))) {
        const std::string name = entry.path().filename().string();
        if (name != "input.sac" && name != "inplace.sac" && name != kalvo::kErrorLogName)
            ++entries;
    }
    if (entries != 0)
        std::abort();
    folder.afterRun();
    return 0;
}
