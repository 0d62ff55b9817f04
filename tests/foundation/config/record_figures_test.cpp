#include "qrx_client/foundation/config/record_figures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RecordFigures, ArePlainDecimalsInsideADouble) {
    struct figure_case {
        std::string text;
        figure_kind kind;
        bool readable;
    };
    const std::vector<figure_case> cases{
        {"1.3030", figure_kind::rate, true},
        {"0", figure_kind::rate, true},
        {"1.3030", figure_kind::positive_rate, true},
        {"0", figure_kind::positive_rate, false},
        {"0.00", figure_kind::positive_rate, false},
        {"-1.5", figure_kind::positive_rate, false},
        {"452.00", figure_kind::amount, true},
        {"-160.00", figure_kind::signed_amount, true},
        {"90071992547409", figure_kind::amount, true},
        {"90071992547410", figure_kind::amount, false},
        {"-1.5", figure_kind::rate, false},
        {"-5.00", figure_kind::amount, false},
        {"", figure_kind::rate, false},
        {"1e309", figure_kind::rate, false},
        {"1e3", figure_kind::amount, false},
        {"nan", figure_kind::signed_amount, false},
        {"inf", figure_kind::rate, false},
        {"-inf", figure_kind::signed_amount, false},
        {std::string(400, '9'), figure_kind::amount, false},
        {" 1.5", figure_kind::rate, false},
        {"1.5 ", figure_kind::rate, false},
        {"1.", figure_kind::rate, false},
        {".5", figure_kind::rate, false},
        {"1.2.3", figure_kind::rate, false},
        {"0x10", figure_kind::amount, false},
        {"3", figure_kind::count, true},
        {"2147483647", figure_kind::count, true},
        {"2147483648", figure_kind::count, false},
        {"-1", figure_kind::count, false},
        {"1.0", figure_kind::count, false},
        {std::string(400, '9'), figure_kind::count, false},
    };
    for (const figure_case& c : cases) {
        EXPECT_EQ(is_record_figure(c.text, c.kind), c.readable)
            << c.text << " as " << static_cast<int>(c.kind);
    }
    EXPECT_TRUE(is_currency_code("XAU"));
    for (const std::string& spoiled :
         std::vector<std::string>{"XA", "XAUC", "X\tU", "\x81\x40X", std::string("XA\0", 3)}) {
        EXPECT_FALSE(is_currency_code(spoiled)) << spoiled;
    }
}

}  // namespace
