/*
 * Tests the conversions among GBK bytes, UTF-16 and UTF-8. Each conversion must replace what it
 * cannot read or hold rather than stop: GBK input turns bad bytes into U+FFFD, and GBK output
 * writes '?'. The last two tests check that platform::gbk_character_length splits a GBK text into
 * the same characters the conversion reads. They also check that with_lone_lead_byte_closed turns
 * a trailing unpaired lead byte into '?'.
 */
#include "qrx_client/foundation/util/text_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/base/text_convert.h"

namespace {

// Byte strings with embedded NULs need their length spelled out.
std::string bytes(const char* data, std::size_t size) { return std::string(data, size); }

struct gbk_case {
    const char* name;
    std::string gbk;
    std::u16string wide;
};

void PrintTo(const gbk_case& c, std::ostream* os) { *os << c.name; }

class GbkToWide : public testing::TestWithParam<gbk_case> {};

TEST_P(GbkToWide, ConvertsAndReplacesInvalidInput) {
    EXPECT_EQ(gbk_to_wide(GetParam().gbk), GetParam().wide);
}

// Each invalid byte yields its own U+FFFD. A lead byte with no valid trail becomes U+FFFD, and the
// byte after it is read afresh. Embedded NULs are carried through, and the lambda names each case
// for gtest.
INSTANTIATE_TEST_SUITE_P(
    Cases, GbkToWide,
    testing::Values(gbk_case{"empty", "", u""}, gbk_case{"ascii", "abc 123", u"abc 123"},
                    gbk_case{"yuan", "\xD4\xAA", u"\u5143"},
                    gbk_case{"gram", "\xBF\xCB", u"\u514B"},
                    gbk_case{"quotes", "\xA1\xB0\xA1\xB1", u"\u201C\u201D"},
                    gbk_case{"euro_of_code_page_936", "\x80", u"\u20AC"},
                    gbk_case{"embedded_nul", bytes("a\0b", 3), std::u16string(u"a\0b", 3)},
                    gbk_case{"invalid_byte", "\xFF", u"\uFFFD"},
                    gbk_case{"lead_byte_at_end", "a\x81", u"a\uFFFD"},
                    gbk_case{"lead_byte_then_ascii", "\x81 b", u"\uFFFD b"},
                    gbk_case{"invalid_between_valid", "\xD4\xAA\xFF\xD4\xAA",
                             u"\u5143\uFFFD\u5143"}),
    [](const testing::TestParamInfo<gbk_case>& param_info) { return param_info.param.name; });

TEST(GbkToWide, LongInvalidInputEndsWithOneReplacementPerByte) {
    // 100000 bad bytes must give exactly as many replacements, so a long result is neither cut
    // short nor merged.
    const std::u16string wide = gbk_to_wide(std::string(100000, '\xFF'));
    EXPECT_EQ(wide, std::u16string(100000, u'\uFFFD'));
}

TEST(AnsiToWide, StopsAtTheFirstNul) {
    // The NUL ends the input, so the byte after it is not converted.
    EXPECT_EQ(ansi_to_wide(bytes("\xD4\xAA\0b", 4)), u"\u5143");
    EXPECT_EQ(ansi_to_wide(""), u"");
    EXPECT_EQ(ansi_to_wide("\xFF"), u"\uFFFD");
}

TEST(WideToGbk, ReplacesWhatGbkCannotHoldWithAQuestionMark) {
    EXPECT_EQ(wide_to_gbk(u"\u5143\u514B"), "\xD4\xAA\xBF\xCB");
    EXPECT_EQ(wide_to_gbk(u""), "");
    // Thai and an emoji (a surrogate pair: one character, one mark).
    EXPECT_EQ(wide_to_gbk(u"a\u0E01b\U0001F600c"), "a?b?c");
    // Lone surrogates, in the middle and at the end.
    EXPECT_EQ(wide_to_gbk(std::u16string{u'x', char16_t(0xDC00), u'y', char16_t(0xD800)}), "x?y?");
}

TEST(GbkToUtf8, ConvertsAndReplacesInvalidInput) {
    EXPECT_EQ(gbk_to_utf8(""), "");
    EXPECT_EQ(gbk_to_utf8("a\xD4\xAA"), "a\xE5\x85\x83");
    EXPECT_EQ(gbk_to_utf8("\xFF"
                          "b"),
              "\xEF\xBF\xBD"
              "b");
}

TEST(Utf8ToGbk, ConvertsAndReplacesWhatCannotBeHeld) {
    EXPECT_EQ(utf8_to_gbk("\xE5\x85\x83"), "\xD4\xAA");
    EXPECT_EQ(utf8_to_gbk("a\xF0\x9F\x98\x80"
                          "b"),
              "a?b");
    // A UTF-8 sequence cut short at the end is replaced by one '?'.
    EXPECT_EQ(utf8_to_gbk("\xC3"), "?");
}

TEST(Utf8Wide, RoundTripsSurrogatePairs) {
    const std::string utf8 = "a\xE5\x85\x83\xF0\x9F\x98\x80";
    const std::u16string wide = u"a\u5143\U0001F600";
    EXPECT_EQ(utf8_to_wide(utf8), wide);
    EXPECT_EQ(wide_to_utf8(wide), utf8);
    // A lone high surrogate has no UTF-8 form and comes out as the three bytes of U+FFFD.
    EXPECT_EQ(wide_to_utf8(std::u16string{char16_t(0xD800)}), "\xEF\xBF\xBD");
}

// What one character is: the conversion and whatever counts or splits GBK text by characters
// (gbk_character_length) read a text the same way, character for character, also where the
// text has bytes that the code page's table lacks.
TEST(GbkCharacters, CountingAndConversionReadTheSameCharacters) {
    struct character_case {
        const char* name;
        std::string text;
        std::size_t first_length;
        std::u16string wide;
    };
    const std::u16string notice = u"报价已变动，请重新下单。";
    // first_length is the byte length gbk_character_length gives for the first character. A pair
    // absent from the table counts byte by byte, so "\xA8\xBC" has a first length of 1 and gives
    // two U+FFFD. A 0xFE before a real pair is likewise one byte on its own.
    for (const character_case& c : {
             character_case{"empty", "", 0, u""},
             character_case{"a pair of the table", "\xD6\xD0", 2, u"\u4E2D"},
             character_case{"the euro sign", "\x80\x61", 1, u"\u20ACa"},
             character_case{"0xFE before Chinese text", "\xFE\xD6\xD0", 1, u"\uFFFD\u4E2D"},
             character_case{"a pair of the user-defined rows", "\xA8\xBC", 1, u"\uFFFD\uFFFD"},
             character_case{"a lone 0x81 at the end", "\x81", 1, u"\uFFFD"},
             character_case{"a lead byte before no trail byte", "\x81\x30", 1, u"\uFFFD0"},
             character_case{"a stray 0xFE before a notice",
                            "A\xFE" + std::string("报价已变动，请重新下单。"), 1,
                            u"A\uFFFD" + notice},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::gbk_character_length(c.text), c.first_length);
        EXPECT_EQ(gbk_to_wide(c.text), c.wide);
        std::u16string by_characters;
        const std::string_view text = c.text;
        // Converting one character at a time and joining the parts must equal the whole-text
        // result; a different split would show up as a changed or extra replacement.
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t length = platform::gbk_character_length(text.substr(at));
            by_characters += gbk_to_wide(std::string(text.substr(at, length)));
            at += length;
        }
        EXPECT_EQ(by_characters, c.wide);
    }
}

// A text from outside that ends in a lead byte keeps that byte to itself in a longer line.
TEST(GbkCharacters, ALoneLeadByteAtTheEndIsClosed) {
    struct closed_case {
        std::string text, closed;
    };
    // A pair such as "\x81\x81", or one from the table, is left as it is, and bytes that are never
    // lead bytes stay too. In "\xFE\xFE" only the second 0xFE is unpaired, because the first one
    // is read as a character of its own.
    for (const closed_case& c : {
             closed_case{"", ""},
             closed_case{"refused\x81", "refused?"},
             closed_case{"refused\xD6\xD0", "refused\xD6\xD0"},
             closed_case{"a\x81\x81", "a\x81\x81"},
             closed_case{"\xFE\xFE", "\xFE?"},
             closed_case{"\x80", "\x80"},
             closed_case{"\xFF", "\xFF"},
         }) {
        EXPECT_EQ(platform::with_lone_lead_byte_closed(c.text), c.closed) << c.text;
    }
    // Once closed, the trailing 0x81 of "refused" is a '?', so it cannot pair with the first byte
    // of the closing bracket, which then decodes whole.
    const std::string line =
        "即时开仓（" + platform::with_lone_lead_byte_closed("refused\x81") + "）";
    EXPECT_EQ(gbk_to_wide(line), u"即时开仓（refused?）");
}

}  // namespace
