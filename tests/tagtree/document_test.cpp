/*
 * Tests the document life cycle: open, create and load_xml each replace the document and put the
 * cursor on its root, close drops it, and save writes it to the named file or to the one
 * remembered from the last open or named save. Many cases check that a failing call leaves the
 * previous document, cursor path and files as they were, comparing xml_of before and after. Files
 * go into the fixture's folder through write, path and contents, and folder_entries shows that
 * nothing else is left there.
 */
#include "tests/tagtree/tagtree_fixture.h"

#include <sys/stat.h>

#include <algorithm>

namespace tagtree_test {
namespace {

TEST_F(tagtree_case, FreshParserHasNothing) {
    EXPECT_FALSE(parser()->is_open());
    EXPECT_STREQ(parser()->get_path(), "");
    EXPECT_EQ(xml_of(parser()), "");
    // No document means no root to move to and nothing to save, even to a named file.
    EXPECT_FALSE(parser()->to_root());
    EXPECT_FALSE(parser()->save(path("x.xml").c_str()));
    EXPECT_FALSE(parser()->current_element()->is_valid());
}

TEST_F(tagtree_case, OpenPutsTheCursorOnTheRoot) {
    open_modules();
    EXPECT_TRUE(parser()->is_open());
    EXPECT_STREQ(parser()->get_path(), "/modules");
    EXPECT_EQ(name_of(parser()->current_element()), "modules");
}

TEST_F(tagtree_case, FailedOpenLeavesTheDocumentAsItWas) {
    open_modules();
    const std::string before = xml_of(parser());
    // <component> is never closed, so parsing fails.
    const std::string broken = "<modules><component></modules>";
    const std::string broken_path = write("broken.xml", broken);
    // A directory with an .xml name, which open must refuse like an unreadable file.
    ASSERT_EQ(mkdir(path("folder.xml").c_str(), 0700), 0);

    // Missing file, malformed XML, directory, empty file and empty name.
    const std::string candidates[] = {path("missing.xml"), broken_path, path("folder.xml"),
                                      write("empty.xml", ""), ""};
    for (const std::string& candidate : candidates) {
        SCOPED_TRACE(candidate);
        EXPECT_FALSE(parser()->open(candidate.c_str()));
        // After each failure the old document stays open with its cursor and content.
        EXPECT_TRUE(parser()->is_open());
        EXPECT_STREQ(parser()->get_path(), "/modules");
        EXPECT_EQ(xml_of(parser()), before);
    }
    EXPECT_FALSE(parser()->open(nullptr));

    // A save now goes to the file that was opened, never over the broken one.
    ASSERT_TRUE(parser()->current_element()->set_attribute("checked", "1"));
    // save(nullptr) goes to modules.xml, the last file opened successfully.
    ASSERT_TRUE(parser()->save(nullptr));
    EXPECT_EQ(contents("broken.xml"), broken);
    EXPECT_NE(contents("modules.xml").find("checked=\"1\""), std::string::npos);
}

// File names go to the file system as they are, not read as GBK texts.
TEST_F(tagtree_case, FileNamesPassThrough) {
    // A two-character UTF-8 name plus .xml; the file must be found under exactly these bytes.
    const std::string name = reinterpret_cast<const char*>(u8"\u6a21\u5757.xml");
    ASSERT_TRUE(parser()->open(write(name, modules_xml).c_str()));
    ASSERT_TRUE(parser()->current_element()->set_attribute("v", "1"));
    ASSERT_TRUE(parser()->save(nullptr));
    EXPECT_NE(contents(name).find("v=\"1\""), std::string::npos);
    // Only this entry: the save left no copy under a converted name and no other file.
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{name}));
}

TEST_F(tagtree_case, CreateWritesTheDeclaration) {
    struct create_case {
        const char* root;
        const char* encoding;
        bool created;
        const char* xml;
    };
    // The declaration is written even when the root name is refused (empty, null, or invalid
    // because of the space); an empty encoding leaves the encoding attribute out.
    const create_case cases[] = {
        {"root", "GBK", true, "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<root/>\n"},
        {"root", "UTF-8", true, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root/>\n"},
        {"root", "", true, "<?xml version=\"1.0\"?>\n<root/>\n"},
        {"", "GBK", false, "<?xml version=\"1.0\" encoding=\"GBK\"?>\n"},
        {nullptr, "GBK", false, "<?xml version=\"1.0\" encoding=\"GBK\"?>\n"},
        {"no root", "GBK", false, "<?xml version=\"1.0\" encoding=\"GBK\"?>\n"},
    };
    for (const create_case& c : cases) {
        SCOPED_TRACE(c.root == nullptr ? "(null)" : c.root);
        // A new parser per case, so no earlier document affects the result.
        object_holder<itagtree> fresh;
        new_parser(fresh);
        EXPECT_EQ(fresh->create(c.root, c.encoding), c.created);
        EXPECT_EQ(xml_of(fresh.get()), c.xml);
        // A refused root name leaves nothing open and no path.
        EXPECT_EQ(fresh->is_open(), c.created);
        EXPECT_STREQ(fresh->get_path(), c.created ? "/root" : "");
    }
}

TEST_F(tagtree_case, CreateRefusesAnUnknownEncoding) {
    open_modules();
    const std::string before = xml_of(parser());
    EXPECT_FALSE(parser()->create("root", "no-such-encoding"));
    // Unlike the empty root name in SaveRefusesADocumentWithoutRootElement, an unknown encoding
    // fails before the current document is replaced.
    EXPECT_EQ(xml_of(parser()), before);
}

TEST_F(tagtree_case, LoadXml) {
    EXPECT_TRUE(parser()->load_xml("<a><b>x</b></a>"));
    EXPECT_STREQ(parser()->get_path(), "/a");
    // Written back with a declaration without encoding and children indented by two spaces.
    EXPECT_EQ(xml_of(parser()), "<?xml version=\"1.0\"?>\n<a>\n  <b>x</b>\n</a>\n");
    // The text arrives as GBK whatever its declaration says.
    EXPECT_TRUE(
        parser()->load_xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?><c v=\"\xD4\xAA\"/>"));
    // The bytes come back unchanged, not converted from UTF-8.
    EXPECT_EQ(attribute_of(parser()->current_element(), "v"), "\xD4\xAA");
    // Empty text, an unclosed element, mismatched tags, bare text and two root elements are all
    // refused, keeping the <c> document loaded just before.
    for (const char* bad : {"", "<a>", "<a></b>", "text", "<a/><b/>"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parser()->load_xml(bad));
        EXPECT_STREQ(parser()->get_path(), "/c");
    }
    EXPECT_FALSE(parser()->load_xml(nullptr));
}

TEST_F(tagtree_case, CloseDropsEverything) {
    open_modules();
    ASSERT_EQ(parser()->select("component/elem"), 3);
    // Closing also drops the selection, so next fails, and save fails even with a file name.
    parser()->close();
    EXPECT_FALSE(parser()->is_open());
    EXPECT_FALSE(parser()->next());
    EXPECT_STREQ(parser()->get_path(), "");
    EXPECT_EQ(xml_of(parser()), "");
    EXPECT_FALSE(parser()->save(nullptr));
    EXPECT_FALSE(parser()->save(path("closed.xml").c_str()));
}

TEST_F(tagtree_case, SaveRoundTrip) {
    open_modules();
    ixml_element* root = parser()->current_element();
    // create false changes only existing nodes; the reread checks the first match, mktstore.dll.
    // add_path appends a fourth component/elem, hence 4 on reread.
    ASSERT_TRUE(root->set_attribute_at("component/elem", "enable", "0", false));
    ASSERT_TRUE(root->add_path("component/elem", nullptr));

    // An empty path writes back to the opened file; a named one becomes the file to use.
    ASSERT_TRUE(parser()->save(""));
    ASSERT_TRUE(parser()->save(path("copy.xml").c_str()));
    ASSERT_TRUE(root->set_attribute("copy", "yes"));
    // copy.xml is now the remembered file, so this save carries copy="yes" there and leaves
    // modules.xml without it.
    ASSERT_TRUE(parser()->save(nullptr));

    for (const char* name : {"modules.xml", "copy.xml"}) {
        SCOPED_TRACE(name);
        object_holder<itagtree> reread;
        new_parser(reread);
        ASSERT_TRUE(reread->open(path(name).c_str()));
        // Both files hold the appended fourth elem and the enable="0" change.
        ASSERT_EQ(reread->select("component/elem"), 4);
        ASSERT_TRUE(reread->next());
        EXPECT_EQ(attribute_of(reread->current_element(), "enable"), "0");
        EXPECT_EQ(attribute_of(reread->current_element(), "name"), "mktstore.dll");
    }
    EXPECT_EQ(contents("modules.xml").find("copy="), std::string::npos);
    EXPECT_NE(contents("copy.xml").find("copy=\"yes\""), std::string::npos);
    // Nothing but the saved files is left behind.
    std::vector<std::string> entries = folder_entries();
    std::sort(entries.begin(), entries.end());
    // Sorted so the comparison does not depend on directory order.
    EXPECT_EQ(entries, (std::vector<std::string>{"copy.xml", "modules.xml"}));
}

TEST_F(tagtree_case, SaveFailures) {
    EXPECT_FALSE(parser()->save(path("never.xml").c_str()));  // no document
    ASSERT_TRUE(parser()->create("root", "GBK"));
    EXPECT_FALSE(parser()->save(nullptr));  // no file named yet
    EXPECT_FALSE(parser()->save(path("missing/out.xml").c_str()));
    // A successful named save makes out.xml the target of the next save(nullptr).
    EXPECT_TRUE(parser()->save(path("out.xml").c_str()));
    EXPECT_TRUE(parser()->save(nullptr));
}

// A document that has lost its root element would be written as a file that no parser,
// this one included, can read again: it is refused and the file keeps its content.
TEST_F(tagtree_case, SaveRefusesADocumentWithoutRootElement) {
    open_modules();
    // remove(true) on the document element leaves the document with no root.
    ASSERT_TRUE(parser()->current_element()->remove(true));
    EXPECT_FALSE(parser()->save(nullptr));
    EXPECT_FALSE(parser()->save(path("other.xml").c_str()));
    EXPECT_EQ(contents("modules.xml"), modules_xml);
    EXPECT_EQ(folder_entries(), (std::vector<std::string>{"modules.xml"}));

    // A new document left without a root by an empty name, the cursor still on the old one.
    open_modules();
    EXPECT_FALSE(parser()->create("", "GBK"));
    ASSERT_TRUE(parser()->is_open());
    // The refusal shows the rootless new document replaced the old one, although is_open still
    // reports the cursor.
    EXPECT_FALSE(parser()->save(path("modules.xml").c_str()));
    EXPECT_EQ(contents("modules.xml"), modules_xml);
}

TEST_F(tagtree_case, SaveKeepsTheFileMode) {
    open_modules();
    // A mode set just before the save; only the permission bits are compared afterwards.
    ASSERT_EQ(chmod(path("modules.xml").c_str(), 0640), 0);
    ASSERT_TRUE(parser()->save(nullptr));
    struct stat info {};
    ASSERT_EQ(stat(path("modules.xml").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// A GBK file keeps its encoding and its texts through open, change, save and reopen.
TEST_F(tagtree_case, GbkTextsRoundTrip) {
    const std::string file =
        "<?xml version=\"1.0\" encoding=\"GBK\"?>\n"
        "<modules><elem name=\"\xD4\xAA\">\xBF\xCB</elem></modules>\n";
    ASSERT_TRUE(parser()->open(write("gbk.xml", file).c_str()));
    ASSERT_TRUE(parser()->go_to("/modules/elem", false, 0));
    ixml_element* elem = parser()->current_element();
    EXPECT_EQ(attribute_of(elem, "name"), "\xD4\xAA");
    // With default "?", a match proves the element's text bytes were read as stored in the file.
    EXPECT_EQ(read_text([&](text_buffer* out) { elem->get_text(out, "?"); }), "\xBF\xCB");

    ASSERT_TRUE(elem->set_attribute("label", "\xC2\xF2\xC8\xEB"));  // 买入
    ASSERT_TRUE(parser()->save(nullptr));
    const std::string saved = contents("gbk.xml");
    EXPECT_NE(saved.find("encoding=\"GBK\""), std::string::npos);
    EXPECT_NE(saved.find("label=\"\xC2\xF2\xC8\xEB\""), std::string::npos);

    object_holder<itagtree> reread;
    new_parser(reread);
    // A fresh parser reads the saved file, so the bytes are checked on disk and not just in
    // memory.
    ASSERT_TRUE(reread->open(path("gbk.xml").c_str()));
    ASSERT_TRUE(reread->go_to("/modules/elem", false, 0));
    EXPECT_EQ(attribute_of(reread->current_element(), "name"), "\xD4\xAA");
    EXPECT_EQ(attribute_of(reread->current_element(), "label"), "\xC2\xF2\xC8\xEB");
}

TEST_F(tagtree_case, GetTextAtTheCursor) {
    // The paths below resolve from the cursor on <r>.
    ASSERT_TRUE(parser()->load_xml("<r><empty/><full>a<b>b</b></full><n v=\"7\"/></r>"));
    struct text_case {
        const char* xpath;
        const char* default_text;
        const char* expected;
    };
    // An element's text joins all its descendant text ("a" and "b" make "ab"); an attribute path
    // gives the value; a non-node result, an invalid expression or a null path gives the default,
    // and a null default gives "".
    const text_case cases[] = {
        {"empty", "dflt", ""},    {"full", "dflt", "ab"},       {"missing", "dflt", "dflt"},
        {"n/@v", "dflt", "7"},    {"count(*)", "dflt", "dflt"}, {"][", "dflt", "dflt"},
        {"missing", nullptr, ""}, {nullptr, "dflt", "dflt"},    {"/r/full/b", "dflt", "b"},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.xpath == nullptr ? "(null)" : c.xpath);
        EXPECT_EQ(
            read_text([&](text_buffer* out) { parser()->get_text(out, c.xpath, c.default_text); }),
            c.expected);
    }
    // Without a document get_text still answers with the default.
    parser()->close();
    EXPECT_EQ(read_text([&](text_buffer* out) { parser()->get_text(out, "full", "dflt"); }),
              "dflt");
}

TEST_F(tagtree_case, TextBufferCapacity) {
    ASSERT_TRUE(parser()->load_xml("<r a=\"abcd\" g=\"x\xD4\xAA\"/>"));
    ixml_element* root = parser()->current_element();
    struct capacity_case {
        const char* attribute;
        unsigned capacity;
        const char* expected;
    };
    // capacity counts a terminating byte, so 5 holds "abcd" and 4 only "abc". g is x followed by
    // one two-byte character: 4 holds all three bytes, while 3 or 2 would split the character and
    // give just "x".
    const capacity_case cases[] = {
        {"a", 1, ""},  {"a", 5, "abcd"},      {"a", 4, "abc"},
        {"a", 2, "a"}, {"g", 4, "x\xD4\xAA"}, {"g", 3, "x"},  // half a character is not handed out
        {"g", 2, "x"},
    };
    for (const capacity_case& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + " " + std::to_string(c.capacity));
        EXPECT_EQ(read_text([&](text_buffer* out) { root->get_attribute(out, c.attribute, ""); },
                            c.capacity),
                  c.expected);
    }
    // Buffers without storage are left alone.
    text_buffer none{nullptr, 7, 16};
    root->get_attribute(&none, "a", "");
    EXPECT_EQ(none.length, 7u);
    char one[4] = "xyz";
    // Zero capacity with real storage also leaves length at 7, and a null buffer pointer is
    // accepted as well.
    text_buffer empty{one, 7, 0};
    root->get_attribute(&empty, "a", "");
    EXPECT_EQ(empty.length, 7u);
    root->get_attribute(nullptr, "a", "");
}

}  // namespace
}  // namespace tagtree_test
