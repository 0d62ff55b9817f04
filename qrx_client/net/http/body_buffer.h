#pragma once

// The reply body as the HTTP clients collect it: every byte, and a text that keeps each piece
// only up to its first NUL byte.

#include <cstddef>
#include <memory>
#include <string>

class body_buffer {
public:
    static constexpr int INITIAL_CAPACITY = 10240;
    // A reply larger than the limit is refused, so a hostile server cannot exhaust memory. The
    // client's replies are held to MAX_LENGTH; a download may ask for more, up to
    // LARGEST_LIMIT, below which no length or capacity overflows an int.
    static constexpr int MAX_LENGTH = 16 * 1024 * 1024;
    static constexpr int LARGEST_LIMIT = 1024 * 1024 * 1024;
    // Body bytes are taken in pieces of at most this size.
    static constexpr std::size_t PIECE_SIZE = 2047;

    // limit: the most bytes held, taken into 0 to LARGEST_LIMIT.
    explicit body_buffer(int limit = MAX_LENGTH);

    // Appends the bytes piece by piece. False when the body would pass the limit or no
    // memory could be had; what was held before the call is kept.
    bool append(const char* data, std::size_t size);

    const char* data() const { return bytes_.get(); }  // null until the first bytes arrive
    int length() const { return length_; }
    int capacity() const { return capacity_; }
    int limit() const { return limit_; }
    const std::string& text() const { return text_; }

private:
    bool append_piece(const char* piece, std::size_t size);

    int limit_;
    std::unique_ptr<char[]> bytes_;
    int length_ = 0;
    int capacity_ = INITIAL_CAPACITY;
    std::string text_;
};
