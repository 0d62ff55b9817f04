/*
 * Checks that the module-path helpers give a folder ending in a slash. The running test binary's
 * folder is also what a null handle gives, and a loaded library's folder must match the one dladdr
 * reports for one of its symbols.
 */
#include "qrx_client/foundation/util/module_path.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

TEST(ModulePath, AppDirIsTheFolderOfTheRunningBinaryWithATrailingSlash) {
    const std::string dir = get_app_dir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(std::filesystem::equivalent(dir, QRX_TEST_BIN_DIR));
    EXPECT_EQ(get_module_dir(nullptr), dir);
}

TEST(ModulePath, LibraryHandleGivesTheLibrarysFolder) {
    std::unique_ptr<void, int (*)(void*)> library(dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD),
                                                  &dlclose);
    ASSERT_NE(library, nullptr) << dlerror();

    Dl_info info{};
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&std::fopen), &info), 0);
    // canonical resolves symbolic links, so the expected folder is the real one, not a link's.
    const std::filesystem::path expected = std::filesystem::canonical(info.dli_fname).parent_path();

    const std::string dir = get_module_dir(library.get());
    EXPECT_EQ(dir, expected.string() + "/");
}

}  // namespace
