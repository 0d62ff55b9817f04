/*
 * Checks wrap_message_text, which inserts "<p>" after every 32 columns of visible text in
 * GBK-encoded markup. The table fixes the column rules. An ASCII byte takes one column and a
 * double-byte pair two, so 16 pairs fill a line. A pair that would straddle the break is moved
 * down, with a space padding the line. Link tags take no columns, and a known entity takes one and
 * is never split. Bytes the conversion reads alone take one column. The last test decodes each
 * wrapped line separately and checks the whole text survives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/foundation/util/text_codec.h"

namespace {

const std::string double_byte = "\xD6\xD0";  // 中 in GBK

std::string times(const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += piece;
    }
    return out;
}

struct wrap_case {
    const char* name;
    std::string text;
    std::string expected;
};

// Prints a case by its name in gtest output instead of dumping the struct.
void PrintTo(const wrap_case& c, std::ostream* os) { *os << c.name; }

class WrapMessageText : public testing::TestWithParam<wrap_case> {};

TEST_P(WrapMessageText, BreaksEvery32Columns) {
    EXPECT_EQ(wrap_message_text(GetParam().text), GetParam().expected);
}

// Worked cases: 31 letters plus a pair would need 33 columns, so the pair starts the next line
// after a space. 30 letters, &amp; and &quot; make 32, so the break comes before &#39;. The
// unknown &foo counts & f o o as columns 29 to 32, so the break lands before ';'. After a
// single-column lead byte, 15 pairs make 31 columns, so the 16th pair is moved down.
INSTANTIATE_TEST_SUITE_P(
    Table, WrapMessageText,
    testing::Values(
        wrap_case{"empty", "", ""}, wrap_case{"exactly one line", times("a", 32), times("a", 32)},
        wrap_case{"40 letters", times("a", 40), times("a", 32) + "<p>" + times("a", 8)},
        wrap_case{"70 letters", times("a", 70),
                  times("a", 32) + "<p>" + times("a", 32) + "<p>" + times("a", 6)},
        wrap_case{"20 double-byte characters", times(double_byte, 20),
                  times(double_byte, 16) + "<p>" + times(double_byte, 4)},
        wrap_case{"a double-byte character never ends a line", times("a", 31) + double_byte,
                  times("a", 31) + " <p>" + double_byte},
        wrap_case{
            "link tags count no columns",
            "<a href='https://bank.example/'>" + times("a", 40) + "</a>",
            "<a href='https://bank.example/'>" + times("a", 32) + "<p>" + times("a", 8) + "</a>"},
        wrap_case{"a link at the line end breaks the line once",
                  times("a", 32) + "<a href='x'>b</a>", times("a", 32) + "<p><a href='x'>b</a>"},
        wrap_case{"an unclosed link start ends with the text", "ab<a href='x' " + times("c", 40),
                  "ab<a href='x' " + times("c", 40)},
        wrap_case{"a lone lead byte at the end", "abc\xD6", "abc\xD6"},
        // Bytes the text conversion reads alone keep the characters after them whole.
        wrap_case{"the euro sign is one column", "\x80" + times(double_byte, 20),
                  "\x80" + times(double_byte, 15) + " <p>" + times(double_byte, 5)},
        wrap_case{"0xFF is one column", "\xFF" + times(double_byte, 20),
                  "\xFF" + times(double_byte, 15) + " <p>" + times(double_byte, 5)},
        // 0xFE and 0xA8 lead no pair with these bytes in the code page's table.
        wrap_case{"0xFE the table pairs with nothing here is one column",
                  "\xFE" + times(double_byte, 20),
                  "\xFE" + times(double_byte, 15) + " <p>" + times(double_byte, 5)},
        wrap_case{"0xA8 0xBC are read as the conversion reads them",
                  "\xA8\xBC" + times(double_byte, 20),
                  "\xA8\xBC\xD6" + times("\xD0\xD6", 14) + " <p>" + times("\xD0\xD6", 5) + "\xD0"},
        wrap_case{"a lone 0x81 at the end", times(double_byte, 15) + "a\x81",
                  times(double_byte, 15) + "a\x81"},
        wrap_case{"an entity is one column", times("a", 31) + "&lt;b", times("a", 31) + "&lt;<p>b"},
        wrap_case{"an entity is never split", times("a", 30) + "&amp;&quot;&#39;x",
                  times("a", 30) + "&amp;&quot;<p>&#39;x"},
        wrap_case{"an unknown entity counts its letters", times("a", 28) + "&foo;x",
                  times("a", 28) + "&foo<p>;x"}));

// Each line of the box is converted on its own: a break inside a character the conversion reads
// would spoil it and shift every pair after it.
TEST(WrapMessageText, LinesEndBetweenTheCharactersTheConversionReads) {
    const std::string notice = "报价已变动，请重新下单。";
    const std::u16string wide_notice = u"报价已变动，请重新下单。";
    // The lone 0xFE after 'A' shifts every character of the notice by one byte from pair
    // alignment. It decodes as U+FFFD in the expected text, and three copies of the notice run
    // past one line.
    const std::string wrapped = wrap_message_text("A\xFE" + times(notice, 3));
    std::u16string shown;
    // Splits at each "<p>" and decodes the pieces separately. min turns npos into the text's end,
    // and `at` then passes the end by 3, ending the loop. A break inside a pair would decode as
    // replacement characters and fail the comparison.
    for (std::size_t at = 0; at <= wrapped.size();) {
        const std::size_t end = std::min(wrapped.find("<p>", at), wrapped.size());
        shown += gbk_to_wide(wrapped.substr(at, end - at));
        at = end + 3;
    }
    EXPECT_EQ(shown, u"A\uFFFD" + wide_notice + wide_notice + wide_notice);
}

}  // namespace
