// Decoding a chunked body, fed as the client feeds it: the decoder takes every byte while the
// body goes on, and once it has ended the bytes it left came after the body. Each framing is fed
// whole, a byte at a time and in other splits: the verdict falls on the same byte whatever the
// split.

#include "qrx_client/net/http/body_buffer.h"
#include "qrx_client/net/http/chunked_body.h"
#include "qrx_client/net/http/reply_parse.h"
#include "tests/net/http/exchange_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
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

// The body limit of the table's cases, and of those that wrap a small body in much framing.
constexpr int LIMIT = 16;
constexpr int SMALL_BODY_LIMIT = 100;

struct outcome {
    state end;
    std::string decoded;
    std::string after;  // bytes given after the body ended
};

// Feeds the framing in pieces ending at the given offsets (the last piece ends at its end).
outcome feed(const std::string& framing, const std::vector<std::size_t>& cuts, int limit) {
    chunked_body body(limit);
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

// Cuts after every `length` bytes.
std::vector<std::size_t> pieces_of(const std::string& framing, std::size_t length) {
    std::vector<std::size_t> cuts;
    for (std::size_t at = length; at < framing.size(); at += length) {
        cuts.push_back(at);
    }
    return cuts;
}

struct split {
    std::string how;
    std::vector<std::size_t> cuts;
};

// Up to this length a framing is also cut in two at every byte.
constexpr std::size_t CUT_EVERYWHERE_UP_TO = 300;

std::vector<split> splits_of(const std::string& framing) {
    std::vector<split> splits{{"whole", {}}, {"one byte at a time", pieces_of(framing, 1)}};
    for (const std::size_t length : {2, 3, 7, 64, 1000}) {
        splits.push_back({"in pieces of " + std::to_string(length), pieces_of(framing, length)});
    }
    std::vector<std::size_t> cuts{1, framing.size() / 2, framing.size() - 1};
    if (framing.size() <= CUT_EVERYWHERE_UP_TO) {
        cuts = pieces_of(framing, 1);
    }
    for (const std::size_t cut : cuts) {
        if (cut > 0 && cut < framing.size()) {
            splits.push_back({"cut at " + std::to_string(cut), {cut}});
        }
    }
    return splits;
}

// A size line of `length` bytes before its CRLF: a size of 5 and an extension.
std::string size_line(std::size_t length) { return "5;e=" + std::string(length - 4, 'a'); }

// A trailer section of `length` bytes (7 at least), its blank line included.
std::string trailer_section(std::size_t length) {
    return "X: " + std::string(length - 7, 'v') + "\r\n\r\n";
}

// Sixty one-byte chunks with long extensions, then a trailer section that brings the framing
// to `length` bytes in all (from about 60.6 KB to 68 KB).
std::string framing_of_length(std::size_t length) {
    std::string framing = padded_chunks(60, 1000);
    framing.resize(framing.size() - 2);  // to the end of the last chunk's line
    return framing + trailer_section(length - framing.size());
}

// The most raw bytes a body of the small limit may take.
constexpr std::size_t SMALL_BODY_RAW_LIMIT = SMALL_BODY_LIMIT + chunked_body::FRAMING_ALLOWANCE;

struct framing_case {
    const char* name;
    std::string framing;
    state end;
    std::string decoded;  // checked when the end is complete
    std::string after;
    int limit = LIMIT;
};

// gtest names the row of a failing case.
void PrintTo(const framing_case& c, std::ostream* out) { *out << c.name; }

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
    for (const split& s : splits_of(c.framing)) {
        expect_outcome(c, feed(c.framing, s.cuts, c.limit), s.how);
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
        // A line end is CRLF: a LF alone is no byte a size line may hold.
        framing_case{"lines_ended_by_lf_alone", "5\nhello\n0\n\n", state::malformed, "", ""},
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
                     state::over_limit, "", ""},
        framing_case{"extensions_with_blanks_and_quoted_pairs",
                     "5 ; a = b ;c\t;d=\"x\\\"y\\\\ \x80\" ;e\r\nhello\r\n0\r\n\r\n",
                     state::complete, "hello", ""},
        framing_case{"blank_before_the_line_end", "5 \r\nhello\r\n0\r\n\r\n", state::malformed, "",
                     ""},
        framing_case{"folded_trailer", "0\r\nX: a\r\n b\r\n\r\n", state::complete, "", ""},
        framing_case{"trailer_section_opening_with_a_blank", "0\r\n X: a\r\n\r\n", state::malformed,
                     "", ""},
        framing_case{"size_line_of_the_limit",
                     size_line(chunked_body::SIZE_LINE_LIMIT) + "\r\nhello\r\n0\r\n\r\n",
                     state::complete, "hello", ""},
        framing_case{"size_line_past_the_limit",
                     size_line(chunked_body::SIZE_LINE_LIMIT + 1) + "\r\nhello\r\n0\r\n\r\n",
                     state::malformed, "", ""},
        framing_case{"extension_of_61000_bytes",
                     "1;e=" + std::string(61000, 'a') + "\r\nx\r\n0\r\n\r\n", state::malformed, "",
                     ""},
        framing_case{"extension_of_70000_bytes",
                     "1;e=" + std::string(70000, 'a') + "\r\nx\r\n0\r\n\r\n", state::malformed, "",
                     ""},
        framing_case{"size_line_without_an_end", size_line(2000), state::malformed, "", ""},
        framing_case{"last_chunk_with_a_long_extension",
                     "0;e=" + std::string(32000, 'a') + "\r\n\r\n", state::malformed, "", ""},
        // The value would run on into the data, and the data make a size line of its own.
        framing_case{"quoted_extension_left_open", "5;a=\"open\r\nhello\r\n0\r\n\r\n",
                     state::malformed, "", ""},
        framing_case{"quoted_extension_closed_in_the_data", "5;etx=\"2h123456789\r\n0;a=\"",
                     state::malformed, "", ""},
        framing_case{"trailer_section_of_the_limit",
                     "5\r\nhello\r\n0\r\n" + trailer_section(chunked_body::TRAILER_LIMIT),
                     state::complete, "hello", ""},
        framing_case{"trailer_section_past_the_limit",
                     "5\r\nhello\r\n0\r\n" + trailer_section(chunked_body::TRAILER_LIMIT + 1),
                     state::malformed, "", ""},
        framing_case{"trailer_without_an_end", "0\r\nX: " + std::string(9000, 'v'),
                     state::malformed, "", ""},
        framing_case{"trailer_of_70000_bytes", "0\r\n" + trailer_section(70000), state::malformed,
                     "", ""},
        framing_case{"no_lf_in_the_final_crlf", "5\r\nhello\r\n0\r\n\rX", state::malformed, "", ""},
        framing_case{"no_lf_after_the_last_chunk", "5\r\nhello\r\n0\r\rX", state::malformed, "",
                     ""},
        framing_case{"no_lf_after_a_trailer", "0\r\nX: 1\r\r\n", state::malformed, "", ""},
        // A chunk of "0", then a size line without a size.
        framing_case{"one_byte_chunk_then_a_blank_line", "1\r\n0\r\n\r\n", state::malformed, "",
                     ""},
        framing_case{"framing_of_the_limit_and_the_allowance",
                     framing_of_length(SMALL_BODY_RAW_LIMIT), state::complete, std::string(60, 'x'),
                     "", SMALL_BODY_LIMIT},
        framing_case{"framing_a_byte_past_the_limit_and_the_allowance",
                     framing_of_length(SMALL_BODY_RAW_LIMIT + 1), state::over_limit, "", "",
                     SMALL_BODY_LIMIT},
        framing_case{"small_body_in_much_framing", padded_chunks(80, 1000), state::over_limit, "",
                     "", SMALL_BODY_LIMIT}),
    case_name());

TEST(ChunkedBody, GivesTheDataAsItArrivesAndUsesEveryByteUntilTheEnd) {
    chunked_body body(LIMIT);
    std::string decoded;
    EXPECT_EQ(body.decode("5\r\nhel", 6, decoded), 6u);
    EXPECT_EQ(decoded, "hel");
    // A size line cut by the read is kept by the decoder, not given again.
    EXPECT_EQ(body.decode("lo\r\n3", 5, decoded), 5u);
    EXPECT_EQ(decoded, "hello");
    EXPECT_EQ(body.get_state(), state::incomplete);
    const std::string rest = "\r\nabc\r\n0\r\n\r\nafter";
    EXPECT_EQ(body.decode(rest.data(), rest.size(), decoded), rest.size() - 5);
    EXPECT_EQ(decoded, "helloabc");
    EXPECT_EQ(body.get_state(), state::complete);
}

// The framing allowance leaves room for a list of the largest size a reply may have, sent as a
// servlet container sends it: 8 KiB chunks, each size with an extension, and a trailer.
TEST(ChunkedBody, ReadsABodyOfTheLimitInEightKilobyteChunksWithExtensions) {
    const std::size_t chunk = 8 * 1024;
    std::string framing;
    for (std::size_t at = 0; at < body_buffer::MAX_LENGTH; at += chunk) {
        char size_line[64];
        std::snprintf(size_line, sizeof size_line, "%zx;piece=%zu\r\n", chunk, at / chunk + 1);
        framing += size_line + std::string(chunk, 'd') + "\r\n";
    }
    framing += "0\r\nX-Checksum: none\r\n\r\n";
    chunked_body body(body_buffer::MAX_LENGTH);
    std::string decoded;
    for (std::size_t at = 0; at < framing.size(); at += 64 * 1024) {
        const std::size_t length = std::min<std::size_t>(64 * 1024, framing.size() - at);
        EXPECT_EQ(body.decode(framing.data() + at, length, decoded), length);
    }
    EXPECT_EQ(body.get_state(), state::complete);
    EXPECT_EQ(decoded.size(), static_cast<std::size_t>(body_buffer::MAX_LENGTH));
}

TEST(ChunkedBody, ASizeLineOrTrailerWithoutAnEndIsRefusedOneBytePastItsBound) {
    const std::string size_line_start = "5;x=";
    const std::string trailer_start = "0\r\nX: ";
    const struct {
        std::string start;
        std::size_t bound;  // the bytes the framing may hold before the refusal
    } cases[] = {
        {size_line_start, chunked_body::SIZE_LINE_LIMIT},
        // The last chunk's line, then as many bytes of the trailer section as it may hold.
        {trailer_start, 3 + chunked_body::TRAILER_LIMIT},
    };
    for (const auto& c : cases) {
        chunked_body body(LIMIT);
        std::string decoded;
        const std::string framing = c.start + std::string(c.bound + 1 - c.start.size(), 'a');
        EXPECT_EQ(body.decode(framing.data(), c.bound, decoded), c.bound) << c.start;
        EXPECT_EQ(body.get_state(), state::incomplete) << c.start;
        body.decode(framing.data() + c.bound, 1, decoded);
        EXPECT_EQ(body.get_state(), state::malformed) << c.start;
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
