#pragma once

// The waits of the quote push channel between connections that handed nothing over, apart from
// the channel itself so that its owners' headers need not read its networking.

#include <chrono>

struct push_backoff {
    std::chrono::milliseconds first{1000};
    std::chrono::milliseconds longest{30000};
};
