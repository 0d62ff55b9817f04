#include "qrx_client/foundation/util/text_codec.h"

#include <gtest/gtest.h>

#include <string>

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
    const std::u16string wide = gbk_to_wide(std::string(100000, '\xFF'));
    EXPECT_EQ(wide, std::u16string(100000, u'\uFFFD'));
}

TEST(AnsiToWide, StopsAtTheFirstNul) {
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
    EXPECT_EQ(utf8_to_gbk("\xC3"), "?");
}

TEST(Utf8Wide, RoundTripsSurrogatePairs) {
    const std::string utf8 = "a\xE5\x85\x83\xF0\x9F\x98\x80";
    const std::u16string wide = u"a\u5143\U0001F600";
    EXPECT_EQ(utf8_to_wide(utf8), wide);
    EXPECT_EQ(wide_to_utf8(wide), utf8);
    EXPECT_EQ(wide_to_utf8(std::u16string{char16_t(0xD800)}), "\xEF\xBF\xBD");
}

}  // namespace
