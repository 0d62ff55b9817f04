/*
 * Pins down two directory helpers. path_dir_prefixes lists each directory level of a path
 * outermost first, each with a trailing slash, and leaves out the root. make_path_dirs creates the
 * missing levels of a path inside a fresh temporary folder, which each fixture test removes
 * afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include "qrx_client/foundation/util/path_dirs.h"

namespace {

namespace fs = std::filesystem;

struct prefix_case {
    std::string path;
    std::vector<std::string> expected;
};

void PrintTo(const prefix_case& c, std::ostream* os) { *os << '"' << c.path << '"'; }

class PathDirPrefixes : public testing::TestWithParam<prefix_case> {};

TEST_P(PathDirPrefixes, OutermostFirstAndNeverTheRoot) {
    EXPECT_EQ(path_dir_prefixes(GetParam().path), GetParam().expected);
}

// A trailing slash adds no level, and a relative path stays relative. An empty path and the root
// alone both give no prefixes.
INSTANTIATE_TEST_SUITE_P(
    Table, PathDirPrefixes,
    testing::Values(prefix_case{"/data/a/b/c",
                                {"/data/", "/data/a/", "/data/a/b/", "/data/a/b/c/"}},
                    prefix_case{"/data/a/b/", {"/data/", "/data/a/", "/data/a/b/"}},
                    prefix_case{"rel/x", {"rel/", "rel/x/"}}, prefix_case{"/", {}},
                    prefix_case{"", {}}, prefix_case{"/top", {"/top/"}}));

class MakePathDirs : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "qrx-path-dirs-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable buffer; the
        // fixture keeps the name it chose as its root.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(MakePathDirs, CreatesEveryMissingLevel) {
    const fs::path deep = root_ / "one" / "two" / "three";
    make_path_dirs(deep.c_str());
    EXPECT_TRUE(fs::is_directory(deep));
    // Again: everything exists, nothing changes.
    make_path_dirs((deep.string() + "/").c_str());
    EXPECT_TRUE(fs::is_directory(deep));
}

TEST_F(MakePathDirs, KeepsWhatExistsAndGoesOnBelowIt) {
    fs::create_directory(root_ / "one");
    std::ofstream(root_ / "one" / "kept.txt") << "x";
    make_path_dirs((root_ / "one" / "two").c_str());
    EXPECT_TRUE(fs::is_directory(root_ / "one" / "two"));
    EXPECT_TRUE(fs::exists(root_ / "one" / "kept.txt"));
}

TEST_F(MakePathDirs, AFileInTheWayStopsOnlyTheFoldersBelowIt) {
    std::ofstream(root_ / "blocker") << "x";
    // The regular file cannot hold a folder, so nothing below it is made, and the file itself is
    // left as it was.
    make_path_dirs((root_ / "blocker" / "inner").c_str());
    EXPECT_TRUE(fs::is_regular_file(root_ / "blocker"));
    EXPECT_FALSE(fs::exists(root_ / "blocker" / "inner"));
    make_path_dirs(nullptr);
}

}  // namespace
