// Decoding a chunked body, fed as the client feeds it: the bytes it did not use are given again
// with those that follow.

#include "qrx_client/net/http/chunked_body.h"
#include "qrx_client/net/http/reply_parse.h"
#include "tests/net/http/exchange_helpers.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// gtest names the states it prints.
void PrintTo(chunked_body::state value, std::ostream* out) {
    const char* const names[] = {"incomplete", "complete", "malformed", "over_limit"};
    *out << names[static_cast<int>(value)];
}

namespace {

using state = chunked_body::state;
using namespace std::string_literals;

// The body limit of the table's cases.
constexpr int LIMIT = 16;

struct outcome {
    state end;
    std::string decoded;
    std::string after;  // bytes given after the body ended
};

// Feeds the framing in pieces ending at the given offsets (the last piece ends at its end).
outcome feed(const std::string& framing, const std::vector<std::size_t>& cuts) {
    chunked_body body(LIMIT);
    outcome result{state::incomplete, "", ""};
    std::string pending;
    std::size_t from = 0;
    std::vector<std::size_t> ends = cuts;
    ends.push_back(framing.size());
    for (const std::size_t end : ends) {
        pending += framing.substr(from, end - from);
        from = end;
        if (body.get_state() == state::incomplete) {
            pending.erase(0, body.decode(pending.data(), pending.size(), result.decoded));
        }
        if (body.get_state() != state::incomplete && body.get_state() != state::complete) {
            break;
        }
    }
    result.end = body.get_state();
    if (result.end == state::complete) {
        result.after = pending;
    }
    return result;
}

std::vector<std::size_t> every_byte(const std::string& framing) {
    std::vector<std::size_t> cuts;
    for (std::size_t i = 1; i < framing.size(); ++i) {
        cuts.push_back(i);
    }
    return cuts;
}

struct framing_case {
    const char* name;
    std::string framing;
    state end;
    std::string decoded;  // checked when the end is complete
    std::string after;
};

class ChunkedFraming : public testing::TestWithParam<framing_case> {};

void expect_outcome(const framing_case& c, const outcome& got, const std::string& how) {
    EXPECT_EQ(got.end, c.end) << how;
    if (c.end == state::complete) {
        EXPECT_EQ(got.decoded, c.decoded) << how;
        EXPECT_EQ(got.after, c.after) << how;
    }
}

TEST_P(ChunkedFraming, DecodesTheSameHoweverTheBytesArrive) {
    const framing_case& c = GetParam();
    expect_outcome(c, feed(c.framing, {}), "whole");
    expect_outcome(c, feed(c.framing, every_byte(c.framing)), "one byte at a time");
    for (std::size_t cut = 1; cut < c.framing.size(); ++cut) {
        expect_outcome(c, feed(c.framing, {cut}), "cut at " + std::to_string(cut));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Chunked, ChunkedFraming,
    testing::Values(
        framing_case{"two_chunks", "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", state::complete,
                     "hello world", ""},
        framing_case{"no_data", "0\r\n\r\n", state::complete, "", ""},
        framing_case{"upper_and_lower_hex_and_leading_zeros",
                     "A\r\n0123456789\r\n0004\r\nabcd\r\n00\r\n\r\n", state::complete,
                     "0123456789abcd", ""},
        framing_case{"lower_hex", "a\r\n0123456789\r\n0\r\n\r\n", state::complete, "0123456789",
                     ""},
        framing_case{"extensions", "5;name=value;flag\r\nhello\r\n0;end=\"a b\"\r\n\r\n",
                     state::complete, "hello", ""},
        framing_case{"trailers", "5\r\nhello\r\n0\r\nX-Sum: 1\r\nY: two\r\n\r\n", state::complete,
                     "hello", ""},
        framing_case{"data_that_looks_like_framing", "7\r\n0\r\n\r\n\0a\r\n0\r\n\r\n"s,
                     state::complete, "0\r\n\r\n\0a"s, ""},
        framing_case{"exactly_the_limit", "10\r\n0123456789abcdef\r\n0\r\n\r\n", state::complete,
                     "0123456789abcdef", ""},
        framing_case{"bytes_after_the_last_chunk", "2\r\nok\r\n0\r\n\r\nextra", state::complete,
                     "ok", "extra"},
        framing_case{"a_blank_line_after_the_last_chunk", "2\r\nok\r\n0\r\n\r\n\r\n",
                     state::complete, "ok", "\r\n"},
        framing_case{"nothing", "", state::incomplete, "", ""},
        framing_case{"cut_in_a_size_line", "5\r\nhello\r\n6", state::incomplete, "", ""},
        framing_case{"cut_in_the_data", "5\r\nhel", state::incomplete, "", ""},
        framing_case{"cut_before_the_crlf_after_the_data", "5\r\nhello", state::incomplete, "", ""},
        framing_case{"cut_before_the_last_chunk", "5\r\nhello\r\n", state::incomplete, "", ""},
        framing_case{"cut_after_the_last_chunk", "5\r\nhello\r\n0\r\n", state::incomplete, "", ""},
        framing_case{"cut_before_the_final_crlf", "5\r\nhello\r\n0\r\nX-Sum: 1\r\n",
                     state::incomplete, "", ""},
        framing_case{"cut_in_a_trailer", "0\r\nX-Su", state::incomplete, "", ""},
        framing_case{"size_not_hex", "g\r\nhello\r\n0\r\n\r\n", state::malformed, "", ""},
        framing_case{"size_missing", "\r\nhello\r\n0\r\n\r\n", state::malformed, "", ""},
        framing_case{"size_with_a_sign", "+5\r\nhello\r\n0\r\n\r\n", state::malformed, "", ""},
        framing_case{"size_after_a_blank", " 5\r\nhello\r\n0\r\n\r\n", state::malformed, "", ""},
        framing_case{"size_beyond_64_bits", "10000000000000000\r\nhello\r\n0\r\n\r\n",
                     state::malformed, "", ""},
        framing_case{"no_crlf_after_the_data", "5\r\nhelloX\r\n0\r\n\r\n", state::malformed, "",
                     ""},
        // A line end is CRLF: these lines never end, and the stream's end cuts the body.
        framing_case{"lines_ended_by_lf_alone", "5\nhello\n0\n\n", state::incomplete, "", ""},
        framing_case{"extension_without_a_name", "5;=x\r\nhello\r\n0\r\n\r\n", state::malformed, "",
                     ""},
        framing_case{"trailer_that_is_no_field", "0\r\nno field\r\n\r\n", state::malformed, "", ""},
        framing_case{"framing_field_among_the_trailers", "0\r\nContent-Length: 5\r\n\r\n",
                     state::malformed, "", ""},
        framing_case{"size_beyond_the_limit", "11\r\n0123456789", state::over_limit, "", ""},
        framing_case{"size_beyond_an_int", "80000000\r\nhello", state::over_limit, "", ""},
        framing_case{"size_beyond_a_size_t_of_32_bits", "100000000\r\nhello", state::over_limit, "",
                     ""},
        framing_case{"sizes_together_beyond_the_limit", "9\r\n012345678\r\n8\r\nabcdefgh\r\n",
                     state::over_limit, "", ""}),
    case_name());

TEST(ChunkedBody, GivesTheDataAsItArrivesAndWaitsForAWholeSizeLine) {
    chunked_body body(LIMIT);
    std::string decoded;
    EXPECT_EQ(body.decode("5\r\nhel", 6, decoded), 6u);
    EXPECT_EQ(decoded, "hel");
    // The line end after the data waits with the size line that is not whole yet.
    EXPECT_EQ(body.decode("lo\r\n3", 5, decoded), 2u);
    EXPECT_EQ(decoded, "hello");
    EXPECT_EQ(body.get_state(), state::incomplete);
    const std::string rest = "\r\n3\r\nabc\r\n0\r\n\r\n";
    EXPECT_EQ(body.decode(rest.data(), rest.size(), decoded), rest.size());
    EXPECT_EQ(decoded, "helloabc");
    EXPECT_EQ(body.get_state(), state::complete);
}

TEST(ChunkedBody, ASizeLineOrTrailerWithoutAnEndIsRefusedPastTheFramingLimit) {
    for (const std::string& start : {std::string("5;x="), std::string("0\r\nX: ")}) {
        chunked_body body(LIMIT);
        std::string decoded;
        // One byte more than the limit, none of them used.
        const std::string framing =
            start + std::string(chunked_body::FRAMING_LIMIT + 1 - start.size(), 'a');
        EXPECT_EQ(body.decode(framing.data(), framing.size() - 1, decoded), 0u) << start;
        EXPECT_EQ(body.get_state(), state::incomplete) << start;
        EXPECT_EQ(body.decode(framing.data(), framing.size(), decoded), 0u) << start;
        EXPECT_EQ(body.get_state(), state::malformed) << start;
    }
}

struct coding_case {
    std::vector<std::string> lines;
    transfer_coding coding;
};

TEST(ReplyParse, ReadsTheTransferCodingsOfEveryTransferEncodingLineInAnyCase) {
    const coding_case cases[] = {
        {{"Transfer-Encoding: chunked\r"}, transfer_coding::chunked},
        {{"transfer-encoding:Chunked\r"}, transfer_coding::chunked},
        {{"TRANSFER-ENCODING: \t CHUNKED \r"}, transfer_coding::chunked},
        {{"Transfer-Encoding: , chunked,\r"}, transfer_coding::chunked},
        {{"Transfer-Encoding:\r", "Transfer-Encoding: chunked\r"}, transfer_coding::chunked},
        {{"Transfer-Encoding: gzip, chunked\r"}, transfer_coding::other},
        {{"Transfer-Encoding: chunked, gzip\r"}, transfer_coding::other},
        {{"Transfer-Encoding: gzip\r", "Transfer-Encoding: chunked\r"}, transfer_coding::other},
        {{"Transfer-Encoding: chunked\r", "transfer-encoding: chunked\r"}, transfer_coding::other},
        {{"Transfer-Encoding: identity\r"}, transfer_coding::other},
        {{"Transfer-Encoding: chunked;q=1\r"}, transfer_coding::other},
        {{"Transfer-Encoding: \r"}, transfer_coding::none},
    };
    for (const coding_case& c : cases) {
        transfer_coding coding = transfer_coding::none;
        for (const std::string& line : c.lines) {
            EXPECT_TRUE(read_transfer_encoding(line, coding)) << line;
        }
        EXPECT_EQ(coding, c.coding) << c.lines.back();
    }
    transfer_coding untouched = transfer_coding::chunked;
    for (const std::string line : {"Transfer-Encodings: gzip\r", "Transfer-Encoding : gzip\r",
                                   "X-Transfer-Encoding: x\r", "Content-Length: 5\r"}) {
        EXPECT_FALSE(read_transfer_encoding(line, untouched)) << line;
    }
    EXPECT_EQ(untouched, transfer_coding::chunked);
}

}  // namespace
