#pragma once

// Small helpers shared by the HTTP tests.

#include <gtest/gtest.h>

#include <chrono>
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
