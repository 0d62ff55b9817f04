/*
 * Checks that push_accumulator hands over held text only as whole frames. Each case feeds reads to
 * take() in order and compares every return value and the final held() count. The cases show what
 * starts a hand-over: text longer than fourteen bytes that ends on a record end '^', or held text
 * that has grown past HOLD_LIMIT. They also show that a lone "wait" read is dropped, and that
 * reply headers are handed over together with the first record.
 */
#include "qrx_client/net/push/push_accumulator.h"

#include "tests/net/http/exchange_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct accumulate_case {
    const char* name;
    // Each string is one call to take(), in this order.
    std::vector<std::string> reads;
    // What each read hands over ("" for nothing).
    std::vector<std::string> handed;
    // Bytes still held after the last read; 10 in the keep-alive case, because the digits stay
    // while "wait" is dropped.
    std::size_t held_after;
};

class PushAccumulator : public testing::TestWithParam<accumulate_case> {};

TEST_P(PushAccumulator, HandsOverCompleteRecords) {
    const accumulate_case& c = GetParam();
    push_accumulator accumulator;
    std::vector<std::string> handed;
    for (const std::string& read : c.reads) {
        handed.push_back(accumulator.take(read));
    }
    EXPECT_EQ(handed, c.handed);
    EXPECT_EQ(accumulator.held(), c.held_after);
}

// 45 bytes: an 8-digit date, then one record ending in '^'.
const std::string ONE_FRAME = "20240105XAUCNY|342.50|343.10|345.00|340.00|1^";
// The parser finds a frame by the date in front of its first record, so a frame that a read
// cuts in two must still go over in one piece.
const std::string TWO_RECORDS =
    "20240105XAUCNY|342.50|343.10|345.00|340.00|1^XAGCNY|5.8200|5.8300|5.9000|5.7000|2^";
// 8 + 2039 + 1 = 2048 bytes, the same size as each read in the limit test below.
const std::string BIG_FRAME = "20240105" + std::string(2039, 'x') + "^";

INSTANTIATE_TEST_SUITE_P(
    Reads, PushAccumulator,
    testing::Values(
        accumulate_case{"KeepAliveAloneIsDropped", {"0123456789", "wait"}, {"", ""}, 10},
        accumulate_case{
            "KeepAliveWordInsideTextIsText", {"waitwaitwaitwait^"}, {"waitwaitwaitwait^"}, 0},
        accumulate_case{"MoreThanFourteenBytesGoOver",
                        {"0123456789", "abc^", "^"},
                        {"", "", "0123456789abc^^"},
                        0},
        accumulate_case{"RecordSplitAcrossReadsArrivesWhole",
                        {ONE_FRAME.substr(0, 20), ONE_FRAME.substr(20)},
                        {"", ONE_FRAME},
                        0},
        accumulate_case{"FrameCutInALaterRecordGoesOverWhole",
                        {TWO_RECORDS.substr(0, 60), TWO_RECORDS.substr(60)},
                        {"", TWO_RECORDS},
                        0},
        accumulate_case{"FrameCutAfterTheFirstRecordsDateGoesOverWhole",
                        {ONE_FRAME + ONE_FRAME.substr(0, 17), ONE_FRAME.substr(17)},
                        {"", ONE_FRAME + ONE_FRAME},
                        0},
        accumulate_case{"FullReadGoesOverUnaltered", {BIG_FRAME}, {BIG_FRAME}, 0},
        accumulate_case{"ReplyHeadersWaitForTheFirstRecord",
                        {"HTTP/1.1 200 OK\r\n\r\n", ONE_FRAME},
                        {"", "HTTP/1.1 200 OK\r\n\r\n" + ONE_FRAME},
                        0}),
    case_name());

// Text that never ends a record is held until it has grown past HOLD_LIMIT. At that point every
// read so far goes over at once and nothing stays held. The bounds hold because the limit is
// passed by the last 2048-byte read.
TEST(PushAccumulatorLimit, TextWithoutRecordEndGoesOverOnceTooLong) {
    push_accumulator accumulator;
    const std::string read(2048, 'z');
    std::size_t reads = 0;
    std::string handed;
    while (handed.empty()) {
        handed = accumulator.take(read);
        ++reads;
    }
    EXPECT_EQ(handed.size(), reads * read.size());
    EXPECT_GT(handed.size(), push_accumulator::HOLD_LIMIT);
    EXPECT_LE(handed.size(), push_accumulator::HOLD_LIMIT + read.size());
    EXPECT_EQ(accumulator.held(), 0u);
}

}  // namespace
