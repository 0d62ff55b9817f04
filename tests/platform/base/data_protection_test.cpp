// Secrets sealed under the user's key: they open again only under that key and unchanged, and
// the key file is private to the user.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "platform/base/data_protection.h"
#include "test_folder.h"

namespace {

TEST(DataProtection, SealedBytesOpenUnderTheSameKeyOnly) {
    test_folder config;
    scoped_env config_env("XDG_CONFIG_HOME", config.path().string());
    const std::string secret("p\xC3\xDC\0w|d", 7);  // GBK bytes and a NUL
    const auto sealed = platform::protect_data(secret);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(sealed->find("w|d"), std::string::npos);
    EXPECT_EQ(platform::unprotect_data(*sealed), secret);
    // Each sealing takes a fresh nonce.
    EXPECT_NE(platform::protect_data(secret), sealed);
    EXPECT_EQ(platform::unprotect_data(*platform::protect_data("")), "");

    // The key file: the user's alone, 32 bytes.
    struct stat info {};
    ASSERT_EQ(stat((config.path() / "qrx/user.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 32);

    // A changed byte, a cut value, clear text and another user's key all fail to open.
    std::string changed = *sealed;
    changed[14] ^= 1;
    EXPECT_EQ(platform::unprotect_data(changed), std::nullopt);
    EXPECT_EQ(platform::unprotect_data(sealed->substr(0, 20)), std::nullopt);
    EXPECT_EQ(platform::unprotect_data("secret-in-clear-text-longer-than-28"), std::nullopt);
    test_folder other;
    scoped_env other_env("XDG_CONFIG_HOME", other.path().string());
    EXPECT_EQ(platform::unprotect_data(*sealed), std::nullopt);
}

TEST(DataProtection, AKeyFileOthersMayReadIsRefused) {
    test_folder config;
    scoped_env config_env("XDG_CONFIG_HOME", config.path().string());
    const auto sealed = platform::protect_data("pw");
    ASSERT_TRUE(sealed.has_value());
    const auto key = config.path() / "qrx/user.key";
    std::filesystem::permissions(key, std::filesystem::perms::group_read,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(platform::unprotect_data(*sealed), std::nullopt);
    EXPECT_EQ(platform::protect_data("pw"), std::nullopt);
}

}  // namespace
