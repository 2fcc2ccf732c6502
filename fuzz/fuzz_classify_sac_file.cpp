// Byte-order detection of any file content.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "log/error_log.h"
#include "sac/byte_order.h"

// Writes the fuzz input to a file, has classifySacFile name its byte order, and aborts when the
// answer is none of the three known values or the file's size has changed, so that the fuzzer
// records the input as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kalvo::ErrorLogReport errors;
    kalvo::fuzz::FuzzFolder& folder = kalvo::fuzz::folder();
    const std::string path = folder.writeInput("input.sac", data, size);
    const std::string order = kalvo::classifySacFile(path, errors);
    if (order != kalvo::kIntel && order != kalvo::kMotorola && order != kalvo::kNotSac) {
        std::abort();
    }
    // Detection reads and never writes.
    if (kalvo::BinaryFile::openRead(path).size() != static_cast<int64_t>(size))
        std::abort();
    folder.afterRun();
    return 0;
}
