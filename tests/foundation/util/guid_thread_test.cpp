/*
 * Checks make_guid_name's text format, its per-thread result buffer and the uniqueness of names
 * across threads. It also checks that is_thread_alive follows a platform thread through running,
 * exit and close, and that base64_encode agrees with the shared codec. The tests copy each name
 * before the same thread calls make_guid_name again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <regex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/base/thread.h"
#include "qrx_client/foundation/util/base64_codec.h"
#include "qrx_client/foundation/util/guid_name.h"
#include "qrx_client/foundation/util/thread_util.h"

namespace {

TEST(MakeGuidName, HasTheGuidFormat) {
    // Eight, four, four, four and twelve uppercase hex digits joined by underscores inside braces:
    // 32 digits, 4 underscores and 2 braces make the 38 characters checked below.
    const std::regex format("\\{[0-9A-F]{8}_[0-9A-F]{4}_[0-9A-F]{4}_[0-9A-F]{4}_[0-9A-F]{12}\\}");
    for (int i = 0; i < 20; ++i) {
        const std::string name = make_guid_name();
        EXPECT_EQ(name.size(), 38u);
        EXPECT_TRUE(std::regex_match(name, format)) << name;
    }
}

TEST(MakeGuidName, EveryCallOnEveryThreadGivesANewName) {
    constexpr int threads = 4;
    constexpr int per_thread = 200;
    std::vector<std::vector<std::string>> made(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&made, t] {
            for (int i = 0; i < per_thread; ++i) {
                const char* name = make_guid_name();
                // The thread's own buffer: nobody else's call changes it under this one.
                const std::string copy = name;
                // Yielding gives other threads a chance to call in between, so a buffer shared
                // across threads would show up as the copy differing from name.
                std::this_thread::yield();
                EXPECT_EQ(copy, name);
                made[t].push_back(copy);
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    std::set<std::string> distinct;
    for (const auto& names : made) {
        distinct.insert(names.begin(), names.end());
    }
    // 4 threads times 200 calls must give 800 distinct names; a single duplicate anywhere would
    // leave 799.
    EXPECT_EQ(distinct.size(), static_cast<std::size_t>(threads * per_thread));
}

TEST(MakeGuidName, BuffersOfTwoThreadsDiffer) {
    const char* mine = make_guid_name();
    const char* theirs = nullptr;
    std::thread([&theirs] { theirs = make_guid_name(); }).join();
    // Compares the buffer addresses, not their text.
    EXPECT_NE(static_cast<const void*>(mine), static_cast<const void*>(theirs));
}

TEST(IsThreadAlive, FollowsTheThreadsLife) {
    EXPECT_FALSE(is_thread_alive(nullptr));
    // A default-constructed handle refers to no thread.
    const platform::thread_handle closed;
    EXPECT_FALSE(is_thread_alive(&closed));

    std::atomic<bool> release{false};
    std::error_code error;
    // The thread loops until release is set, so it is certainly still running at the first alive
    // check.
    platform::thread_handle running = platform::create_thread(
        [&release] {
            while (!release.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return 0u;
        },
        platform::thread_priority::unchanged, error);
    ASSERT_FALSE(error) << error.message();
    EXPECT_TRUE(is_thread_alive(&running));
    release = true;
    // After signaled the thread has finished but its handle is still open, so the test checks both
    // before and after close.
    ASSERT_EQ(running.wait(5000), platform::wait_result::signaled);
    EXPECT_FALSE(is_thread_alive(&running));
    running.close();
    EXPECT_FALSE(is_thread_alive(&running));
}

TEST(Base64Encode, IsTheCodecsTextOfTheBytes) {
    // Fourteen bytes containing a non-ASCII byte and an embedded NUL, with the length given
    // explicitly so the NUL is kept. The test shows that base64_encode uses the length it is given
    // and does not stop at a NUL.
    const std::string credentials("user:p\xE5ss\0word", 14);
    EXPECT_EQ(base64_encode("user:pass", 9), "dXNlcjpwYXNz");
    EXPECT_EQ(base64_encode(credentials.data(), static_cast<int>(credentials.size())),
              get_base64_codec()->encode(credentials));
    // A zero length, a negative length and a null pointer each give an empty string.
    EXPECT_EQ(base64_encode("abc", 0), "");
    EXPECT_EQ(base64_encode("abc", -1), "");
    EXPECT_EQ(base64_encode(nullptr, 3), "");
}

}  // namespace
