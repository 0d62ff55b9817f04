/*
 * Replaces every global operator new and delete so that a test can make one chosen allocation on
 * the calling thread fail. fail_nth_allocation arms a thread-local countdown. Each new form goes
 * through allocate, which ticks the countdown and returns null on the allocation where it reaches
 * zero; the throwing forms turn that null into std::bad_alloc. Memory comes from malloc, or from
 * posix_memalign for large alignments, so every delete form just calls free.
 */
#include "tests/support/allocation_failure.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Allocations left before the failing one; 0 when nothing is armed.
thread_local int allocations_before_failure = 0;

// True when this allocation is the one to fail.
bool take_failure() {
    if (allocations_before_failure == 0) {
        return false;
    }
    // Example: armed with 3, the first two calls leave 2 and then 1 and succeed. The third reaches
    // 0 and fails, which also disarms the counter, so later allocations succeed.
    return --allocations_before_failure == 0;
}

void* allocate(std::size_t size, std::size_t alignment) {
    if (take_failure()) {
        return nullptr;
    }
    // A zero-byte new must still return a non-null pointer, and malloc(0) may return null, which
    // the throwing forms would report as bad_alloc.
    if (size == 0) {
        size = 1;
    }
    // Unaligned forms pass 0, which lands here; malloc only guarantees alignment up to
    // max_align_t, so larger requests need posix_memalign.
    if (alignment <= alignof(std::max_align_t)) {
        return std::malloc(size);
    }
    void* memory = nullptr;
    return ::posix_memalign(&memory, alignment, size) == 0 ? memory : nullptr;
}

void* allocate_or_throw(std::size_t size, std::size_t alignment) {
    void* memory = allocate(size, alignment);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

}  // namespace

// Zero or a negative n disarms, because 0 is the unarmed state.
void fail_nth_allocation(int n) { allocations_before_failure = n > 0 ? n : 0; }

void allow_allocations() { allocations_before_failure = 0; }

bool allocation_failure_pending() { return allocations_before_failure != 0; }

void* operator new(std::size_t size) { return allocate_or_throw(size, 0); }
void* operator new[](std::size_t size) { return allocate_or_throw(size, 0); }
// The nothrow forms hand back the null from allocate instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
