// The zeroing buffer over storage the test owns: content operations, and no byte it let go of
// left behind in that storage.

#include "platform/base/zeroing_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Storage handed out by the test: a block of bytes that starts filled with a marker, so that
// bytes the buffer never touched are told from bytes it wiped.
struct arena {
    // Every byte starts as this marker. A byte the buffer never wrote still reads '#', so a secret
    // found by holds() can only be a copy that was left behind.
    static constexpr char untouched = '#';
    arena() { bytes.fill(untouched); }
    std::array<char, 4096> bytes;
    // A bump offset: allocate() hands out the next bytes and never reuses them, so freed blocks
    // stay in place and can be read later.
    std::size_t used = 0;
    struct block {
        char* data;
        std::size_t size;
    };
    // One entry per deallocate() call, with its pointer and size, so a test can check that the
    // block was zeroed before it came back.
    std::vector<block> freed;

    // Searches all 4096 bytes, freed and unused regions included.
    bool holds(std::string_view secret) const {
        return std::string_view(bytes.data(), bytes.size()).find(secret) != std::string_view::npos;
    }
};

template <class T>
struct arena_allocator {
    using value_type = T;
    explicit arena_allocator(arena& a) : store(&a) {}
    template <class U>
    arena_allocator(const arena_allocator<U>& other) : store(other.store) {}
    // Adds n to the offset; n counts T elements, which for char are bytes. Throws bad_alloc once
    // the 4096 bytes run out.
    T* allocate(std::size_t n) {
        if (store->used + n > store->bytes.size()) {
            throw std::bad_alloc();
        }
        T* p = reinterpret_cast<T*>(store->bytes.data() + store->used);
        store->used += n;
        return p;
    }
    // Only logs the block and leaves its bytes as they are, so all_zero on a freed block holds
    // only if the buffer wiped it first.
    void deallocate(T* p, std::size_t n) {
        store->freed.push_back({reinterpret_cast<char*>(p), n});
    }
    // Allocators over the same arena compare equal, so storage got through one may be given back
    // through another after a move or an assignment.
    friend bool operator==(const arena_allocator& a, const arena_allocator& b) {
        return a.store == b.store;
    }
    arena* store;
};

using test_buffer = platform::basic_zeroing_buffer<arena_allocator<char>>;

bool all_zero(const char* data, std::size_t size) {
    return std::all_of(data, data + size, [](char c) { return c == '\0'; });
}

TEST(ZeroingBuffer, EditsItsContent) {
    struct step_case {
        const char* name;
        void (*act)(test_buffer&);
        std::string expected;
    };
    // Every case starts from "abcdef". The self-referring cases pass a substring of the buffer
    // itself, e.g. substr(4) is "ef", inserted at 0 to give "efabcdef".
    const step_case cases[] = {
        {"assign", [](test_buffer& b) { b.assign("hunter2"); }, "hunter2"},
        {"insert in the middle", [](test_buffer& b) { b.insert(3, "XY"); }, "abcXYdef"},
        {"insert at the end", [](test_buffer& b) { b.insert(6, "gh"); }, "abcdefgh"},
        {"insert at the start", [](test_buffer& b) { b.insert(0, "\xB0\xA1"); },
         "\xB0\xA1"
         "abcdef"},
        {"erase a run", [](test_buffer& b) { b.erase(1, 2); }, "adef"},
        {"erase to the end", [](test_buffer& b) { b.erase(4); }, "abcd"},
        {"erase past the end", [](test_buffer& b) { b.erase(5, 100); }, "abcde"},
        {"push back", [](test_buffer& b) { b.push_back('!'); }, "abcdef!"},
        {"insert its own bytes", [](test_buffer& b) { b.insert(0, b.substr(4)); }, "efabcdef"},
        {"assign its own tail", [](test_buffer& b) { b.assign(b.substr(2)); }, "cdef"},
        {"clear", [](test_buffer& b) { b.clear(); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh arena for each case, so no case sees storage from another.
        arena store;
        test_buffer buffer("abcdef", arena_allocator<char>(store));
        c.act(buffer);
        EXPECT_EQ(buffer.view(), c.expected);
        EXPECT_EQ(buffer.size(), c.expected.size());
    }
}

TEST(ZeroingBuffer, RefusesPositionsPastTheEnd) {
    arena store;
    test_buffer buffer("abc", arena_allocator<char>(store));
    // Position 3 (the size) would be a valid end, and 4 is past it; both calls throw and leave the
    // content unchanged.
    EXPECT_THROW(buffer.insert(4, "x"), std::out_of_range);
    EXPECT_THROW(buffer.erase(4), std::out_of_range);
    EXPECT_EQ(buffer.view(), "abc");
}

TEST(ZeroingBuffer, WipesWhatItClearsRemovesAndReplaces) {
    arena store;
    test_buffer buffer{arena_allocator<char>(store)};
    buffer.reserve(32);
    // Reserving 32 bytes first means the later content fits without a new allocation, so this
    // pointer stays valid and bytes past size() can be read through it.
    const char* storage = buffer.data();
    buffer.assign("correct horse");
    buffer.erase(0, 8);  // "horse" moves to the front; the freed tail is wiped
    EXPECT_EQ(buffer.view(), "horse");
    // "correct horse" has 13 bytes. After erase(0, 8), "horse" fills bytes 0–4, and bytes 5–31,
    // including the old 5–12, must read zero.
    EXPECT_TRUE(all_zero(storage + 5, 32 - 5));
    buffer.assign("ab");  // a shorter content: the bytes it replaced are wiped
    EXPECT_TRUE(all_zero(storage + 2, 32 - 2));
    buffer.clear();
    EXPECT_TRUE(all_zero(storage, 32));
    EXPECT_FALSE(store.holds("horse"));
    EXPECT_TRUE(store.freed.empty());  // the storage stays for reuse
}

TEST(ZeroingBuffer, WipesStorageBeforeGivingItBack) {
    arena store;
    {
        test_buffer buffer("s3cret", arena_allocator<char>(store));
        buffer.insert(6, "-and-a-much-longer-tail");  // grows into new storage
        // Growing gives back the old block exactly once, already wiped.
        ASSERT_EQ(store.freed.size(), 1u);
        EXPECT_TRUE(all_zero(store.freed[0].data, store.freed[0].size));
        // The copy gets its own block, and the move takes that block, leaving copy empty without a
        // new allocation.
        test_buffer copy(buffer);
        test_buffer moved(std::move(copy));
        EXPECT_EQ(moved.view(), "s3cret-and-a-much-longer-tail");
        EXPECT_TRUE(copy.empty());
    }
    // Every block the buffers held went back wiped, and no byte of the secret is left.
    EXPECT_EQ(store.freed.size(), 3u);
    // The three blocks are the one before growth, the grown block of buffer, and the copy's block
    // now owned by moved.
    for (const auto& block : store.freed) {
        EXPECT_TRUE(all_zero(block.data, block.size));
    }
    EXPECT_FALSE(store.holds("s3cret"));
    // "cret" catches a partial leftover of the secret as well as a whole one.
    EXPECT_FALSE(store.holds("cret"));
}

TEST(ZeroingBuffer, AssignmentWipesTheStorageItReplaces) {
    arena store;
    // The move assignment takes source's block, so it must wipe and free target's longer block,
    // the single entry in freed.
    test_buffer target("first secret value", arena_allocator<char>(store));
    test_buffer source("x", arena_allocator<char>(store));
    target = std::move(source);
    EXPECT_EQ(target.view(), "x");
    ASSERT_EQ(store.freed.size(), 1u);
    EXPECT_TRUE(all_zero(store.freed[0].data, store.freed[0].size));
    EXPECT_FALSE(store.holds("secret"));
}

}  // namespace
