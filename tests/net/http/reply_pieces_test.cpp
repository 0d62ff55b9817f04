// The parts of reply handling whose outcome does not depend on how bytes arrive.

#include "qrx_client/net/http/body_buffer.h"
#include "qrx_client/net/http/reply_parse.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(BodyBuffer, CutsTheTextOfEachPieceAtItsFirstNul) {
    // Three pieces of at most 2,047 bytes: NUL at 3 in the first, none in the second, at 1 in
    // the third.
    std::string bytes(2047 * 2 + 5, 'x');
    bytes[3] = '\0';
    bytes[2047 * 2 + 1] = '\0';
    body_buffer body;
    ASSERT_TRUE(body.append(bytes.data(), bytes.size()));
    // The length counts every byte, NULs included: 4099 here.
    EXPECT_EQ(body.length(), static_cast<int>(bytes.size()));
    // data() keeps the bytes unchanged; only text() cuts at NULs.
    EXPECT_EQ(std::string(body.data(), bytes.size()), bytes);
    EXPECT_EQ(body.text(), "xxx" + std::string(2047, 'x') + "x");
}

// Before any append there is no storage at all.
TEST(BodyBuffer, GrowsByDoublingFromTenKilobytes) {
    body_buffer body;
    EXPECT_EQ(body.data(), nullptr);
    const std::string bytes(30000, 'b');
    ASSERT_TRUE(body.append(bytes.data(), bytes.size()));
    EXPECT_EQ(body.length(), 30000);
    // Capacity runs 10240, 20480, 40960, stopping at the first value not below 30000.
    EXPECT_EQ(body.capacity(), 40960);
}

TEST(BodyBuffer, RefusesBytesPastTheLimitAndKeepsWhatItHeld) {
    body_buffer body;
    const std::string bytes(body_buffer::MAX_LENGTH - 1, 'b');
    ASSERT_TRUE(body.append(bytes.data(), bytes.size()));
    // Two more bytes would make MAX_LENGTH + 1, so the whole append is refused and no partial
    // piece is kept.
    EXPECT_FALSE(body.append("cd", 2));
    EXPECT_EQ(body.length(), body_buffer::MAX_LENGTH - 1);
    // One byte reaches exactly MAX_LENGTH, so the limit itself is allowed.
    EXPECT_TRUE(body.append("c", 1));
}

TEST(BodyBuffer, ALimitOfItsOwnWithinTheLargest) {
    body_buffer small(100);
    const std::string bytes(100, 'b');
    ASSERT_TRUE(small.append(bytes.data(), bytes.size()));
    EXPECT_FALSE(small.append("c", 1));
    // Requested limits are clamped: a negative one to 0, and one above LARGEST_LIMIT down to it.
    // The default is MAX_LENGTH.
    EXPECT_EQ(body_buffer(-1).limit(), 0);
    EXPECT_EQ(body_buffer(INT_MAX).limit(), body_buffer::LARGEST_LIMIT);
    EXPECT_EQ(body_buffer().limit(), body_buffer::MAX_LENGTH);
}

struct status_line_case {
    std::string line;
    bool ok;
    int status;
    std::string rest;
};

TEST(ReplyParse, ReadsStatusLines) {
    // rest keeps the leading space and the carriage return, and the version digits are never
    // checked. A missing code, a sign, a code too large for an int, or a short line fails.
    const status_line_case cases[] = {
        {"HTTP/1.1 200 OK\r", true, 200, " OK\r"},
        {"HTTP/1.0 407 Proxy Authentication Required\r", true, 407,
         " Proxy Authentication Required\r"},
        {"HTTP/1.1 204", true, 204, ""},
        {"HTTP/ 200 OK\r", true, 200, " OK\r"},
        {"XTTP/1.1 200 OK\r", false, 0, ""},
        {"HTTP/1.1 OK\r", false, 0, ""},
        {"HTTP/1.1 -200 OK\r", false, 0, ""},
        {"HTTP/1.1 99999999999 OK\r", false, 0, ""},
        {"HTTP", false, 0, ""},
        {"\r", false, 0, ""},
    };
    for (const auto& c : cases) {
        int status = 0;
        std::string rest;
        EXPECT_EQ(parse_status_line(c.line, status, rest), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(status, c.status) << c.line;
            EXPECT_EQ(rest, c.rest) << c.line;
        }
    }
}

TEST(ReplyParse, ReadsTheTwoHeadersItKnowsExactly) {
    std::string cookie = "old";
    EXPECT_TRUE(read_set_cookie("Set-Cookie: SID=1\r", cookie));
    EXPECT_EQ(cookie, " SID=1");
    // Header names match case-sensitively, and a failed match leaves the cookie as it was.
    EXPECT_FALSE(read_set_cookie("set-cookie: SID=2\r", cookie));
    EXPECT_EQ(cookie, " SID=1");

    // Digits are read after any spaces and stop at the first non-digit. No digits gives 0, and a
    // value too large for an int is clamped to INT_MAX.
    const std::pair<std::string, int> lengths[] = {{"Content-Length: 42\r", 42},
                                                   {"Content-Length:   7x\r", 7},
                                                   {"Content-Length: \r", 0},
                                                   {"Content-Length: 99999999999\r", 2147483647}};
    for (const auto& [line, expected] : lengths) {
        int length = -1;
        EXPECT_TRUE(read_content_length(line, length)) << line;
        EXPECT_EQ(length, expected) << line;
    }
    int untouched = 5;
    EXPECT_FALSE(read_content_length("content-length: 42\r", untouched));
    EXPECT_EQ(untouched, 5);

    EXPECT_TRUE(is_header_end("\r"));
    EXPECT_TRUE(is_header_end("  \r"));
    // Only spaces may come before the carriage return; a tab makes the line ordinary.
    EXPECT_FALSE(is_header_end("\tx\r"));
}

}  // namespace
