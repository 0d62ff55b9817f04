/*
 * Tests the ires_parser resource reader. Each case opens a GBK-encoded strings.xml and sets a
 * prefix and section that choose the candidate elements. It then looks up item text by id, name or
 * attribute value, with "dflt" as the fallback on a miss. The helpers wrap each lookup in
 * read_text, so the length the reader reports is also checked against the text it wrote. The cases
 * cover values that carry expression syntax, qualified attribute names, long sections and failed
 * or missing opens.
 */
#include "tests/tagtree/tagtree_fixture.h"

namespace tagtree_test {
namespace {

class res_parser_case : public tagtree_case {
protected:
    void SetUp() override {
        tagtree_case::SetUp();
        ASSERT_TRUE(plugin_root()->query_interface(reader_.receive(), "ires_parser"));
        // The document holds an id containing an escaped quote, a non-ASCII text, a secret element
        // outside the section, and attributes with the xml and a declared namespace prefix.
        ASSERT_TRUE(reader_->open(
            write("strings.xml",
                  "<?xml version=\"1.0\" encoding=\"GBK\"?>\n"
                  "<strings><item id=\"12\">twelve</item><item id=\"x&quot;y\">quoted</item>"
                  "<item id=\"y\" lang=\"zh\">\xD4\xAA</item><secret>hidden</secret>"
                  "<item xml:lang=\"en\">english</item>"
                  "<item xmlns:r=\"urn:r\" r:key=\"k\">keyed</item></strings>")
                .c_str()));
        // Together these select only the item elements under strings, so secret can never be the
        // answer.
        ASSERT_TRUE(reader_->set_prefix("/strings", "/item"));
    }

    // Every lookup passes "dflt", so a miss is visible as that exact text.
    std::string by_id(int id) {
        return read_text([&](text_buffer* out) { reader_->get_text_by_id(out, id, "dflt"); });
    }

    std::string by_name(const char* name) {
        return read_text([&](text_buffer* out) { reader_->get_text_by_name(out, name, "dflt"); });
    }

    std::string by_attr(const char* attribute, const char* value) {
        return read_text(
            [&](text_buffer* out) { reader_->get_text_by_attr(out, attribute, value, "dflt"); });
    }

    object_holder<ires_parser> reader_;
};

TEST_F(res_parser_case, LooksUpById) {
    EXPECT_STREQ(reader_->interface_name(), "ires_parser");
    EXPECT_EQ(by_id(12), "twelve");
    EXPECT_EQ(by_id(13), "dflt");
    // Only the id 12 exists, so both 13 and -12 fall back to the default.
    EXPECT_EQ(by_id(-12), "dflt");
}

// Values are compared as texts, never read as part of the expression.
TEST_F(res_parser_case, LooksUpByAttributeValue) {
    struct lookup_case {
        const char* attribute;
        const char* value;
        const char* expected;
    };
    // Quotes, attempts to close the predicate and union in /strings/secret, a quoted always-true
    // test, null value or name, a name with a space and a name carrying expression syntax must all
    // miss. Qualified names match literally: "key" does not find r:key, and "lang" does not find
    // xml:lang.
    const lookup_case cases[] = {
        {"id", "12", "twelve"},
        {"id", "x\"y", "quoted"},
        {"lang", "zh", "\xD4\xAA"},
        {"id", "\"] | /strings/secret | /x[\"", "dflt"},
        {"id", "' or '1'='1", "dflt"},
        {"id", nullptr, "dflt"},
        {"bad name", "12", "dflt"},
        {"id]|/strings/secret|/x[@id", "12", "dflt"},
        {nullptr, "12", "dflt"},
        // Qualified names are matched as the document writes them.
        {"xml:lang", "en", "english"},
        {"r:key", "k", "keyed"},
        {"key", "k", "dflt"},
        {"lang", "en", "dflt"},
    };
    for (const lookup_case& c : cases) {
        // SCOPED_TRACE cannot take a null pointer, so a null value is shown as "(null)".
        SCOPED_TRACE(c.value == nullptr ? "(null)" : c.value);
        EXPECT_EQ(by_attr(c.attribute, c.value), c.expected);
    }
    // get_text_by_name is matched against the id attribute, as both "x\"y" here and "12" in the
    // long-section test show.
    EXPECT_EQ(by_name("x\"y"), "quoted");
    EXPECT_EQ(by_name("nothing"), "dflt");
}

TEST_F(res_parser_case, PrefixAndSectionChooseTheElements) {
    // An empty prefix with a relative section is also accepted. Null for both selects nothing, and
    // the section /secret has no id 12.
    ASSERT_TRUE(reader_->set_prefix("", "item"));  // relative to the document element
    EXPECT_EQ(by_id(12), "twelve");
    ASSERT_TRUE(reader_->set_prefix(nullptr, nullptr));
    EXPECT_EQ(by_id(12), "dflt");
    ASSERT_TRUE(reader_->set_prefix("/strings", "/secret"));
    EXPECT_EQ(by_id(12), "dflt");
}

// A long expression is evaluated whole, never cut into a different one.
TEST_F(res_parser_case, LongExpressionsAreNotCut) {
    // "/item" is 5 characters and each "[true()]" adds 8, so 37 predicates give 301 characters.
    // Every predicate is true, so the whole expression still selects the items, while a cut one
    // would not.
    std::string section = "/item";
    while (section.size() < 300) {
        section += "[true()]";
    }
    ASSERT_TRUE(reader_->set_prefix("/strings", section.c_str()));
    EXPECT_EQ(by_id(12), "twelve");
    EXPECT_EQ(by_name("12"), "twelve");
}

TEST_F(res_parser_case, OpenFailureKeepsTheTexts) {
    EXPECT_FALSE(reader_->open(path("missing.xml").c_str()));
    EXPECT_FALSE(reader_->open(write("broken.xml", "<strings>").c_str()));
    // Both failed opens keep the document loaded in SetUp.
    EXPECT_EQ(by_id(12), "twelve");
}

TEST_F(res_parser_case, NothingOpenGivesDefaults) {
    object_holder<ires_parser> fresh;
    ASSERT_TRUE(plugin_root()->query_interface(fresh.receive(), "ires_parser"));
    ASSERT_TRUE(fresh->set_prefix("/strings", "/item"));
    // A fresh reader with a prefix set but no document open still answers with the default.
    EXPECT_EQ(read_text([&](text_buffer* out) { fresh->get_text_by_id(out, 12, "dflt"); }), "dflt");
}

}  // namespace
}  // namespace tagtree_test
