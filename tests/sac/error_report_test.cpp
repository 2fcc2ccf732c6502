/*
 * Checks that the SAC file functions pass their failures to the ErrorReport they are given and
 * leave the error log untouched. One missing file goes through classifying, both conversions and
 * reading, and the collected lines are compared with the order of those calls.
 */
#include "base/error_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sac/byte_order.h"
#include "sac/sac_reader.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

using testing::LogCapture;
using testing::startsWith;
using testing::TempDir;

class CollectedErrors : public ErrorReport {
  public:
    // Copies the text into a string, because a view does not keep the characters alive after the
    // call.
    void failed(std::string_view line) override { lines.emplace_back(line); }
    std::vector<std::string> lines;
};

// The file operations hand what failed and why to their caller, in order, and write nothing to
// the error log themselves: the caller decides.
TEST(ErrorReport, FileOperationsReportToTheirCaller) {
    TempDir dir;
    const std::string missing = dir.file("missing.sac");
    LogCapture log;
    CollectedErrors errors;
    EXPECT_EQ(classifySacFile(missing, errors), kNotSac);
    EXPECT_FALSE(convertByteOrder(kMotorola, missing, dir.file("copy"), errors));
    EXPECT_FALSE(convertInPlace(kMotorola, missing, errors));
    SacHeader header;
    SampleArray samples;
    EXPECT_EQ(readWholeSacFile(missing, header, samples, false, errors), "");

    // In the order of the calls above; both conversions report under the same name.
    const char* prefixes[] = {"TestSacOrNot ", "Convert_I2M_or_M2I ", "Convert_I2M_or_M2I ",
                              "ReadFullSACFile "};
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(errors.lines.size(), std::size(prefixes));
    for (std::size_t i = 0; i < errors.lines.size(); ++i) {
        EXPECT_TRUE(startsWith(errors.lines[i], prefixes[i])) << errors.lines[i];
        EXPECT_NE(errors.lines[i].find(missing), std::string::npos) << errors.lines[i];
        EXPECT_NE(errors.lines[i].find("No such file"), std::string::npos) << errors.lines[i];
    }
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace kalvo
