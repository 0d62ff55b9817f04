// The download's progress on a fake clock.
#include "update/recv_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records each call to the view in order, so a test can compare the exact sequence.
struct recording_view : progress_view {
    std::vector<std::string> shown;  // "pos N" and the texts, in order
    void set_pos(int percent) override { shown.push_back("pos " + std::to_string(percent)); }
    void set_text(const std::string& gbk) override { shown.push_back(gbk); }
};

class RecvHandlerTest : public ::testing::Test {
protected:
    std::uint64_t now = 5000;
    recording_view view;
    // The clock reads the fixture's now, which tests advance by hand to fix the elapsed time.
    RecvHandler handler{view, [this] { return now; }};
};

TEST_F(RecvHandlerTest, HeaderEndWithALengthShowsZero) {
    // A first call with zero bytes and a known length shows position 0 and a zero speed.
    handler.OnRecv(0, 4096, false);
    EXPECT_EQ(view.shown, (std::vector<std::string>{"pos 0", "已完成：0%，下载速度0.00B/S"}));
}

TEST_F(RecvHandlerTest, SpeedOfTheStretchSinceTheLastCall) {
    const struct {
        int received;
        std::uint64_t elapsed_ms;
        const char* text;
    } cases[] = {
        {2 * 1024 * 1024, 1000, "已完成：25%，下载速度2.00MB/S"},
        {1024, 1000, "已完成：0%，下载速度1024.00B/S"},
        {1025, 1000, "已完成：0%，下载速度1.00KB/S"},
        {1000, 0, "已完成：0%，下载速度976.56KB/S"},  // 0 ms taken as 1
        {1024 * 1024 + 1, 1000, "已完成：12%，下载速度1.00MB/S"},
    };
    for (const auto& c : cases) {
        recording_view fresh;
        std::uint64_t clock = 100;
        RecvHandler h(fresh, [&clock] { return clock; });
        // The first call sets the time from which the next call's stretch is measured.
        h.OnRecv(0, 8 * 1024 * 1024, false);
        clock += c.elapsed_ms;
        h.OnRecv(c.received, 8 * 1024 * 1024, false);
        ASSERT_FALSE(fresh.shown.empty());
        EXPECT_EQ(fresh.shown.back(), c.text) << c.received << " in " << c.elapsed_ms;
    }
}

TEST_F(RecvHandlerTest, NotAnAverage) {
    handler.OnRecv(0, 10000, false);
    now += 1000;
    handler.OnRecv(4000, 10000, false);
    now += 500;
    handler.OnRecv(5000, 10000, false);  // 1000 bytes in half a second, not 5000 in 1.5
    // 1000 bytes in 500 ms is 2000 B/s, which is 1.95KB/S.
    EXPECT_EQ(view.shown.back(), "已完成：50%，下载速度1.95KB/S");
}

TEST_F(RecvHandlerTest, TheEndShowsAHundred) {
    handler.OnRecv(0, 2048, false);
    now += 10;
    handler.OnRecv(2048, 2048, true);
    // The final call shows the 100% text and position twice around the speed line. 2048 bytes in
    // 10 ms is 204800 B/s, which is 200.00KB/S.
    EXPECT_EQ(view.shown,
              (std::vector<std::string>{"pos 0", "已完成：0%，下载速度0.00B/S", "已完成：100%",
                                        "pos 100", "pos 100", "已完成：100%，下载速度200.00KB/S",
                                        "已完成：100%", "pos 100"}));
}

TEST_F(RecvHandlerTest, WithoutALengthNothingUntilTheEnd) {
    // A length of 0 shows nothing on every call until the one that ends the download.
    handler.OnRecv(0, 0, false);
    now += 10;
    handler.OnRecv(1500, 0, false);
    handler.OnRecv(3000, 0, false);
    EXPECT_TRUE(view.shown.empty());
    handler.OnRecv(3000, 0, true);
    EXPECT_EQ(view.shown, (std::vector<std::string>{"已完成：100%", "pos 100"}));
}

TEST_F(RecvHandlerTest, ALargeDownloadKeepsItsPercentages) {
    const int total = 1024 * 1024 * 1024;  // the largest installer taken
    handler.OnRecv(0, total, false);
    now += 1000;
    // 1073741823 times 100 would not fit in a 32-bit int. The percentage is truncated, 99.99 to
    // 99. 1073741823 B/s divided by 1048576 prints as 1024.00MB/S.
    handler.OnRecv(total - 1, total, false);
    EXPECT_EQ(view.shown[view.shown.size() - 2], "pos 99");
    EXPECT_EQ(view.shown.back(), "已完成：99%，下载速度1024.00MB/S");
}

// A server whose Content-Length is far below its body (the transfer then fails): until it
// does, the bar stops at 100.
TEST_F(RecvHandlerTest, ABodyLongerThanAnnouncedStopsAtAHundred) {
    handler.OnRecv(0, 1, false);
    now += 1000;
    handler.OnRecv(1, 1, false);
    now += 1000;
    // INT_MAX received against a length of 1 must never show a position outside 0 to 100, or any
    // minus sign.
    handler.OnRecv(2147483647, 1, false);
    for (const std::string& shown : view.shown) {
        if (shown.rfind("pos ", 0) == 0) {
            const int pos = std::stoi(shown.substr(4));
            EXPECT_GE(pos, 0) << shown;
            EXPECT_LE(pos, 100) << shown;
        }
        EXPECT_EQ(shown.find('-'), std::string::npos) << shown;
    }
    EXPECT_EQ(view.shown[view.shown.size() - 2], "已完成：100%");
    EXPECT_EQ(view.shown.back(), "pos 100");
}

}  // namespace
