/*
 * Checks how command-line text is turned into values and how output is kept printable, by calling
 * the parsing functions directly. Bad arguments have to end in a UsageError, while a folder that
 * cannot be read has to come back as an exit status with a message on the error stream. That last
 * case runs a whole subcommand in-process, with string streams in place of the terminal.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/test_support.h"

namespace kalvo::cli {
namespace {

TEST(CommandLineTest, PrintableKeepsUtf8AndEscapesWhatCouldSteerATerminal) {
    EXPECT_EQ(printable("K\xc3\xa9V.HHZ"), "K\xc3\xa9V.HHZ");
    // The explicit length of 9 keeps the final NUL in the view; a plain literal would end before
    // it.
    EXPECT_EQ(printable(std::string_view("a\x1b[31m\t\x7f\0", 9)), "a\\x1b[31m\\x09\\x7f\\x00");
    // A C1 control in UTF-8 (U+009B starts a terminal command) and 8-bit bytes.
    EXPECT_EQ(printable("\xc2\x9b"
                        "2J"),
              "\\xc2\\x9b2J");
    // 0xe9 opens a three-byte UTF-8 sequence, but 't' cannot continue it, and 0xff never occurs in
    // UTF-8, so both are escaped.
    EXPECT_EQ(printable("\xe9t\xff"), "\\xe9t\\xff");
}

TEST(CommandLineTest, IsoTimesGiveWholeSecondsAndTheirFraction) {
    struct Case {
        const char* text;
        const char* whole;  // yyyymmddhhnnss
        double fraction;
    };
    const Case cases[] = {
        {"2024-04-09T10:04:12.5", "20240409100412", 0.5},
        {"2024-04-09 10:04:12.250Z", "20240409100412", 0.25},
        {"2024-04-09T10:04", "20240409100400", 0.0},
        {"2024-02-29T23:59:59.999", "20240229235959", 0.999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const GivenTime time = parseIsoTime(c.text, "--start");
        EXPECT_EQ(time.whole.format("yyyymmddhhnnss"), c.whole);
        EXPECT_NEAR(time.fraction, c.fraction, 1e-12);
    }
    // 2023 has no 29 February, and a separator with no digits after it is refused too.
    for (const char* bad :
         {"", "2024-04-09", "2024-04-09T10", "2024-04-09T10:04:", "2024-04-09T10:04:12.",
          "2023-02-29T00:00", "2024-04-09T24:00", "2024-04-09T10:04:12.5x", "2024/04/09T10:04"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseIsoTime(bad, "--start"), UsageError);
    }
}

TEST(CommandLineTest, ANumberIsTheWholeArgument) {
    EXPECT_EQ(parseNumber("12.5", "--from"), 12.5);
    EXPECT_EQ(parseNumber("-3", "--from"), -3.0);
    EXPECT_EQ(parseNumber("+1e2", "--from"), 100.0);
    // strtod would take "nan", "inf", "0x10" and the leading space, and 1e999 overflows a double.
    for (const char* bad : {"", "12s", "abc", " 1", "1e999", "nan", "inf", "0x10"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(parseNumber(bad, "--from"), UsageError);
    }
}

}  // namespace
}  // namespace kalvo::cli

namespace kalvo::cli {
namespace {

TEST(FolderArguments, AFolderThatCannotBeReadIsAFailureNamingTheCause) {
    testing::TempDir dir;
    const std::string folder = dir.file("closed");
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::none);
    // Root ignores permission bits, so the listing fails as expected only without privileges.
    EXPECT_TRUE(testing::runUnprivileged([&] {
        std::ostringstream out;
        std::ostringstream err;
        CommandIo io{out, err};
        const std::vector<std::string> arguments{"list", folder};
        EXPECT_EQ(runSubcommand(arguments, io), 1);
        EXPECT_EQ(out.str(), "");
        EXPECT_NE(err.str().find("Permission denied"), std::string::npos) << err.str();
        EXPECT_NE(err.str().find(folder), std::string::npos) << err.str();
    }));
    // Gives the owner access again, since a recursive delete has to open the folder.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace kalvo::cli
