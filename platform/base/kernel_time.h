#pragma once

#include <cstdint>

// Suspends the calling thread for `ms` milliseconds.
void Sleep(uint32_t ms);
// Milliseconds since an arbitrary fixed point (steady; wraps after about 49.7 days).
uint32_t GetTickCount();
// The same without wrapping.
uint64_t GetTickCount64();
