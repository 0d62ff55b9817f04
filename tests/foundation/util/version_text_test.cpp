/*
 * Tests version handling. compare_versions reads up to four dot-separated numbers and returns -1,
 * 0 or 1 at the first part that differs. parse_version fills a caller's array, and
 * get_file_version reads a module's version record, with a null handle meaning the running
 * program.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qrx_client/foundation/util/version_text.h"

namespace {

struct compare_case {
    std::string first;
    std::string second;
    int expected;
};

void PrintTo(const compare_case& c, std::ostream* os) { *os << c.first << " vs " << c.second; }

class CompareVersions : public testing::TestWithParam<compare_case> {};

TEST_P(CompareVersions, FirstDifferingPartDecides) {
    EXPECT_EQ(compare_versions(GetParam().first, GetParam().second), GetParam().expected);
    // The order of the two texts turns the answer round.
    EXPECT_EQ(compare_versions(GetParam().second, GetParam().first), -GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CompareVersions,
    testing::Values(compare_case{"1.0.0.9", "1.0.0.10", -1},  // numbers, not texts
                    compare_case{"1.0.0.2", "1.0.0.2", 0}, compare_case{"1.2", "1.2.0.0", 0},
                    compare_case{"1.0.0.2", "1.0.0.2\r\n", 0},  // the server's line break
                    compare_case{"2.0.0.0", "1.9.9.9", 1}, compare_case{"1.10", "1.9.99", 1},
                    compare_case{"1.0.0.0.5", "1.0.0.0", 0},  // a fifth part is not read
                    compare_case{"", "0.0.0.0", 0}, compare_case{"", "0.0.0.1", -1},
                    compare_case{"x.1", "0.1", 0},  // a piece without a number is 0
                    compare_case{"<html>", "1.0.0.0", -1}));

TEST(ParseVersion, MissingPiecesKeepWhatTheCallerSet) {
    int parts[4] = {7, 7, 7, 7};
    parse_version("3.4", parts);
    EXPECT_EQ(parts[0], 3);
    EXPECT_EQ(parts[1], 4);
    EXPECT_EQ(parts[2], 7);
    EXPECT_EQ(parts[3], 7);
}

TEST(ParseVersion, PiecesWithoutANumberAreZero) {
    int parts[4] = {7, 7, 7, 7};
    // "a" and the empty piece both give 0, "12b" gives its leading 12, and 65536 is kept whole in
    // the int array.
    parse_version("a..12b.65536", parts);
    EXPECT_EQ(parts[0], 0);
    EXPECT_EQ(parts[1], 0);
    EXPECT_EQ(parts[2], 12);
    EXPECT_EQ(parts[3], 65536);
}

TEST(FileVersion, RunningProgramCarriesTheProjectVersion) {
    // The record holds four 16-bit parts. The text form joins them with dots and must also match
    // QRX_TEST_PROJECT_VERSION.
    uint16_t parts[4] = {};
    ASSERT_TRUE(get_file_version(nullptr, parts));
    EXPECT_EQ(get_file_version_text(nullptr),
              std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
                  std::to_string(parts[2]) + "." + std::to_string(parts[3]));
    EXPECT_EQ(get_file_version_text(nullptr), QRX_TEST_PROJECT_VERSION);
}

TEST(FileVersion, ALibraryWithoutARecordHasNone) {
    std::unique_ptr<void, int (*)(void*)> library(dlopen("libc.so.6", RTLD_NOW | RTLD_NOLOAD),
                                                  &dlclose);
    ASSERT_NE(library, nullptr) << dlerror();
    // The 9s show that a failed lookup leaves the caller's parts untouched and gives an empty
    // text.
    uint16_t parts[4] = {9, 9, 9, 9};
    EXPECT_FALSE(get_file_version(library.get(), parts));
    EXPECT_EQ(parts[0], 9);
    EXPECT_EQ(get_file_version_text(library.get()), "");
}

}  // namespace
