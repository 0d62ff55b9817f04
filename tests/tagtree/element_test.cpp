/*
 * Tests ixml_element views of nodes in a small document loaded by element_case: reading and
 * setting attributes and text on the node itself or at a path below it, creating children by path,
 * indexing children, removing, and what a view without a node returns. Views come either from
 * select_single through view_of, held and released by object_holder, or from current_element,
 * which follows the cursor. Several cases check that a view keeps working after its node leaves
 * the tree or its parser is gone.
 */
#include "tests/tagtree/tagtree_fixture.h"

namespace tagtree_test {
namespace {

// A counted view of the node at `xpath` (relative to the document element), released with
// the holder.
void view_of(itagtree* parser, const char* xpath, object_holder<ixml_element>& holder) {
    // ASSERT_TRUE here returns only from view_of, so a failed lookup is reported while the calling
    // test goes on.
    ASSERT_TRUE(parser->select_single(reinterpret_cast<ixml_element**>(holder.receive()), xpath));
}

// The default "?" keeps a missing text apart from an empty one.
std::string text_of(ixml_element* element, const char* default_text = "?") {
    return read_text([&](text_buffer* out) { element->get_text(out, default_text); });
}

class element_case : public tagtree_case {
protected:
    void SetUp() override {
        tagtree_case::SetUp();
        // The root has three children: a (x="1", with b holding "bee" and an empty c), t with text
        // only, and list with two item elements.
        ASSERT_TRUE(parser()->load_xml(
            "<root><a x=\"1\"><b>bee</b><c/></a><t>text only</t><list><item id=\"1\"/>"
            "<item id=\"2\"/></list></root>"));
    }

    // The cursor's element, which is the root only while the cursor stays there; after select and
    // next it is another node until to_root.
    ixml_element* root() { return parser()->current_element(); }
};

TEST_F(element_case, AttributesAndDefaults) {
    object_holder<ixml_element> a;
    view_of(parser(), "a", a);
    struct attribute_case {
        const char* name;
        const char* default_text;
        const char* expected;
    };
    // A missing attribute gives the default, a null default gives "", and a null or empty name
    // also gives the default.
    const attribute_case cases[] = {
        {"x", "0", "1"},     {"enable", "0", "0"}, {"enable", nullptr, ""},
        {nullptr, "d", "d"}, {"", "d", "d"},
    };
    for (const attribute_case& c : cases) {
        SCOPED_TRACE(c.name == nullptr ? "(null)" : c.name);
        EXPECT_EQ(attribute_of(a.get(), c.name, c.default_text), c.expected);
    }
    EXPECT_TRUE(a->set_attribute("x", "2"));
    // A null value sets the attribute to the empty string.
    EXPECT_TRUE(a->set_attribute("y", nullptr));
    EXPECT_EQ(attribute_of(a.get(), "x"), "2");
    EXPECT_EQ(attribute_of(a.get(), "y"), "");
    // Empty, with a space, starting with a digit, prefixed, or with a quote: set_attribute takes
    // none of these names.
    for (const char* bad : {"", "a b", "1x", "p:q", "x\"y"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(a->set_attribute(bad, "v"));
    }
    EXPECT_FALSE(a->set_attribute(nullptr, "v"));
    EXPECT_FALSE(a->set_attribute("z", "bell\x07"));  // XML cannot carry it
    // Only x and y changed; the refused calls left nothing behind, and attributes keep their
    // order.
    EXPECT_EQ(xml_of(a.get()), "<a x=\"2\" y=\"\">\n  <b>bee</b>\n  <c/>\n</a>");
}

TEST_F(element_case, AttributeAtPath) {
    struct at_case {
        const char* path;
        const char* attribute;
        const char* expected;
    };
    // Paths resolve from the root element, surrounding slashes are ignored, the first of several
    // matches answers, and a path reaching no node (missing, empty, or full of quote and bar
    // characters) gives the default.
    const at_case cases[] = {
        {"a", "x", "1"},
        {"/a/", "x", "1"},
        {"list/item", "id", "1"},
        {"a/b", "x", "dflt"},
        {"missing", "x", "dflt"},
        {"", "x", "dflt"},
        {"a']|//*['", "x", "dflt"},
    };
    for (const at_case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(read_text([&](text_buffer* out) {
                      root()->get_attribute_at(out, c.path, c.attribute, "dflt");
                  }),
                  c.expected);
        // Lookups by path never move the cursor off the root.
        EXPECT_TRUE(root()->is_valid());
        EXPECT_EQ(name_of(root()), "root");
    }
}

TEST_F(element_case, TextAtPath) {
    struct text_case {
        const char* path;
        const char* expected;
    };
    // An element with children gives their text, so "a" yields "bee" from b; an existing empty
    // element gives "" rather than the default; b is no direct child of root.
    const text_case cases[] = {
        {"t", "text only"}, {"a/b", "bee"}, {"a", "bee"},    {"a/c", ""},
        {"b", "dflt"},      {"", "dflt"},   {"a/x", "dflt"}, {nullptr, "dflt"},
    };
    for (const text_case& c : cases) {
        SCOPED_TRACE(c.path == nullptr ? "(null)" : c.path);
        EXPECT_EQ(read_text([&](text_buffer* out) { root()->get_text_at(out, c.path, "dflt"); }),
                  c.expected);
    }
}

TEST_F(element_case, SetTextReplacesContent) {
    object_holder<ixml_element> a;
    view_of(parser(), "a", a);
    object_holder<ixml_element> b;
    view_of(parser(), "a/b", b);
    // Replacing the content drops a's children b and c; the written XML escapes < and & but not
    // the quote.
    ASSERT_TRUE(a->set_text("x < y & \"z\""));
    EXPECT_EQ(text_of(a.get()), "x < y & \"z\"");
    EXPECT_EQ(a->child_count(), 0);
    EXPECT_EQ(xml_of(a.get()), "<a x=\"1\">x &lt; y &amp; \"z\"</a>");
    // The removed child's view still reads it.
    EXPECT_EQ(text_of(b.get()), "bee");
    // Control characters are refused, as for attributes.
    EXPECT_FALSE(a->set_text("nul\x01"));
    ASSERT_TRUE(a->set_text(nullptr));
    EXPECT_EQ(text_of(a.get()), "");
}

TEST_F(element_case, SetAtPathCreatesOnlyWhenAsked) {
    struct set_case {
        const char* path;
        bool create;
        bool done;
    };
    // Without create only existing nodes are reached; a step written name@attr=value creates the
    // element with that attribute.
    const set_case cases[] = {
        {"a/b", false, true},    {"a/new", false, false},     {"a/new", true, true},
        {"a/n@k=v", true, true}, {"a/bad name", true, false},
    };
    for (const set_case& c : cases) {
        SCOPED_TRACE(c.path);
        // Both calls run for each case: for a/new the text call creates the element and the
        // attribute call finds it, but for a/n@k=v each call appends its own n.
        EXPECT_EQ(root()->set_text_at(c.path, "t", c.create), c.done);
        EXPECT_EQ(root()->set_attribute_at(c.path, "k2", "v2", c.create), c.done);
    }
    EXPECT_EQ(read_text([&](text_buffer* out) { root()->get_text_at(out, "a/new", "-"); }), "t");
    // A step with an attribute clause appends every time.
    EXPECT_EQ(parser()->select("a/n"), 2);
    ASSERT_TRUE(parser()->next());
    // The first n came from set_text_at and has k but not k2, which went to the second n.
    EXPECT_EQ(attribute_of(parser()->current_element(), "k"), "v");
    EXPECT_EQ(attribute_of(parser()->current_element(), "k2", "-"), "-");
}

TEST_F(element_case, AddPathAppends) {
    // add_path appends the whole path from its first step, so a second a with b inside is made
    // under root.
    EXPECT_TRUE(root()->add_path("a/b", "second"));
    EXPECT_EQ(parser()->select("a"), 2);
    EXPECT_EQ(parser()->select("a[2]/b"), 1);
    ASSERT_TRUE(parser()->next());
    EXPECT_EQ(text_of(parser()->current_element()), "second");

    // next moved the cursor and root() follows it, so the cursor goes back first.
    ASSERT_TRUE(parser()->to_root());
    // Surrounding slashes are dropped; an empty path, "//", an invalid name or control characters
    // in the text fail.
    EXPECT_TRUE(root()->add_path("/z/", nullptr));
    EXPECT_EQ(parser()->select("z"), 1);
    ASSERT_TRUE(parser()->to_root());
    EXPECT_FALSE(root()->add_path("", "x"));
    EXPECT_FALSE(root()->add_path("//", "x"));
    EXPECT_FALSE(root()->add_path("bad name", "x"));
    EXPECT_FALSE(root()->add_path("q", "ctl\x02"));
}

TEST_F(element_case, ChildPathGivesTheLastNewElement) {
    ixml_element* added = nullptr;
    // added receives the deepest new element, q, with a reference the caller must release.
    ASSERT_TRUE(root()->child_path(&added, "p/q"));
    ASSERT_TRUE(added->set_attribute("k", "v"));
    EXPECT_EQ(name_of(added), "q");
    added->release();
    EXPECT_EQ(parser()->select("p/q[@k='v']"), 1);
    ixml_element* none = nullptr;
    // An empty path or a null out-pointer fails and leaves none null.
    EXPECT_FALSE(root()->child_path(&none, ""));
    EXPECT_FALSE(root()->child_path(nullptr, "p"));
    EXPECT_EQ(none, nullptr);
}

TEST_F(element_case, GetChild) {
    struct child_case {
        const char* path;
        bool create;
        bool found;
        int children_after;  // of the root
    };
    // children_after counts root's element children, starting at 3; x'y is not a valid name, so
    // nothing is added.
    const child_case cases[] =
        {
            {"a/b", true, true, 3},  // all steps exist: nothing is created
            {"a/missing", false, false, 3}, {"new/deep", false, false, 3},
            {"new/deep", true, true, 4},    {"item@id=7", true, true, 5},
            {"item@id=7", true, true, 6},  // a clause never matches, so it appends again
            {"x'y", true, false, 6},
        };
    for (const child_case& c : cases) {
        SCOPED_TRACE(c.path);
        object_holder<ixml_element> child;
        EXPECT_EQ(
            root()->get_child(reinterpret_cast<ixml_element**>(child.receive()), c.path, c.create),
            c.found);
        EXPECT_EQ(static_cast<bool>(child), c.found);
        EXPECT_EQ(root()->child_count(), c.children_after);
    }
    // Only the two root-level items made above match; list's items carry ids 1 and 2.
    EXPECT_EQ(parser()->select("item[@id='7']"), 2);
}

TEST_F(element_case, ChildrenByIndex) {
    object_holder<ixml_element> t;
    view_of(parser(), "t", t);
    // Text is not counted as a child, so index 0 already fails.
    EXPECT_EQ(t->child_count(), 0);  // text only
    ixml_element* child = nullptr;
    EXPECT_FALSE(t->child_at(&child, 0));

    ASSERT_EQ(root()->child_count(), 3);
    struct index_case {
        int index;
        const char* name;  // null: no child
    };
    // 0-based: 0 is a, 2 is list, and 3 and -1 are out of range.
    const index_case cases[] = {{0, "a"}, {2, "list"}, {3, nullptr}, {-1, nullptr}};
    for (const index_case& c : cases) {
        SCOPED_TRACE(c.index);
        object_holder<ixml_element> view;
        EXPECT_EQ(root()->child_at(reinterpret_cast<ixml_element**>(view.receive()), c.index),
                  c.name != nullptr);
        if (c.name != nullptr) {
            EXPECT_EQ(name_of(view.get()), c.name);
        }
    }
}

TEST_F(element_case, RemoveSelfKeepsOtherViewsUsable) {
    object_holder<ixml_element> first;
    object_holder<ixml_element> second;
    view_of(parser(), "a", first);
    view_of(parser(), "a", second);
    object_holder<ixml_element> inner;
    view_of(parser(), "a/b", inner);

    // Both views share the node, so removing it through first takes it out of the tree for second
    // as well.
    EXPECT_TRUE(first->remove(true));
    EXPECT_EQ(parser()->select("a"), 0);
    EXPECT_TRUE(second->is_valid());
    EXPECT_EQ(attribute_of(second.get(), "x"), "1");
    // b went out with a, and its view still reads it.
    EXPECT_EQ(text_of(inner.get()), "bee");
    EXPECT_TRUE(second->set_attribute("x", "3"));  // changes the removed node only
    EXPECT_EQ(xml_of(parser()).find("<a"), std::string::npos);
    EXPECT_FALSE(second->remove(true));  // already out of the tree
}

TEST_F(element_case, RemoveChildrenKeepsText) {
    object_holder<ixml_element> t;
    view_of(parser(), "t", t);
    ASSERT_TRUE(t->add_path("sub", "x"));
    EXPECT_EQ(t->child_count(), 1);
    // remove(false) drops the element children only and keeps the element and its text.
    EXPECT_TRUE(t->remove(false));
    EXPECT_EQ(t->child_count(), 0);
    EXPECT_EQ(text_of(t.get()), "text only");
    EXPECT_TRUE(t->remove(false));  // nothing left to remove
}

TEST_F(element_case, NoNodeMeansFailureOrDefault) {
    // Walking past the only match leaves current_element as a view without a node.
    ASSERT_EQ(parser()->select("a"), 1);
    ASSERT_TRUE(parser()->next());
    ASSERT_FALSE(parser()->next());
    ixml_element* none = parser()->current_element();
    ixml_element* out = nullptr;
    EXPECT_FALSE(none->is_valid());
    EXPECT_EQ(name_of(none), "");
    EXPECT_FALSE(none->remove(true));
    EXPECT_FALSE(none->remove(false));
    EXPECT_FALSE(none->child_path(&out, "a"));
    EXPECT_FALSE(none->add_path("a", "t"));
    EXPECT_EQ(text_of(none, "dflt"), "dflt");
    EXPECT_EQ(attribute_of(none, "x", "dflt"), "dflt");
    EXPECT_FALSE(none->set_text("t"));
    EXPECT_FALSE(none->set_text_at("a", "t", true));
    EXPECT_FALSE(none->set_attribute("x", "1"));
    EXPECT_FALSE(none->set_attribute_at("a", "x", "1", true));
    // -1 tells no node apart from a node without children (0).
    EXPECT_EQ(none->child_count(), -1);
    EXPECT_FALSE(none->get_child(&out, "", true));
    EXPECT_FALSE(none->child_at(&out, 0));
    EXPECT_EQ(xml_of(none), "");
    // No failing call wrote to out.
    EXPECT_EQ(out, nullptr);
}

// A view keeps its node and document after the parser that handed it out is gone.
TEST_F(element_case, ViewOutlivesItsParser) {
    object_holder<itagtree> other;
    new_parser(other);
    ASSERT_TRUE(other->load_xml("<m><elem enable=\"1\" name=\"x.dll\"/></m>"));
    ixml_element* view = nullptr;
    ASSERT_TRUE(other->select_single(&view, "elem"));
    // close drops the parser's document, yet the view still reads it.
    other->close();
    EXPECT_EQ(attribute_of(view, "name"), "x.dll");
    // Releases the parser object itself.
    other.reset();
    EXPECT_TRUE(view->is_valid());
    EXPECT_EQ(attribute_of(view, "enable", "0"), "1");
    EXPECT_TRUE(view->set_attribute("enable", "0"));
    ixml_element* child = nullptr;
    ASSERT_TRUE(view->child_path(&child, "c"));
    // child keeps its node after view is released.
    view->release();
    EXPECT_EQ(name_of(child), "c");
    child->release();
}

}  // namespace
}  // namespace tagtree_test
