/*
 * Checks the base64 codec and CMD5 against published test vectors, plus the edges of CMD5's output
 * buffer, reuse of one CMD5 object, and digest_file on a large file, a missing path and a folder.
 * Both parameterised suites share codec_case, where data holds the input bytes and expected holds
 * the text the function must return. The file tests work in a per-process temporary folder that
 * the fixture creates and deletes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "qrx_client/foundation/util/base64_codec.h"
#include "qrx_client/foundation/util/md5.h"

namespace {

struct codec_case {
    std::string data;
    std::string expected;
};

// Lets gtest name a case by its expected text instead of printing the raw input bytes, which for
// "\xFF" or an embedded NUL would be unreadable.
void PrintTo(const codec_case& c, std::ostream* os) { *os << testing::PrintToString(c.expected); }

class Base64Encode : public testing::TestWithParam<codec_case> {};

TEST_P(Base64Encode, MatchesTheStandardVectors) {
    EXPECT_EQ(get_base64_codec()->encode(GetParam().data), GetParam().expected);
}

// The cases cover every padding length: "f" gives two characters plus "==", "fo" one "=", and
// "foo" none. The last input is built with an explicit length of 4 so its leading NUL is kept and
// not taken as the end of the string.
INSTANTIATE_TEST_SUITE_P(Cases, Base64Encode,
                         testing::Values(codec_case{"", ""}, codec_case{"abc", "YWJj"},
                                         codec_case{"\xFF", "/w=="}, codec_case{"\xFF\xFE", "//4="},
                                         codec_case{"\x80", "gA=="}, codec_case{"f", "Zg=="},
                                         codec_case{"fo", "Zm8="}, codec_case{"foo", "Zm9v"},
                                         codec_case{"foobar", "Zm9vYmFy"},
                                         codec_case{std::string("\0\x80\xFF\x7F", 4), "AID/fw=="}));

std::string md5_of(const std::string& data) {
    // 32 hex digits plus the terminating NUL that digest writes.
    char out[33];
    CMD5 md5;
    // digest returns 1 on success; a failure is reported here but the buffer is still returned.
    EXPECT_EQ(md5.digest(data.data(), static_cast<int>(data.size()), out), 1);
    return out;
}

class Md5Digest : public testing::TestWithParam<codec_case> {};

TEST_P(Md5Digest, MatchesTheStandardVectors) {
    EXPECT_EQ(md5_of(GetParam().data), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Md5Digest,
    testing::Values(codec_case{"", "d41d8cd98f00b204e9800998ecf8427e"},
                    codec_case{"a", "0cc175b9c0f1b6a831c399e269772661"},
                    codec_case{"abc", "900150983cd24fb0d6963f7d28e17f72"},
                    codec_case{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                    codec_case{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
                    codec_case{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                               "d174ab98d277d9f5a5611c2c9f419d9f"},
                    codec_case{"1234567890123456789012345678901234567890"
                               "1234567890123456789012345678901234567890",
                               "57edf4a22be3c955ac49da2e2107b67a"}));

TEST(Md5, WritesExactly32DigitsAndANul) {
    char out[40];
    // Filling with 'x' shows that the NUL lands at index 32 and that nothing is written at index
    // 33 or beyond.
    std::memset(out, 'x', sizeof out);
    CMD5().digest("abc", 3, out);
    EXPECT_EQ(out[32], '\0');
    EXPECT_EQ(out[33], 'x');
}

TEST(Md5, ObjectGivesTheRightDigestWhenUsedAgain) {
    CMD5 md5;
    char first[33];
    char second[33];
    // The first digest is discarded; the second must not be affected by state left over from it.
    md5.digest("abc", 3, first);
    md5.digest("abc", 3, second);
    EXPECT_STREQ(second, "900150983cd24fb0d6963f7d28e17f72");
}

class Md5File : public testing::Test {
protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() / ("qrx_md5_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::filesystem::path dir_;
};

// A million "a" (the published vector), read in several blocks.
TEST_F(Md5File, LargeFileGivesTheDigestOfItsWholeContent) {
    const std::filesystem::path path = dir_ / "large.bin";
    // One million bytes is larger than a single read block, so the result depends on digest_file
    // combining every block.
    std::ofstream(path, std::ios::binary) << std::string(1000000, 'a');

    char out[33];
    ASSERT_EQ(CMD5().digest_file(path.c_str(), out), 1);
    EXPECT_STREQ(out, "7707d6ae4e027c70eea2a935c2296f21");
}

TEST_F(Md5File, UnreadableFileReturnsZeroAndLeavesOutAlone) {
    char out[33] = "untouched";
    // A failure returns 0 and writes nothing to out, as the unchanged text proves.
    EXPECT_EQ(CMD5().digest_file((dir_ / "missing.bin").c_str(), out), 0);
    EXPECT_STREQ(out, "untouched");
    // A folder opens but cannot be read.
    EXPECT_EQ(CMD5().digest_file(dir_.c_str(), out), 0);
    EXPECT_STREQ(out, "untouched");
}

}  // namespace
