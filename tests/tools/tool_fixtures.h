#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sac/sac_header.h"
#include "sac/sac_reader.h"
#include "sac/sample_array.h"
#include "support/test_support.h"

namespace kalvo::testing {

/// A trace as the load leaves it: header and samples read by the core reader.
struct LoadedTrace {
    std::string path;
    SacHeader header;
    SampleArray samples;
};

inline LoadedTrace loadTrace(const std::string& path) {
    LoadedTrace t;
    t.path = path;
    EXPECT_EQ(readWholeSacFile(path, t.header, t.samples, false, testing::errorLog()), "");
    return t;
}

}  // namespace kalvo::testing
