/*
 * Drives the plug-in's root object and its query-by-name factory the way the client does. The root
 * reports its module names and answers the calls it does not handle with fixed results. Queries
 * match names exactly, and each query returns a new object. An itagtree parser walks modules.xml
 * the way the loader does. The first three tests call plugin_root directly; the last uses the
 * tagtree_case fixture for its scratch file and parser.
 */
#include "tests/tagtree/tagtree_fixture.h"

namespace tagtree_test {
namespace {

TEST(TagtreePlugin, RootObjectNamesTheModule) {
    idll* root = plugin_root();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->interface_name(), "idll.tagtree.dll");
    EXPECT_STREQ(root->file_name(), "tagtree.dll");
    EXPECT_TRUE(root->init(nullptr, nullptr));
    // The root handles none of these ids: both plain calls answer -1 and the event answers 0.
    EXPECT_EQ(root->on_call(1, 2, 3), -1);
    EXPECT_EQ(root->on_call2(1, 2), -1);
    EXPECT_EQ(root->on_event(1, 2, 3, 4, nullptr), 0);
    void* out = nullptr;
    EXPECT_FALSE(root->query_by_id(&out, 1));
}

TEST(TagtreePlugin, QueriesByExactName) {
    struct query {
        const char* name;
        const char* object_name;  // null: the query is refused
    };
    // Only the two exact interface names succeed. A change of case, a trailing space, another
    // interface's name, the empty string and the root's own name are all refused, so matching is
    // exact and case-sensitive.
    const query queries[] = {
        {"itagtree", "itagtree"},      {"ires_parser", "ires_parser"}, {"ITAGTREE", nullptr},
        {"itagtree ", nullptr},        {"ixml_element", nullptr},      {"", nullptr},
        {"idll.tagtree.dll", nullptr},
    };
    for (const query& q : queries) {
        SCOPED_TRACE(q.name);
        void* out = nullptr;
        const bool found = plugin_root()->query_interface(&out, q.name);
        EXPECT_EQ(found, q.object_name != nullptr);
        if (!found) {
            // A refused query must leave the out pointer null, so the client can test it.
            EXPECT_EQ(out, nullptr);
            continue;
        }
        // Each interface comes back converted from its own type, as the client reads it.
        vex::tt::interface_base* object =
            std::string(q.name) == "itagtree"
                ? static_cast<vex::tt::interface_base*>(static_cast<itagtree*>(out))
                : static_cast<ires_parser*>(out);
        EXPECT_STREQ(object->interface_name(), q.object_name);
        void* nothing = nullptr;
        // An object handed out does not give further interfaces, not even its own name.
        EXPECT_FALSE(object->query_interface(&nothing, "itagtree"));
        // The raw pointer is not held by an object_holder, so the test releases each found object
        // itself.
        object->release();
    }
    void* out = nullptr;
    // A null name is refused like an unknown one.
    EXPECT_FALSE(plugin_root()->query_interface(&out, nullptr));
}

TEST(TagtreePlugin, EveryQueryGivesAFreshObject) {
    object_holder<itagtree> first;
    object_holder<itagtree> second;
    ASSERT_TRUE(plugin_root()->query_interface(first.receive(), "itagtree"));
    ASSERT_TRUE(plugin_root()->query_interface(second.receive(), "itagtree"));
    // Distinct pointers alone could hide shared state, so the test loads into first and checks
    // that second stays closed.
    EXPECT_NE(first.get(), second.get());
    ASSERT_TRUE(first->load_xml("<a/>"));
    EXPECT_TRUE(first->is_open());
    EXPECT_FALSE(second->is_open());
}

// The loader's walk over modules.xml, as the client does it at start-up.
TEST_F(tagtree_case, LoaderReadsEnabledComponents) {
    ASSERT_TRUE(parser()->open(write("modules.xml", modules_xml).c_str()));
    // select returns the number of matched nodes, here the three elem entries; next() then steps
    // through them.
    ASSERT_EQ(parser()->select("//modules/component/elem"), 3);
    std::vector<std::string> loaded;
    std::vector<std::string> disabled;
    while (parser()->next()) {
        ixml_element* elem = parser()->current_element();
        // The fallback "0" means an elem with no enable attribute, such as extra.dll, counts as
        // disabled.
        if (attribute_of(elem, "enable", "0") == "1") {
            loaded.push_back(attribute_of(elem, "name", ""));
        } else {
            disabled.push_back(attribute_of(elem, "name", ""));
        }
    }
    EXPECT_EQ(loaded, (std::vector<std::string>{"mktstore.dll", "data.dll"}));
    EXPECT_EQ(disabled, (std::vector<std::string>{"extra.dll"}));
}

}  // namespace
}  // namespace tagtree_test
