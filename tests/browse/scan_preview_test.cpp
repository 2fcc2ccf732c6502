#include "browse/scan_preview.h"

#include <gtest/gtest.h>

#include "browse/browse_fixtures.h"
#include "browse/folder_scan.h"
#include "support/test_support.h"

namespace kalvo {
namespace {

using testing::TempDir;
using testing::TinySac;

// The header grid of the command line shows headerAsLoaded(file header); the window shows
// what the load put into the trace's header. They must be the same header.
TEST(ScanPreviewTest, HeaderAsLoadedIsWhatTheLoadHolds) {
    TempDir dir;
    TinySac corrected;  // names cleaned, nvhdr 5 raised, b 12.5 set to 0 for iztype 9, e recomputed
    corrected.station("AB.C", "ud");
    corrected.header.nvhdr = 5;
    corrected.header.b = 12.5f;
    corrected.header.nzmsec = 250;
    TinySac relative;  // iztype 11 keeps its b, which moves e
    relative.header.iztype = 11;
    relative.header.b = 3.0f;
    relative.header.e = 99.0f;
    TinySac spectral;  // npts doubled in memory, e left alone
    spectral.header.iftype = 2;
    spectral.header.e = 7.0f;
    spectral.length(8);
    corrected.write(dir.file("a.sac"));
    relative.write(dir.file("b.sac"));
    spectral.write(dir.file("c.sac"), false, 4);

    std::vector<SacHeader> stored;
    for (const char* name : {"a.sac", "b.sac", "c.sac"}) {
        std::string order;
        stored.push_back(readHeaderEitherOrder(dir.file(name), order, testing::errorLog()));
        EXPECT_EQ(order, "INTEL");
    }
    BrowseState session;
    testing::RecordingView view(session);
    changeFolder(session, view, dir.path().string());
    ASSERT_EQ(session.traceCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(headerAsLoaded(stored[static_cast<size_t>(i)]), session.traceAt(i).sac);
    }
}

TEST(ScanPreviewTest, PreviewWritesNothingAndMatchesWhatBrowsingChanges) {
    TempDir dir;
    TinySac().station("AB.C", "ud").write(dir.file("a.sac"), true);
    TinySac old;
    old.header.nvhdr = 4;
    old.write(dir.file("b.sac"));
    TinySac().write(dir.file("c.sac"));
    const auto before = testing::entriesOf(dir.path());
    const std::vector<std::byte> a = testing::fileBytes(dir.file("a.sac"));

    const FolderPreview preview = previewFolderScan(dir.path().string(), testing::errorLog());
    EXPECT_EQ(testing::fileBytes(dir.file("a.sac")), a);
    EXPECT_EQ(testing::entriesOf(dir.path()), before);
    ASSERT_EQ(preview.files.size(), 3u);
    EXPECT_TRUE(preview.loads());
    EXPECT_TRUE(preview.files[0].converted);
    EXPECT_EQ(preview.files[0].station, SacText8("AB"));
    EXPECT_EQ(preview.files[0].component, SacText8("Z"));
    EXPECT_TRUE(preview.files[1].nvhdrCorrected);
    EXPECT_FALSE(preview.files[2].changes());

    BrowseState session;
    testing::RecordingView view(session);
    changeFolder(session, view, dir.path().string());
    for (const FilePreview& file :
         previewFolderScan(dir.path().string(), testing::errorLog()).files)
        EXPECT_FALSE(file.changes()) << file.path;
}

}  // namespace
}  // namespace kalvo
