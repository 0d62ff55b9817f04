// A module record over the test plug-ins built beside this test program (its program folder).

#include <gtest/gtest.h>

#include "qrx_client/foundation/loader/dll_module.h"

namespace {

using vex::tt::dll_module;

TEST(dll_module, a_library_without_the_export_loads_but_creates_nothing) {
    dll_module bare;
    // load takes the name, whether to create the root object, and 0. With creation off, a library
    // lacking the export still loads and yields no object.
    EXPECT_TRUE(bare.load("test_noexport.dll", false, 0));
    EXPECT_TRUE(bare.loaded());
    EXPECT_EQ(bare.get_object(), nullptr);

    dll_module created;
    // Asking for creation makes load return false, yet the library stays loaded with no object.
    EXPECT_FALSE(created.load("test_noexport.dll", true, 0));
    EXPECT_TRUE(created.loaded());
    EXPECT_EQ(created.get_object(), nullptr);
}

TEST(dll_module, creation_gives_the_root_object_until_it_is_released) {
    dll_module module;
    ASSERT_TRUE(module.load("test_initfail.dll", true, 0));
    ASSERT_NE(module.get_object(), nullptr);
    // The root object's interface name is "idll." followed by the file name, and path() keeps the
    // name as given.
    EXPECT_STREQ(module.get_object()->interface_name(), "idll.test_initfail.dll");
    EXPECT_EQ(module.path(), "test_initfail.dll");
    module.release_object();
    EXPECT_EQ(module.get_object(), nullptr);
    EXPECT_TRUE(module.loaded());  // the library stays until the record goes
}

TEST(dll_module, missing_libraries_and_paths_do_not_load) {
    // Only a bare name of a library the folder holds loads. A name with ./ or ../, an absent file,
    // a different extension and the empty name all fail and leave nothing loaded.
    for (const char* name :
         {"absent.dll", "../test_initfail.dll", "./test_initfail.dll", "test_initfail.so", ""}) {
        SCOPED_TRACE(name);
        dll_module module;
        EXPECT_FALSE(module.load(name, true, 0));
        EXPECT_FALSE(module.loaded());
    }
}

}  // namespace
