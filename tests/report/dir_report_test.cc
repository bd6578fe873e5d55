// spindisk dir's report: a file whose track did not decode cleanly is
// shown without a size and with the reason, in the text and as null in JSON.
#include "report/dir_report.h"

#include <gtest/gtest.h>

#include "os65d/os65d_fixture.h"

using namespace os65d_fixture;

// One framing error on track 16 leaves DATA without a size. SYSTEM's 23296 is 256 + 11 * 2048 + 2
// * 256, and tracks 17-39 make the 23 free. The error count reads "1 framing error", singular,
// against "0 parity errors".
TEST(DirReport, AnUnreadableFileIsReportedNotSizedFromZeros) {
    DiskFile disk = disk_of(small_disk());
    disk.kind = DiskFileKind::osi_stream;
    disk.decoded.assign(TRACKS, TrackDecodeReport{SLOT, 0, 0});
    disk.decoded[16].framing_errors = 1;
    Os65dDirectory directory;
    std::string why;
    ASSERT_TRUE(read_directory(disk, directory, why)) << why;
    const DirReport report = make_dir_report(disk, directory, true);
    EXPECT_EQ(dir_text(report),
              "OS-65D directory on track 12 of a 5.25-inch disk:\n"
              "  Name    Tracks   Bytes\n"
              "  SYSTEM  0-13     23296\n"
              "  HELLO   14-14     2048\n"
              "  DATA    15-16        ?  (unreadable, see below)\n"
              "61 Entries free out of 64\n"
              "Free tracks: 17-39 (23 of 39)\n"
              "  DATA: track 16: did not decode cleanly (0 parity errors, 1 framing error)\n"
              "Check: 1 problem\n"
              "  track 16 (DATA): did not decode cleanly: 0 parity errors, 1 framing error\n");
    const std::string json = dir_json(report);
    // find returns npos when the text is absent. The whole JSON is printed on failure to show what
    // was written instead.
    EXPECT_NE(json.find(R"({"name":"DATA","first_track":15,"last_track":16,"bytes":null})"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("problems":[{"track":16,"message":"track 16 (DATA): did not decode cleanly: 0 parity errors, 1 framing error"}])"),
              std::string::npos)
        << json;
}
