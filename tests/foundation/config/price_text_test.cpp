/*
 * Tests the price and rate text helpers and the code-to-label conversions by table, each case
 * giving an input and the exact text expected. format_price and format_rate write into the
 * caller's string and return it. figure_value reads such text back and turns the no-figure mark
 * into NaN. The label functions take a text and a direction flag: true turns a code into its
 * label, false turns a label back into its code.
 */
#include "qrx_client/foundation/config/price_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "qrx_client/foundation/config/code_labels.h"

namespace {

struct price_case {
    double value;
    int digits;
    const char* text;
};

TEST(FormatPrice, RoundsHalfAwayFromZero) {
    // At two decimals, -0.001 rounds to zero and shows no minus sign; at one decimal, -1.25 goes
    // away from zero to -1.3.
    const price_case cases[] = {
        {1.23456, 4, "1.2346"},
        {-2.5, 0, "-3"},
        {2.5, 0, "3"},
        {0, 2, "0.00"},
        {-0.001, 2, "0.00"},
        {-1.25, 1, "-1.3"},
        {1234567.891, 2, "1234567.89"},
    };
    for (const price_case& c : cases) {
        // Holds text already, so a result appended rather than written over would fail the check.
        std::string out = "stale";
        // The returned reference must be the caller's own string.
        EXPECT_EQ(&format_price(out, c.value, c.digits), &out);
        EXPECT_EQ(out, c.text) << c.value << " with " << c.digits;
    }
}

// A value that is not a finite number is shown as no figure, never as digits or "nan".
TEST(FormatPrice, NoFigureForAValueThatIsNotAFiniteNumber) {
    for (const double value :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        std::string out = "stale";
        EXPECT_EQ(format_price(out, value, 2), "--") << value;
        EXPECT_TRUE(std::isnan(figure_value(out)));
    }
    EXPECT_EQ(figure_value("-12.25"), -12.25);
}

struct rate_case {
    const char* pair;
    const char* rate;
    const char* text;
};

TEST(FormatRate, TwoDecimalsForYenPairsAndXauusdFourForTheRest) {
    // Matching of the pair is case-sensitive, so lower-case usdjpy gets four decimals; a rate text
    // that reads as no number shows as zero.
    const rate_case cases[] = {
        {"USDJPY", "98.7", "98.70"},      {"XAUUSD", "1234.567", "1234.57"},
        {"EURJPY", "130", "130.00"},      {"AUDJPY", "80.1", "80.10"},
        {"CHFJPY", "90.123", "90.12"},    {"CADJPY", "85", "85.00"},
        {"GBPJPY", "150.5", "150.50"},    {"EURUSD", "1.3", "1.3000"},
        {"XAUCNY", "250.12", "250.1200"}, {"usdjpy", "98.7", "98.7000"},
        {"EURUSD", "abc", "0.0000"},
    };
    for (const rate_case& c : cases) {
        std::string out;
        EXPECT_EQ(format_rate(out, c.pair, c.rate), c.text) << c.pair << " " << c.rate;
    }
}

TEST(RateDecimals, TheRecordsDecimalsHeldToTheMostARateTextShows) {
    constexpr int most = std::numeric_limits<int>::max();
    constexpr int least = std::numeric_limits<int>::min();
    // Any record above 10 shows 10 and any below 0 shows 0, out to the int extremes.
    const std::pair<int, int> cases[] = {{0, 0},     {2, 2},     {10, 10}, {11, 10},  {62, 10},
                                         {5000, 10}, {most, 10}, {-1, 0},  {least, 0}};
    for (const auto& [record, shown] : cases) {
        EXPECT_EQ(rate_decimals(record), shown) << record;
    }
}

TEST(IsDigits, OnlyOneOrMoreAsciiDigits) {
    for (const char* yes : {"0", "007", "1234567890"}) {
        EXPECT_TRUE(is_digits(yes)) << yes;
    }
    // The last one is a full-width one in GBK.
    for (const char* no : {"", "1.5", " 12", "12 ", "-1", "+1", "1e3", "\xA3\xB1"}) {
        EXPECT_FALSE(is_digits(no)) << no;
    }
}

TEST(ToDouble, ReadsTheLeadingNumber) {
    EXPECT_DOUBLE_EQ(to_double("1.5"), 1.5);
    // Leading spaces are skipped and reading stops at the first character that cannot continue the
    // number; text with no number gives 0.
    EXPECT_DOUBLE_EQ(to_double("  -2.25kg"), -2.25);
    EXPECT_DOUBLE_EQ(to_double("abc"), 0);
    EXPECT_DOUBLE_EQ(to_double(""), 0);
}

struct label_case {
    // The conversion under test, called with the text and the direction flag.
    std::string (*convert)(const std::string&, bool);
    const char* code;
    const char* label;
};

TEST(CodeLabels, CodesAndLabelsTurnIntoEachOther) {
    const label_case cases[] = {
        {customer_level_label, "A", "\xC6\xD5\xCD\xA8\xBF\xCD\xBB\xA7"},  // 普通客户
        {customer_level_label, "B", "\xD6\xC1\xD7\xF0\xBF\xCD\xBB\xA7"},  // 至尊客户
        {customer_level_label, "C", "\xB0\xD7\xBD\xF0\xBF\xCD\xBB\xA7"},  // 白金客户
        {account_status_label, "N", "\xD5\xFD\xB3\xA3"},                  // 正常
        {account_status_label, "D", "\xCF\xFA\xBB\xA7"},                  // 销户
        {account_status_label, "E", "\xCE\xDE\xB4\xCB\xD5\xCB\xBB\xA7"},  // 无此账户
    };
    for (const label_case& c : cases) {
        EXPECT_EQ(c.convert(c.code, true), c.label) << c.code;
        EXPECT_EQ(c.convert(c.label, false), c.code) << c.code;
        // A code asked back as a label, or a label as a label, is no known text that way.
        EXPECT_EQ(c.convert(c.code, false), c.code) << c.code;
        EXPECT_EQ(c.convert(c.label, true), c.label) << c.code;
    }
}

TEST(CodeLabels, UnknownTextsComeBackUnchanged) {
    // Each function knows only its own codes: A is a customer level, so account_status_label
    // returns it as given, and N likewise for customer_level_label. A stray space or lower case
    // also fails to match.
    for (const char* text : {"", "a", "X", "N ", "A"}) {
        EXPECT_EQ(account_status_label(text, true), text);
        EXPECT_EQ(account_status_label(text, false), text);
    }
    for (const char* text : {"", "b", "Z", " C", "N"}) {
        EXPECT_EQ(customer_level_label(text, true), text);
        EXPECT_EQ(customer_level_label(text, false), text);
    }
}

}  // namespace
