/*
 * Tests the parser's cursor: select evaluates an XPath from the cursor and stores the matches,
 * next and move_to put the cursor on them, go_to moves it by path and can build the path, and
 * to_root returns it to the document element. Most tests start with open_modules, whose document
 * holds three component/elem entries named mktstore.dll, data.dll and extra.dll. The cases also
 * pin down what happens without a cursor: before anything is open, and after a walk has run past
 * its last match.
 */
#include "tests/tagtree/tagtree_fixture.h"

namespace tagtree_test {
namespace {

TEST_F(tagtree_case, SelectCounts) {
    // Without a cursor select reports 0 matches, not the -1 of an invalid expression.
    EXPECT_EQ(parser()->select("//elem"), 0);  // no cursor yet
    open_modules();
    struct select_case {
        const char* xpath;
        int count;
    };
    // -1 marks an expression that does not compile or, like count(), gives no nodes, while 0 is a
    // valid expression without a match; "/" selects the document node itself, hence 1.
    const select_case cases[] = {
        {"//modules/component/elem", 3},
        {"component/elem", 3},
        {"component/elem[@enable]", 2},
        {"//elem/@name", 3},
        {"component/nothing", 0},
        {"/", 1},
        {"//[", -1},
        {"count(//elem)", -1},
        {"", -1},
        {"undeclared:elem", -1},
        {"namespace::*", 0},
    };
    for (const select_case& c : cases) {
        SCOPED_TRACE(c.xpath);
        // Reset every time, since expressions such as component/elem are evaluated from the
        // cursor.
        ASSERT_TRUE(parser()->to_root());
        EXPECT_EQ(parser()->select(c.xpath), c.count);
        EXPECT_STREQ(parser()->get_path(), "/modules");  // selecting never changes the path
    }
    EXPECT_EQ(parser()->select(nullptr), -1);
}

TEST_F(tagtree_case, NextWalksTheSelectionOnce) {
    EXPECT_FALSE(parser()->next());  // nothing selected
    open_modules();
    ASSERT_EQ(parser()->select("component/elem"), 3);
    for (const char* name : {"mktstore.dll", "data.dll", "extra.dll"}) {
        ASSERT_TRUE(parser()->next());
        EXPECT_EQ(attribute_of(parser()->current_element(), "name"), name);
        EXPECT_STREQ(parser()->get_path(), "/modules");
    }
    // Running past the third match drops the cursor: is_open reports false, the current element is
    // invalid and the path is empty until move_to places it again.
    EXPECT_FALSE(parser()->next());
    EXPECT_FALSE(parser()->is_open());
    EXPECT_FALSE(parser()->current_element()->is_valid());
    EXPECT_STREQ(parser()->get_path(), "");
    EXPECT_FALSE(parser()->next());
    EXPECT_FALSE(parser()->to_root());  // the cursor is gone until moved again
    // With no cursor select counts nothing, as before open.
    EXPECT_EQ(parser()->select("component/elem"), 0);

    // An index brings the cursor back; the walk itself stays at its end.
    ASSERT_TRUE(parser()->move_to(0));
    EXPECT_FALSE(parser()->next());
}

TEST_F(tagtree_case, NewSelectionStartsOver) {
    open_modules();
    ASSERT_EQ(parser()->select("component/elem"), 3);
    ASSERT_TRUE(parser()->next());
    ASSERT_TRUE(parser()->next());
    ASSERT_TRUE(parser()->to_root());
    // The cursor sat on data.dll; the new select must restart at the first match.
    ASSERT_EQ(parser()->select("component/elem"), 3);
    ASSERT_TRUE(parser()->next());
    EXPECT_EQ(attribute_of(parser()->current_element(), "name"), "mktstore.dll");
    // A failing expression keeps the selection it had.
    EXPECT_EQ(parser()->select("]["), -1);
    // data.dll, the second match, shows the walk resumed where it stood.
    ASSERT_TRUE(parser()->next());
    EXPECT_EQ(attribute_of(parser()->current_element(), "name"), "data.dll");
}

TEST_F(tagtree_case, MoveToIndex) {
    // Nothing selected yet, so even index 0 fails.
    EXPECT_FALSE(parser()->move_to(0));
    open_modules();
    ASSERT_EQ(parser()->select("component/elem"), 3);
    struct move_case {
        int index;
        bool moved;
        const char* name;
    };
    // Indices are 0-based and visited out of order; 3 and -1 are out of range for three matches. A
    // failed move leaves no cursor (is_open false), and the next valid index restores it.
    const move_case cases[] = {
        {2, true, "extra.dll"}, {0, true, "mktstore.dll"}, {3, false, nullptr},
        {1, true, "data.dll"},  {-1, false, nullptr},
    };
    for (const move_case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(parser()->move_to(c.index), c.moved);
        EXPECT_EQ(parser()->is_open(), c.moved);
        if (c.moved) {
            EXPECT_EQ(attribute_of(parser()->current_element(), "name"), c.name);
        }
    }
}

TEST_F(tagtree_case, GoToFindsAndCreates) {
    const char* const document =
        "<modules><component><elem id=\"1\"/><elem id=\"2\"/><other/></component>"
        "<single/></modules>";
    struct go_case {
        const char* xpath;
        bool create;
        int sibling;
        bool moved;
        const char* name;  // of the cursor afterwards
    };
    // sibling counts the element siblings after the first match whatever their name, so for
    // /modules/component/elem 1 is the second elem, 2 is <other> and 3 is past the end. create
    // builds missing steps only for absolute paths under the existing document element and only
    // with sibling 0; "/" lands on the document node.
    const go_case cases[] = {
        {"/modules/component", false, 0, true, "component"},
        {"component/elem", false, 0, true, "elem"},  // relative to the document element
        {"/modules/component/elem", false, 1, true, "elem"},
        {"/modules/component/elem", false, 2, true, "other"},
        {"/modules/component/elem", false, 3, false, nullptr},
        {"/modules/single", false, 1, false, nullptr},
        {"/modules/single", false, -1, false, nullptr},
        {"/modules/new/item", false, 0, false, nullptr},
        {"/modules/new/item", true, 1, false, nullptr},
        {"new/item", true, 0, false, nullptr},  // only absolute paths are built
        {"/other/new", true, 0, false, nullptr},
        {"/modules/new/item", true, 0, true, "item"},
        {"//[", true, 0, false, nullptr},
        {"/", false, 0, true, "#document"},
    };
    for (const go_case& c : cases) {
        SCOPED_TRACE(std::string(c.xpath) + " " + std::to_string(c.create) + " " +
                     std::to_string(c.sibling));
        // Reloaded and put on /modules/single each time, so a failed go_to can be seen to leave
        // path, cursor and document as they were, and a path built in one case is gone in the
        // next.
        ASSERT_TRUE(parser()->load_xml(document));
        ASSERT_TRUE(parser()->go_to("/modules/single", false, 0));
        const std::string before = xml_of(parser());
        EXPECT_EQ(parser()->go_to(c.xpath, c.create, c.sibling), c.moved);
        // The reported path is the expression as given, even when sibling moved the cursor onto
        // <other>.
        EXPECT_STREQ(parser()->get_path(), c.moved ? c.xpath : "/modules/single");
        EXPECT_EQ(name_of(parser()->current_element()), c.moved ? c.name : "single");
        if (!c.moved) {
            EXPECT_EQ(xml_of(parser()), before);  // a failed step creates nothing
        }
    }
    EXPECT_TRUE(parser()->load_xml(document));
    ASSERT_TRUE(parser()->go_to("/modules/new/item", true, 0));
    // The first call built the path, so the second moves to it instead of adding another; select
    // finds one item.
    ASSERT_TRUE(parser()->go_to("/modules/new/item", true, 0));  // found the second time
    EXPECT_EQ(parser()->select("/modules/new/item"), 1);
}

TEST_F(tagtree_case, GoToNeedsACursor) {
    // No document, so create cannot help.
    EXPECT_FALSE(parser()->go_to("/modules", true, 0));
    open_modules();
    ASSERT_EQ(parser()->select("component/elem"), 3);
    while (parser()->next()) {
    }
    // Once the walk has dropped the cursor, go_to fails even for an absolute path.
    EXPECT_FALSE(parser()->go_to("/modules", false, 0));
}

TEST_F(tagtree_case, ToRootResetsThePath) {
    open_modules();
    // sibling 1 leaves the cursor on the second elem; to_root must still reset the path go_to set.
    ASSERT_TRUE(parser()->go_to("/modules/component/elem", false, 1));
    EXPECT_STREQ(parser()->get_path(), "/modules/component/elem");
    ASSERT_TRUE(parser()->to_root());
    EXPECT_STREQ(parser()->get_path(), "/modules");
    EXPECT_EQ(name_of(parser()->current_element()), "modules");
}

TEST_F(tagtree_case, SelectSingleHandsOutAView) {
    open_modules();
    ixml_element* view = nullptr;
    // Neither no match nor an invalid expression writes to view, and a null out-pointer is
    // refused.
    EXPECT_FALSE(parser()->select_single(&view, "component/nothing"));
    EXPECT_FALSE(parser()->select_single(&view, "]["));
    EXPECT_EQ(view, nullptr);
    EXPECT_FALSE(parser()->select_single(nullptr, "component"));
    // XPath positions are 1-based, so [2] is the second elem, data.dll.
    ASSERT_TRUE(parser()->select_single(&view, "component/elem[2]"));
    EXPECT_EQ(attribute_of(view, "name"), "data.dll");
    // The view belongs to the caller and stays apart from the cursor.
    EXPECT_NE(view, parser()->current_element());
    EXPECT_STREQ(parser()->get_path(), "/modules");
    // Gives back the reference select_single handed to the caller.
    view->release();
}

TEST_F(tagtree_case, CurrentElementFollowsTheCursor) {
    open_modules();
    // current_element returns one handle for the cursor, the same pointer on every call, and it
    // follows later moves.
    ixml_element* current = parser()->current_element();
    EXPECT_EQ(parser()->current_element(), current);
    current->release();  // ignored: the parser owns it
    current->release();
    EXPECT_EQ(name_of(current), "modules");
    // After the ignored releases the handle still works and now shows the element next moved to.
    ASSERT_EQ(parser()->select("component/elem"), 3);
    ASSERT_TRUE(parser()->next());
    EXPECT_EQ(name_of(current), "elem");
    EXPECT_STREQ(current->interface_name(), "ixml_element");
}

}  // namespace
}  // namespace tagtree_test
