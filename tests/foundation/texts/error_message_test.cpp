#include "qrx_client/foundation/texts/error_message.h"
#include "tests/support/allocation_failure.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "qrx_client/foundation/util/string_util.h"

namespace {

// 转账成功！ in GBK.
constexpr char transfer_done[] = "\xD7\xAA\xD5\xCB\xB3\xC9\xB9\xA6\xA3\xA1";

TEST(ErrorMessage, PrefixIsKpaPointCodeColonWithoutBlanks) {
    EXPECT_EQ(get_error_message().GetText("1910", true), std::string("KPA.1910:") + transfer_done);
    EXPECT_EQ(get_error_message().GetText("1910", false), transfer_done);
}

TEST(ErrorMessage, UnknownEmptyNullAndPaddedCodesGiveNothing) {
    for (const char* code : {"0003", "1915", "9999", "", " 1910", "1910 ", "191", "19100"}) {
        EXPECT_EQ(get_error_message().GetText(code, true), "") << '"' << code << '"';
        EXPECT_EQ(get_error_message().GetText(code, false), "") << '"' << code << '"';
    }
    EXPECT_EQ(get_error_message().GetText(nullptr, true), "");
}

TEST(ErrorMessage, TextsWithFieldsWorkAsFormats) {
    // KPA.0403:美元产品默认交易手数超过最大交易手数%d！ filled with 50.
    const std::string format = get_error_message().GetText("0403", true);
    EXPECT_EQ(string_format(format.c_str(), 50),
              "KPA.0403:\xC3\xC0\xD4\xAA\xB2\xFA\xC6\xB7\xC4\xAC\xC8\xCF\xBD\xBB\xD2\xD7\xCA\xD6"
              "\xCA\xFD\xB3\xAC\xB9\xFD\xD7\xEE\xB4\xF3\xBD\xBB\xD2\xD7\xCA\xD6\xCA\xFD"
              "50\xA3\xA1");

    const std::string detail = get_error_message().GetText("1913", false);
    EXPECT_EQ(string_format(get_error_message().GetText("1914", true).c_str(), detail.c_str()),
              "KPA.1914:" + detail);

    const std::string range = get_error_message().GetText("0804", false);
    const std::string filled = string_format(range.c_str(), "6.1000", "6.3000");
    EXPECT_NE(filled.find("[6.1000,6.3000]"), std::string::npos);
}

// Runs in a process of its own: every earlier test of this program has already built the
// catalogue, so only there are the threads' calls its first use. True when all of them saw
// one catalogue with its texts.
bool first_use_from_several_threads_sees_one_catalogue() {
    constexpr int thread_count = 8;
    std::latch start(thread_count);
    std::vector<const CErrorMessage*> seen(thread_count, nullptr);
    std::vector<std::string> texts(thread_count);
    std::vector<std::thread> threads;
    for (int i = 0; i < thread_count; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            seen[i] = &get_error_message();
            texts[i] = seen[i]->GetText("1910", false);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < thread_count; ++i) {
        if (seen[i] != seen[0] || texts[i] != transfer_done) {
            return false;
        }
    }
    return true;
}

TEST(ErrorMessage, FirstUseFromSeveralThreadsBuildsOneCatalogue) {
    // The "threadsafe" style starts this program anew with only this test, rather than
    // forking this process, whose catalogue already exists.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(first_use_from_several_threads_sees_one_catalogue() ? 0 : 1),
                testing::ExitedWithCode(0), "");
}

// Memory that runs out while the catalogue loads ends the loading; the first use still returns
// a catalogue, and the texts loaded before the failure, if any, are there.
bool a_failed_load_ends_silently(int failing_allocation) {
    fail_nth_allocation(failing_allocation);
    try {
        const CErrorMessage& first = get_error_message();
        allow_allocations();
        return &first == &get_error_message();
    } catch (...) {
        allow_allocations();
        return false;
    }
}

TEST(ErrorMessage, ALoadThatFailsEndsSilently) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int n : {1, 2, 40, 180}) {
        EXPECT_EXIT(std::exit(a_failed_load_ends_silently(n) ? 0 : 1), testing::ExitedWithCode(0),
                    "")
            << "allocation " << n;
    }
}

}  // namespace
