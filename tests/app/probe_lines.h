#pragma once

// What the probe programs share: their report lines on standard output, each flushed at once
// so a test reading them sees it as it happens, and their settings from the environment.

#include <cstdio>
#include <cstdlib>
#include <string>

inline void say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The variable's value; `fallback` when it is unset or empty.
inline std::string env_or(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}
