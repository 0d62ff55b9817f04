/*
 * Checks that ui::gbk_to_qstring and ui::qstring_to_gbk turn each listed GBK byte string into the
 * given UTF-16 text and back, unchanged, and how each direction marks input it cannot convert.
 */
#include "platform/ui/core/gbk_text.h"

#include <gtest/gtest.h>

namespace {

struct text_case {
    const char* gbk;
    const char16_t* utf16;
};

TEST(GbkText, ConvertsBothWays) {
    const text_case cases[] = {
        {"", u""},
        {"abc 123", u"abc 123"},
        {"\xD6\xD0\xCE\xC4", u"中文"},
        {"\xB5\xC7\xC2\xBC", u"登录"},
        {"A\xCB\xCE\xCC\xE5Z", u"A宋体Z"},
    };
    for (const text_case& c : cases) {
        const QString wide = QString::fromUtf16(c.utf16);
        EXPECT_EQ(ui::gbk_to_qstring(c.gbk), wide) << c.gbk;
        EXPECT_EQ(ui::qstring_to_gbk(wide), c.gbk);
    }
}

TEST(GbkText, BadBytesAndUnmappableCharactersAreMarked) {
    // A lead byte with nothing after it, and one followed by a byte no GBK pair has.
    EXPECT_EQ(ui::gbk_to_qstring("a\xD6"), QString::fromUtf16(u"a\uFFFD"));
    EXPECT_EQ(ui::gbk_to_qstring("\xFF"
                                 "b"),
              QString::fromUtf16(u"\uFFFDb"));
    // U+0E01 has no GBK form, so the encoder writes one '?' in its place and keeps the characters
    // around it.
    EXPECT_EQ(ui::qstring_to_gbk(QString::fromUtf16(u"x\u0E01y")), "x?y");
}

}  // namespace
