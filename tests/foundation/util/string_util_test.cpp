/*
 * Tests the string helpers against fixed tables: token and field splitting, printf-style
 * formatting into a new or a given string, trimming, atoi-style reading with clamping, and a
 * strict integer-text check. The two splitters differ. split_tokens takes a set of separator
 * characters and drops empty pieces. split_string takes one separator string, keeps empty fields
 * and appends to a caller's vector.
 */
#include "qrx_client/foundation/util/string_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <system_error>
#include <vector>

namespace {

struct split_case {
    std::string text;
    std::string separators;
    int max_splits;
    std::vector<std::string> pieces;
};

void PrintTo(const split_case& c, std::ostream* os) {
    *os << testing::PrintToString(c.text) << " max " << c.max_splits;
}

class SplitTokens : public testing::TestWithParam<split_case> {};

TEST_P(SplitTokens, GivesTheNonEmptyPieces) {
    const split_case& c = GetParam();
    EXPECT_EQ(split_tokens(c.text, c.separators, c.max_splits), c.pieces)
        << "text \"" << c.text << "\", max_splits " << c.max_splits;
}

// A max_splits of 0 means no limit; otherwise the rest after that many splits stays whole,
// trailing separator included. In "|a|b" with 1, the leading separator uses up the one split on an
// empty, dropped piece, so "a|b" is left. An empty text gives one empty piece, unlike "|||", which
// gives none.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTokens,
    testing::Values(split_case{"a|b|c", "|", 0, {"a", "b", "c"}},
                    split_case{"|a||b|", "|", 0, {"a", "b"}}, split_case{"|||", "|", 0, {}},
                    split_case{"abc", "|", 0, {"abc"}}, split_case{"", "|", 0, {""}},
                    split_case{"a|b|c|d", "|", 1, {"a", "b|c|d"}},
                    split_case{"a|b|c|d", "|", 2, {"a", "b", "c|d"}},
                    split_case{"|a|b", "|", 1, {"a|b"}}, split_case{"a|b|", "|", 1, {"a", "b|"}},
                    split_case{"a-b/c--d", "-/", 0, {"a", "b", "c", "d"}},
                    split_case{"1^2^", "^", 0, {"1", "2"}}));

// Fields are the texts before each separator, plus what follows the last one when it is not empty.
// So "a|b|c|d|e|f||" gives six letters and one empty field, seven in all. A text with no
// separator, or an empty separator, gives none.
TEST(SplitString, GivesTheFieldsOfAnArgumentLine) {
    const struct {
        std::string text;
        std::string separator;
        std::vector<std::string> fields;
    } cases[] = {
        {"a|b|c|d|e|f||", "|", {"a", "b", "c", "d", "e", "f", ""}},
        {"a|b|c|d|e|f|g", "|", {"a", "b", "c", "d", "e", "f", "g"}},
        {"abc", "|", {}},
        {"", "|", {}},
        {"|", "|", {""}},
        {"||", "|", {"", ""}},
        {"a::b::", "::", {"a", "b"}},
        {"a|b", "", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> out;
        EXPECT_EQ(split_string(c.text, out, c.separator), static_cast<int>(c.fields.size()))
            << c.text;
        EXPECT_EQ(out, c.fields) << c.text;
    }
}

TEST(SplitString, CountsWhatOutHeldBefore) {
    std::vector<std::string> out{"kept"};
    // The count is out's size after appending: 1 kept plus 2 new. When the text holds no
    // separator, the result is 0 and out is left alone.
    EXPECT_EQ(split_string("x|y", out, "|"), 3);
    EXPECT_EQ(out, (std::vector<std::string>{"kept", "x", "y"}));
    EXPECT_EQ(split_string("none", out, "|"), 0);
    EXPECT_EQ(out.size(), 3u);
}

TEST(StringFormat, FormatsShortTexts) {
    EXPECT_EQ(string_format("%s://%s:%d", "https", "127.0.0.1", 443), "https://127.0.0.1:443");
    // 1.005 + 2 is stored just under 3.005, so two decimals round down.
    EXPECT_EQ(string_format("%.2f", 1.005 + 2), "3.00");
    EXPECT_EQ(string_format("%s", ""), "");
}

TEST(StringFormat, ReturnsLongResultsWhole) {
    // Lengths on both sides of 1024 and far beyond check that a result of any size comes back
    // untruncated.
    for (std::size_t length : {1023u, 1024u, 1025u, 5000u, 100000u}) {
        const std::string text(length, 'x');
        EXPECT_EQ(string_format("%s", text.c_str()), text) << length;
    }
    EXPECT_EQ(string_format("<%s>", std::string(5000, 'y').c_str()),
              "<" + std::string(5000, 'y') + ">");
}

TEST(StringFormat, ThrowsInsteadOfGrowingForeverOnAFormatError) {
    // In the "C" locale a wide character beyond ASCII cannot be written as a narrow text.
    EXPECT_THROW(string_format("%ls", L"\u4E2D"), std::system_error);
}

TEST(AssignFormat, FormatsIntoOut) {
    std::string out = "old";
    EXPECT_TRUE(assign_format(out, "%s://%s:%s%s", "https", "h", "443", "/kpaapp/login.do"));
    EXPECT_EQ(out, "https://h:443/kpaapp/login.do");
    const std::string longer(3000, 'z');
    EXPECT_TRUE(assign_format(out, "%s", longer.c_str()));
    EXPECT_EQ(out, longer);
}

TEST(AssignFormat, EmptyResultOrErrorGivesFalseAndEmptiesOut) {
    std::string out = "old";
    EXPECT_FALSE(assign_format(out, "%s", ""));
    EXPECT_EQ(out, "");
    out = "old";
    EXPECT_FALSE(assign_format(out, "%ls", L"\u4E2D"));
    EXPECT_EQ(out, "");
}

TEST(Trimmed, DropsTheBlanksAtBothEndsOnly) {
    EXPECT_EQ(trimmed(" \t12 3\r\n"), "12 3");
    EXPECT_EQ(trimmed("   "), "");
    EXPECT_EQ(trimmed(""), "");
    EXPECT_EQ(trimmed("x"), "x");
    // Only the blanks named are dropped.
    EXPECT_EQ(trimmed(" \tab\t ", " "), "\tab\t");
}

TEST(ToInt, ReadsLikeAtoi) {
    EXPECT_EQ(to_int("12a"), 12);
    EXPECT_EQ(to_int("a12"), 0);
    EXPECT_EQ(to_int("  42"), 42);
    EXPECT_EQ(to_int("-7"), -7);
    EXPECT_EQ(to_int(""), 0);
    // Unlike atoi, whose behaviour on overflow is undefined, out-of-range values clamp to the int
    // limits.
    EXPECT_EQ(to_int("99999999999"), INT_MAX);
    EXPECT_EQ(to_int("-99999999999"), INT_MIN);
}

struct integer_case {
    std::string text;
    bool integer;
};

void PrintTo(const integer_case& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class IsIntegerText : public testing::TestWithParam<integer_case> {};

TEST_P(IsIntegerText, AcceptsOnlyPlainIntegers) {
    EXPECT_EQ(is_integer_text(GetParam().text), GetParam().integer) << GetParam().text;
}

// Only an optional minus followed by digits with no leading zero passes; "0" is the one text that
// may begin with 0.
INSTANTIATE_TEST_SUITE_P(Cases, IsIntegerText,
                         testing::Values(integer_case{"123", true}, integer_case{"-5", true},
                                         integer_case{"0", true}, integer_case{"007", false},
                                         integer_case{"+5", false}, integer_case{"12a", false},
                                         integer_case{"1.0", false}, integer_case{"", false},
                                         integer_case{" 5", false}, integer_case{"a", false},
                                         integer_case{"-", false}));

}  // namespace
