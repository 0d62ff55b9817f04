/*
 * Windows-style timing built on std::chrono; ticks come from steady_clock, so they never step
 * backward.
 */
#include "platform/base/kernel_time.h"

#include <chrono>
#include <thread>

void Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

uint64_t GetTickCount64() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Truncation keeps the low 32 bits.
uint32_t GetTickCount() { return static_cast<uint32_t>(GetTickCount64()); }
