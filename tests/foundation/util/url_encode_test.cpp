/*
 * Tests percent-encoding of bytes, the two-digit hex helper, encoding of GBK text in its UTF-8
 * form, the integer part of a decimal text, and the appending of unit texts as GBK bytes.
 */
#include "qrx_client/foundation/util/url_encode.h"

#include <gtest/gtest.h>

#include <string>

#include "qrx_client/foundation/util/amount_text.h"

namespace {

struct text_case {
    std::string input;
    std::string expected;
};

void PrintTo(const text_case& c, std::ostream* os) { *os << testing::PrintToString(c.expected); }

class UrlEncode : public testing::TestWithParam<text_case> {};

TEST_P(UrlEncode, EncodesByteByByte) {
    EXPECT_EQ(url_encode(GetParam().input), GetParam().expected);
}

// Only letters, digits and -_.~ stay as they are. Every other byte, NUL and bytes above 0x7F
// included, becomes % and two upper-case hex digits, and a space becomes %20, never '+'.
INSTANTIATE_TEST_SUITE_P(
    Cases, UrlEncode,
    testing::Values(text_case{"a b", "a%20b"}, text_case{"A-Z_a.z~0", "A-Z_a.z~0"},
                    text_case{"\xD4\xAA", "%D4%AA"}, text_case{"%", "%25"}, text_case{"+", "%2B"},
                    text_case{"", ""}, text_case{"/?=&\x01", "%2F%3F%3D%26%01"},
                    text_case{std::string("\0", 1), "%00"}, text_case{"\xFF\x80", "%FF%80"}));

TEST(ByteToHex, GivesTwoUpperCaseDigitsHighNibbleFirst) {
    EXPECT_EQ(byte_to_hex('\xD4'), "D4");
    EXPECT_EQ(byte_to_hex('\x0A'), "0A");
    EXPECT_EQ(byte_to_hex('\0'), "00");
    EXPECT_EQ(byte_to_hex('\xFF'), "FF");
}

TEST(GbkUrlEncodeUtf8, EncodesTheUtf8Form) {
    // The GBK bytes are converted to UTF-8 first, so one two-byte GBK character comes out as three
    // encoded bytes.
    EXPECT_EQ(gbk_url_encode_utf8("\xD4\xAA"), "%E5%85%83");
    EXPECT_EQ(gbk_url_encode_utf8("a b\xBF\xCB"), "a%20b%E5%85%8B");
    EXPECT_EQ(gbk_url_encode_utf8(""), "");
}

class DecimalIntPart : public testing::TestWithParam<text_case> {};

TEST_P(DecimalIntPart, CutsAtThePoint) {
    EXPECT_EQ(decimal_int_part(GetParam().input), GetParam().expected);
}

// The part before the first point is kept, and an empty part before a point gives "0". A text with
// no point comes back whole.
INSTANTIATE_TEST_SUITE_P(Cases, DecimalIntPart,
                         testing::Values(text_case{"123.45", "123"}, text_case{".5", "0"},
                                         text_case{"42", "42"}, text_case{"-7.9", "-7"},
                                         text_case{"", ""}, text_case{"1.2.3", "1"}));

TEST(UnitTexts, AppendYuanAndGramInGbk) {
    EXPECT_EQ(append_yuan_unit("100.00"), "100.00\xD4\xAA");
    EXPECT_EQ(append_yuan_unit(""), "\xD4\xAA");
    EXPECT_EQ(append_gram_unit("1000"), "1000\xBF\xCB");
}

}  // namespace
