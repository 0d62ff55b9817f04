#pragma once

// Small helpers shared by the HTTP tests.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>

// Deadline for exchanges that should finish: long enough never to fire on a slow machine.
constexpr std::chrono::milliseconds NORMAL_DEADLINE{5000};
// Deadline for the time-out cases.
constexpr std::chrono::milliseconds SHORT_DEADLINE{300};

// Starts the client and runs its io_context to the end; the result of start().
template <class Client, class Io>
bool run_exchange(Client& client, Io& io) {
    const bool started = client.start();
    io.run();
    return started;
}

// Names parameterised cases by their `name` member.
struct case_name {
    template <class Param>
    std::string operator()(const testing::TestParamInfo<Param>& param) const {
        return param.param.name;
    }
};

// Much chunked framing around a small body: `chunks` chunks of one byte "x", each size line
// with an extension of `pad` bytes, then the last chunk without trailers.
inline std::string padded_chunks(int chunks, std::size_t pad) {
    std::string framing;
    for (int i = 0; i < chunks; ++i) {
        framing += "1;e=" + std::string(pad, 'a') + "\r\nx\r\n";
    }
    return framing + "0\r\n\r\n";
}
