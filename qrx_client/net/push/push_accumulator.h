#pragma once

// What the quote server has sent and not yet handed to the parser. Text goes over once more
// than 14 bytes are held and they end a record ("^"). A frame that a read cuts in two (the
// server writes each frame whole, but a read takes at most 2,048 bytes) therefore goes over in
// one piece: the parser finds a frame by the date in front of its first record, so records
// handed over without that date would be lost. The server's keep-alive, a read of exactly
// "wait", is not text.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

class push_accumulator {
public:
    // Held bytes that never end a record go over as they are once there are more than this,
    // so a server that sends no "^" cannot grow the accumulator without bound.
    static constexpr std::size_t HOLD_LIMIT = 64 * 1024;

    // Takes the bytes of one read; returns the text to hand over now, empty when none is due.
    std::string take(std::string_view piece);

    std::size_t held() const { return text_.size(); }

private:
    std::string text_;
};
