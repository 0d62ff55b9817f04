/*
 * Tests read_record_figure, which checks a record's text against a figure kind and reports whether
 * it read one. On success it writes the number as plain decimal text into an output string. Each
 * case runs twice: once into a separate string primed with a marker, showing that a failed read
 * leaves the output alone, and once in place with the text as its own output. Rate and amount take
 * zero or more, positive_rate more than zero, signed_amount either sign, and count a whole number
 * that fits in an int.
 */
#include "qrx_client/foundation/config/record_figures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each text with the plain decimal it reads as; null where it is no figure of its kind.
TEST(RecordFigures, ArePlainDecimalsInsideADouble) {
    struct figure_case {
        std::string text;
        figure_kind kind;
        const char* plain;
    };
    // Zero is a rate but never a positive_rate, in any spelling; 90071992547409 is the largest
    // amount accepted here. Exponents, hex, nan, inf, 1e309, four hundred nines and a point
    // without digits on both sides are refused. Non-count kinds keep trailing zeros, so 1.3030
    // stays 1.3030.
    const std::vector<figure_case> cases{
        {"1.3030", figure_kind::rate, "1.3030"},
        {"0", figure_kind::rate, "0"},
        {"1.3030", figure_kind::positive_rate, "1.3030"},
        {"0", figure_kind::positive_rate, nullptr},
        {"0.00", figure_kind::positive_rate, nullptr},
        {"-1.5", figure_kind::positive_rate, nullptr},
        {"452.00", figure_kind::amount, "452.00"},
        {"-160.00", figure_kind::signed_amount, "-160.00"},
        {"90071992547409", figure_kind::amount, "90071992547409"},
        {"90071992547410", figure_kind::amount, nullptr},
        {"-1.5", figure_kind::rate, nullptr},
        {"-5.00", figure_kind::amount, nullptr},
        {"", figure_kind::rate, nullptr},
        {"1e309", figure_kind::rate, nullptr},
        {"1e3", figure_kind::amount, nullptr},
        {"nan", figure_kind::signed_amount, nullptr},
        {"inf", figure_kind::rate, nullptr},
        {"-inf", figure_kind::signed_amount, nullptr},
        {std::string(400, '9'), figure_kind::amount, nullptr},
        // Padding and a leading "+" are read past; the figure is the number they wrap.
        {" 1.5", figure_kind::rate, "1.5"},
        {"1.5 ", figure_kind::rate, "1.5"},
        {" 0.00 ", figure_kind::amount, "0.00"},
        {"+5", figure_kind::count, "5"},
        {" +5 ", figure_kind::count, "5"},
        {"+1.5", figure_kind::positive_rate, "1.5"},
        {"+0", figure_kind::positive_rate, nullptr},
        {" -2.5 ", figure_kind::signed_amount, "-2.5"},
        {" -2.5", figure_kind::amount, nullptr},
        {"+-5", figure_kind::signed_amount, nullptr},
        {"-+5", figure_kind::signed_amount, nullptr},
        {"++5", figure_kind::amount, nullptr},
        {"+ 5", figure_kind::amount, nullptr},
        {"1 5", figure_kind::amount, nullptr},
        {"+", figure_kind::count, nullptr},
        {"   ", figure_kind::rate, nullptr},
        {" 1e309", figure_kind::rate, nullptr},
        {"+0x10", figure_kind::amount, nullptr},
        {" nan ", figure_kind::signed_amount, nullptr},
        {"+inf", figure_kind::rate, nullptr},
        {" 2147483648", figure_kind::count, nullptr},
        {"1.", figure_kind::rate, nullptr},
        {".5", figure_kind::rate, nullptr},
        {"1.2.3", figure_kind::rate, nullptr},
        {"0x10", figure_kind::amount, nullptr},
        {"3", figure_kind::count, "3"},
        {"2147483647", figure_kind::count, "2147483647"},
        {"2147483648", figure_kind::count, nullptr},
        {"-1", figure_kind::count, nullptr},
        {std::string(400, '9'), figure_kind::count, nullptr},
        // A count written with a fraction of zeros is its whole number; any other fraction, a
        // sign, an exponent or hex is no count.
        {"1.0", figure_kind::count, "1"},
        {"2.00", figure_kind::count, "2"},
        {"1000.00", figure_kind::count, "1000"},
        {" +3.0 ", figure_kind::count, "3"},
        {"0.00", figure_kind::count, "0"},
        {"2147483647.00", figure_kind::count, "2147483647"},
        {"2147483648.00", figure_kind::count, nullptr},
        {"1.50", figure_kind::count, nullptr},
        {"1.05", figure_kind::count, nullptr},
        {"1000.001", figure_kind::count, nullptr},
        {"1.", figure_kind::count, nullptr},
        {".0", figure_kind::count, nullptr},
        {"1.0.0", figure_kind::count, nullptr},
        {"-1.00", figure_kind::count, nullptr},
        {"-0.00", figure_kind::count, nullptr},
        {"1e3", figure_kind::count, nullptr},
        {"1.0e2", figure_kind::count, nullptr},
        {"0x10", figure_kind::count, nullptr},
        {"1. 0", figure_kind::count, nullptr},
    };
    for (const figure_case& c : cases) {
        // gtest adds the case's text and its kind, as a number, to any failure inside the loop.
        SCOPED_TRACE("\"" + c.text + "\" as " + std::to_string(static_cast<int>(c.kind)));
        // Primed, so a failed read can be seen to leave the output as it was.
        std::string plain = "kept";
        EXPECT_EQ(read_record_figure(c.text, c.kind, plain), c.plain != nullptr);
        EXPECT_EQ(plain, c.plain != nullptr ? c.plain : "kept");
        // Read in place, as a record's member is.
        std::string in_place = c.text;
        // The same string is input and output: a successful read replaces the text with its plain
        // form, and a failed one must leave the original.
        EXPECT_EQ(read_record_figure(in_place, c.kind, in_place), c.plain != nullptr);
        EXPECT_EQ(in_place, c.plain != nullptr ? c.plain : c.text);
    }
    EXPECT_TRUE(is_currency_code("XAU"));
    for (const std::string& spoiled :
         std::vector<std::string>{"XA", "XAUC", "X\tU", "\x81\x40X", std::string("XA\0", 3)}) {
        EXPECT_FALSE(is_currency_code(spoiled)) << spoiled;
    }
}

}  // namespace
