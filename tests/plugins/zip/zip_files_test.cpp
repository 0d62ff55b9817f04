// ZipFiles: the files packed byte for byte under their names, the archive written whole or not
// at all, an older archive replaced, the archive for its owner alone.
#include "plugins/zip/zip_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "tests/platform/base/test_folder.h"
#include "tests/plugins/zip/archive_entries.h"

namespace {

// Opened in binary mode, and the string's length is used as given, so the embedded NUL in the
// dump's header is kept.
void write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class ZipFilesTest : public ::testing::Test {
protected:
    ZipFilesTest() {
        // std::string(ptr, 7) keeps the embedded NUL that a plain C-string constructor would cut
        // off. The 100000 repeated bytes make a large, compressible file.
        write(dump, std::string("MDMP\0\x01\x02", 7) + std::string(100000, 'd'));
        write(text, "crash text\n");
    }
    // Declared before the paths, because members are initialised in declaration order and the
    // paths call folder.path().
    test_folder folder;
    const std::filesystem::path dump = folder.path() / "20130101-120000.dmp";
    const std::filesystem::path text = folder.path() / "20130101-120000.txt";
    const std::filesystem::path archive = folder.path() / "20130101-120000.zip";
};

TEST_F(ZipFilesTest, PacksEachFileUnderItsNameForItsOwnerAlone) {
    std::vector<std::pair<int, int>> told;
    ASSERT_TRUE(ZipFiles({{dump.string(), ""}, {text.string(), "notes/crash.txt"}},
                         archive.string(), 0, 1,
                         [&told](int packed, int total) { told.emplace_back(packed, total); }));
    const auto entries = archive_entries(archive);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at("20130101-120000.dmp"), read_file(dump));
    EXPECT_EQ(entries.at("notes/crash.txt"), read_file(text));
    EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{1, 2}, {2, 2}}));
    struct stat info {};
    ASSERT_EQ(stat(archive.c_str(), &info), 0);
    // Only the owner may read and write the archive: mode 0600.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ZipFilesTest, CompressionLevelsKeepTheBytes) {
    for (const int level : {1, 9}) {
        // The second pass replaces the first pass's archive, since the fourth argument is 1.
        ASSERT_TRUE(ZipFiles({{dump.string(), ""}}, archive.string(), level, 1, nullptr)) << level;
        EXPECT_EQ(archive_entries(archive).at("20130101-120000.dmp"), read_file(dump));
    }
}

TEST_F(ZipFilesTest, AnOlderArchiveIsReplaced) {
    write(archive, "an older archive");
    // The older file is replaced, not appended to: only the new entry remains.
    ASSERT_TRUE(ZipFiles({{text.string(), ""}}, archive.string(), 0, 1, nullptr));
    const auto entries = archive_entries(archive);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.begin()->first, "20130101-120000.txt");
    // Without replace it stays.
    EXPECT_FALSE(ZipFiles({{dump.string(), ""}}, archive.string(), 0, 0, nullptr));
    EXPECT_EQ(archive_entries(archive).size(), 1u);
}

TEST_F(ZipFilesTest, WhatCannotBePackedGivesFalseAndNoArchive) {
    const std::filesystem::path missing = folder.path() / "missing.dmp";
    const std::filesystem::path unreadable = folder.path() / "unreadable.txt";
    write(unreadable, "x");
    chmod(unreadable.c_str(), 0);
    // chmod 0 does not stop root from reading, so the unreadable-file case is only checked when
    // access is refused.
    const bool root = access(unreadable.c_str(), R_OK) == 0;  // root reads everything
    const struct {
        const char* name;
        std::vector<zip_file_entry> files;
        std::string archive;
    } cases[] = {
        {"missing file", {{dump.string(), ""}, {missing.string(), ""}}, archive.string()},
        {"a folder", {{folder.path().string(), "f"}}, archive.string()},
        {"nothing", {}, archive.string()},
        {"two of one name", {{dump.string(), "x"}, {text.string(), "x"}}, archive.string()},
        {"no such folder", {{dump.string(), ""}}, (folder.path() / "no/such.zip").string()},
    };
    // The cases include duplicate entry names, an empty list and a parent folder that does not
    // exist. Every one must give false and leave no partial archive behind.
    for (const auto& c : cases) {
        EXPECT_FALSE(ZipFiles(c.files, c.archive, 0, 1, nullptr)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(c.archive)) << c.name;
    }
    if (!root) {
        EXPECT_FALSE(ZipFiles({{unreadable.string(), ""}}, archive.string(), 0, 1, nullptr));
        EXPECT_FALSE(std::filesystem::exists(archive));
    }
    // The files stay as they were.
    EXPECT_EQ(read_file(text), "crash text\n");
}

}  // namespace
