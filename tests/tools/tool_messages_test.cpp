/*
 * Pins the exact sentences shown after a cut, convert, merge or header save. Each result struct is
 * filled by hand and passed to its message function, so no tool runs and no file is touched. The
 * wording follows from the lists and failure text in the result, and the folder named comes from
 * the paths written.
 */
#include <gtest/gtest.h>

#include "tools/tool_messages.h"

namespace kalvo {
namespace {

TEST(ToolMessages, EachToolSaysWhatItWroteWhere) {
    CutResult cut;
    cut.written = {"/d/ev/cut01/A.SAC", "/d/ev/cut01/B.SAC", "/d/ev/cut01/C.SAC"};
    cut.cutFolder = "/d/ev/cut01";
    EXPECT_EQ(cutMessage(cut), "Cut 3 traces into /d/ev/cut01");
    // Skipped traces and a failure are appended to the success text, so a cut that stopped midway
    // still reports the 3 files it wrote.
    cut.skipped = {CutSkip{1, "/d/ev/B.SAC", "no sample in the range"}};
    cut.failure = "disk full";
    EXPECT_EQ(cutMessage(cut),
              "Cut 3 traces into /d/ev/cut01; 1 trace left out: see the error log; stopped: "
              "disk full");

    // An empty cutFolder means the originals were replaced; the folder is then taken from the
    // written path.
    CutResult inPlace;
    inPlace.written = {"/d/ev/A.SAC"};
    EXPECT_EQ(cutMessage(inPlace), "Cut 1 trace in place in /d/ev");
    CutResult none;
    none.skipped = {CutSkip{}, CutSkip{}};
    EXPECT_EQ(cutMessage(none), "Cut wrote nothing; 2 traces left out: see the error log");
    CutResult noSelection;
    // Without a selection the message is empty, unlike "Cut wrote nothing" for a cut that skipped
    // its traces.
    noSelection.noSelection = true;
    EXPECT_EQ(cutMessage(noSelection), "");

    ConvertResult convert;
    convert.written = {"/d/ev/202404091002txt/A.txt", "/d/ev/202404091002txt/B.txt"};
    EXPECT_EQ(convertMessage(convert, false), "Converted 2 traces into /d/ev/202404091002txt");
    convert.written = {"/d/ev/A.SAC"};
    convert.skipped = {SkippedTrace{}};
    EXPECT_EQ(convertMessage(convert, true),
              "Converted 1 trace in place in /d/ev; 1 trace left out: see the error log");
    EXPECT_EQ(convertMessage(ConvertResult{}, false), "Convert wrote nothing");

    MergeResult merge;
    MergedFile merged;
    merged.path = "/d/ev/Merge/KLV5.Z.1.SAC";
    merge.written = {merged};
    EXPECT_EQ(mergeMessage(merge), "Merged 1 pair into /d/ev/Merge");
    MergeResult joined;
    // Four piece indexes switch the wording from pairs to pieces joined into a file.
    joined.written.push_back(MergedFile{"/d/ev/Merge/A", 0, 3, 100, {0, 1, 2, 3}});
    EXPECT_EQ(mergeMessage(joined), "Joined 4 pieces into 1 file in /d/ev/Merge");
    EXPECT_EQ(mergeMessage(MergeResult{}), "Merge found no overlapping pair to write");

    HeaderSaveResult saved;
    EXPECT_EQ(headerSaveMessage(saved, "/d/ev/A.SAC"), "Saved the header of /d/ev/A.SAC");
    saved.failure = "field delta: \"x\" is no number";
    EXPECT_EQ(headerSaveMessage(saved, "/d/ev/A.SAC"),
              "The header of /d/ev/A.SAC was not saved: field delta: \"x\" is no number");
}

TEST(ToolMessages, FilesInSeveralFoldersAreCounted) {
    // Distinct folders are counted, not files: /a holds two of these three paths.
    EXPECT_EQ(folderOfFiles({"/a/x", "/b/y", "/a/z"}), "2 folders");
    EXPECT_EQ(folderOfFiles({"/x"}), "/");
    EXPECT_EQ(folderOfFiles({"x"}), ".");
}

}  // namespace
}  // namespace kalvo
