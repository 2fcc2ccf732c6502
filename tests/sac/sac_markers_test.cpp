/*
 * Checks how header fields become trace markers. The marker table pairs each time field with its
 * label field, and markersOf walks a header and yields a marker for each usable time, in table
 * order. A marker refers to its table row by index, from which its definition and its fallback
 * label come. The cases use a header filled by hand and one read from a fixture file.
 */
#include "sac/sac_markers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sac/file_layer.h"
#include "support/test_support.h"
#include "tools/header_fixtures.h"

namespace kalvo {
namespace {

TEST(SacMarkers, FieldsAreTheThirteenTimeMarkersInFileOrder) {
    const auto& fields = sacMarkerFields();
    std::string names;
    for (const SacMarkerField& field : fields) {
        names += std::string(field.name) + "/" + std::string(field.labelName) + " ";
        // Both members are the header's own fields of those names.
        EXPECT_EQ(sacFields()[static_cast<std::size_t>(sacFieldIndex(field.name))].member,
                  SacMemberPointer(field.value));
        EXPECT_EQ(sacFields()[static_cast<std::size_t>(sacFieldIndex(field.labelName))].member,
                  SacMemberPointer(field.label));
        // The origin and the end are markers but not picks; a and t0 to t9 are.
        EXPECT_EQ(field.pick, field.name != "o" && field.name != "f") << field.name;
    }
    EXPECT_EQ(names,
              "o/ko a/ka t0/kt0 t1/kt1 t2/kt2 t3/kt3 t4/kt4 t5/kt5 t6/kt6 t7/kt7 t8/kt8 t9/kt9 "
              "f/kf ");
    // A time name and its label name lead to the same row: o is 0, a is 1 and t0 is 2, so t3 is 5.
    // Header fields that are no markers give -1, even a time such as b.
    EXPECT_EQ(sacMarkerIndex("t3"), 5);
    EXPECT_EQ(sacMarkerIndex("kt3"), 5);
    EXPECT_EQ(sacMarkerIndex("b"), -1);
    EXPECT_EQ(sacMarkerIndex("kstnm"), -1);
}

TEST(SacMarkers, OnlyDefinedFiniteTimesAreMarkersWithTheirLabelsIfDefined) {
    // Starting from undefined fields means that just the fields set below can produce markers.
    SacHeader h = testing::undefinedHeader();
    h.o = -3.5f;
    h.ko = SacText8("ORIGIN");
    h.a = 0.0f;  // a time of 0 is a time
    h.ka = SacText8(" P");
    // A label does not rescue an unusable time: t0 and t1 are dropped for NaN and infinity,
    // although t0 has one.
    h.t0 = std::numeric_limits<float>::quiet_NaN();
    h.kt0 = SacText8("S");
    h.t1 = std::numeric_limits<float>::infinity();
    h.t2 = 12.25f;  // label undefined: "-12345  "
    h.t3 = 1e6f;
    // An all-blank label counts as none, just like an undefined one.
    h.kt3 = SacText8("        ");
    h.kt4 = SacText8("LONELY");  // a label without a time is no marker
    h.f = 99.0f;
    h.kf = SacText8("END  X");

    const std::vector<TraceMarker> markers = markersOf(h);
    struct Expected {
        const char* field;
        double seconds;
        std::optional<std::string> label;
        const char* shown;
    };
    // Trailing padding is cut from labels, but leading and inner blanks stay. Without a label the
    // optional is empty and the field's name is shown instead, so t3 shows "t3".
    const Expected expected[] = {{"o", -3.5, "ORIGIN", "ORIGIN"},
                                 {"a", 0.0, " P", " P"},
                                 {"t2", 12.25, std::nullopt, "t2"},
                                 {"t3", 1e6, std::nullopt, "t3"},
                                 {"f", 99.0, "END  X", "END  X"}};
    // Must stop the test on a mismatch, because the loop indexes both lists with one counter.
    ASSERT_EQ(markers.size(), std::size(expected));
    for (std::size_t i = 0; i < markers.size(); ++i) {
        SCOPED_TRACE(expected[i].field);
        EXPECT_EQ(markers[i].definition().name, expected[i].field);
        EXPECT_EQ(markers[i].seconds, expected[i].seconds);
        EXPECT_EQ(markers[i].label, expected[i].label);
        EXPECT_EQ(markers[i].shownLabel(), expected[i].shown);
    }
    EXPECT_TRUE(markersOf(testing::undefinedHeader()).empty());
}

TEST(SacMarkers, ARealFileWrittenElsewhereHoldsItsOriginArrivalPickAndEnd) {
    testing::TempDir dir;
    ASSERT_TRUE(testing::copyFixtures(testing::sacDataDir(), {"seism.sac"}, dir.path()));
    const SacHeader h = BinaryFile::openRead(dir.file("seism.sac")).readHeader();
    const std::vector<TraceMarker> markers = markersOf(h);
    ASSERT_EQ(markers.size(), 4u);
    // The first number is the row in the marker table: 0 is o, 1 is a, 3 is t1 and 12 is f. Times
    // are floats widened to double, so the expected value must be 10.47f widened, which differs
    // from the double 10.47.
    EXPECT_EQ(markers[0], (TraceMarker{0, 0.0, "HOLE"}));
    EXPECT_EQ(markers[1], (TraceMarker{1, static_cast<double>(10.47f), "IPD0"}));
    EXPECT_EQ(markers[2], (TraceMarker{3, 20.0, std::nullopt}));
    EXPECT_EQ(markers[3], (TraceMarker{12, static_cast<double>(17.78f), std::nullopt}));
}

}  // namespace
}  // namespace kalvo
