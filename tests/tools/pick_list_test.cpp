/*
 * Checks how the markers set in a SAC header become pick rows, and how pick rows become CSV lines.
 * The first test fills a header, passes markersOf(h) to pickRows and reads the rows back. The
 * second builds its rows by hand, so picksCsvLines is tested without a header.
 */
#include "tools/pick_list.h"

#include <gtest/gtest.h>

#include "support/test_support.h"
#include "tools/header_fixtures.h"

namespace kalvo {
namespace {

TEST(PickList, RowsNameTheTraceAndGiveTheMarkersAbsoluteTime) {
    SacHeader h = testing::timeSeriesHeader();  // 2024 day 100 (9 April) 10:00:00
    h.nzmsec = 250;
    h.knetwk = SacText8("KV");
    h.kstnm = SacText8("KLV1");
    h.kcmpnm = SacText8("HHZ");
    // The reference time is 10:00:00.250, so a falls at 10:00:12.595 and t0, which is negative, at
    // 09:59:59.750, before the reference.
    h.a = 12.345f;
    h.ka = SacText8("P");
    h.t0 = -0.5f;
    h.f = 3599.9995f;  // as a float 3599.99951171875: 11:00:00.2495117 rounds to .250
    const std::vector<PickRow> rows = pickRows("x/KLV1.SAC", h, markersOf(h), testing::errorLog());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].network, "KV");
    EXPECT_EQ(rows[0].station, "KLV1");
    EXPECT_EQ(rows[0].location, "");  // khole undefined
    EXPECT_EQ(rows[0].channel, "HHZ");
    EXPECT_EQ(rows[0].field, "a");
    EXPECT_EQ(rows[0].label, "P");
    EXPECT_EQ(rows[0].time, "2024-04-09T10:00:12.595");
    EXPECT_EQ(rows[1].field, "t0");
    EXPECT_EQ(rows[1].label, std::nullopt);
    EXPECT_EQ(rows[1].time, "2024-04-09T09:59:59.750");
    EXPECT_EQ(rows[2].time, "2024-04-09T11:00:00.250");

    h.nzjday = 0;  // no valid date: no absolute time, the seconds stay
    EXPECT_EQ(pickRows("x", h, markersOf(h), testing::errorLog())[0].time, std::nullopt);
}

TEST(PickList, CsvQuotesWhereNeededAndTakesTheRegionalDecimalPoint) {
    PickRow row;
    row.path = "/data/ev,1/KLV1.SAC";
    row.network = "KV";
    row.station = "KLV1";
    row.channel = "HHZ";
    row.field = "a";
    row.label = "P \"x\"";
    row.time = "2024-04-09T10:00:12.595";
    row.seconds = 12.345f;
    PickRow bare = row;
    bare.path = "plain.sac";
    bare.label = std::nullopt;
    bare.time = std::nullopt;
    bare.seconds = 7.0;

    // The decimal mark also decides the separator: "." gives commas, "," gives semicolons. The
    // path with a comma is therefore quoted here and left bare below, while the label needs quotes
    // in both forms because of its inner quotes, which are doubled.
    EXPECT_EQ(picksCsvLines({row, bare}, "."),
              (std::vector<std::string>{
                  "file,network,station,location,channel,field,label,time,seconds",
                  "\"/data/ev,1/KLV1.SAC\",KV,KLV1,,HHZ,a,\"P \"\"x\"\"\",2024-04-09T10:00:12.595,"
                  "12.345",
                  "plain.sac,KV,KLV1,,HHZ,a,,,7"}));
    EXPECT_EQ(picksCsvLines({row}, ",")[1],
              "/data/ev,1/KLV1.SAC;KV;KLV1;;HHZ;a;\"P \"\"x\"\"\";2024-04-09T10:00:12.595;12,345");
}

}  // namespace
}  // namespace kalvo
