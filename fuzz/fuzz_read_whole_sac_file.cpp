// The full reader on any file content, with and without gap filling.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "log/error_log.h"
#include "sac/sac_header.h"
#include "sac/sac_reader.h"
#include "sac/sample_array.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kalvo::ErrorLogReport errors;
    kalvo::fuzz::FuzzFolder& folder = kalvo::fuzz::folder();
    for (bool removeGaps : {true, false}) {
        const std::string path = folder.writeInput("input.sac", data, size);
        kalvo::SacHeader header;
        kalvo::SampleArray samples;
        (void)kalvo::readWholeSacFile(path, header, samples, removeGaps, errors);
        // Never more values than the file holds behind its header.
        const int64_t stored = size > 632 ? static_cast<int64_t>(size - 632) / 4 : 0;
        if (samples.size() > stored)
            std::abort();
        // The readers' corrections never change a file's length.
        if (kalvo::BinaryFile::openRead(path).size() != static_cast<int64_t>(size))
            std::abort();
    }
    folder.afterRun();
    return 0;
}
