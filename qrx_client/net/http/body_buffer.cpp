/*
 * Collects a body up to a clamped limit in one growing array, and keeps a text copy beside it.
 * append cuts input into pieces of at most PIECE_SIZE; each piece is checked against the limit,
 * stored, and added to text_ up to its first NUL. A failing piece leaves earlier pieces of the
 * same call in place.
 */
#include "qrx_client/net/http/body_buffer.h"

#include <algorithm>
#include <cstring>
#include <new>

body_buffer::body_buffer(int limit) : limit_(std::clamp(limit, 0, LARGEST_LIMIT)) {}

bool body_buffer::append(const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const std::size_t piece = std::min(PIECE_SIZE, size - done);
        if (!append_piece(data + done, piece)) {
            return false;
        }
        done += piece;
    }
    return true;
}

bool body_buffer::append_piece(const char* piece, std::size_t size) {
    // length_ never exceeds limit_, so the difference is not negative.
    if (size > static_cast<std::size_t>(limit_ - length_)) {
        return false;
    }
    const int needed = length_ + static_cast<int>(size);
    if (!bytes_) {
        // The first piece allocates capacity_ bytes; nothing is allocated before data arrives.
        bytes_.reset(new (std::nothrow) char[capacity_]);
        if (!bytes_) {
            return false;
        }
    }
    if (needed > capacity_) {
        int grown = capacity_;
        // Doubling is capped at the limit: from 4 with needed 9 and limit 12, it goes 4, 8, 12.
        while (grown < needed) {
            // grown stays below needed <= limit_ <= LARGEST_LIMIT, so doubling it fits an int.
            grown = std::min(grown * 2, limit_);
        }
        std::unique_ptr<char[]> larger(new (std::nothrow) char[grown]());
        if (!larger) {
            return false;
        }
        std::memcpy(larger.get(), bytes_.get(), static_cast<std::size_t>(length_));
        bytes_ = std::move(larger);
        capacity_ = grown;
    }
    std::memcpy(bytes_.get() + length_, piece, size);
    length_ = needed;
    const void* nul = std::memchr(piece, '\0', size);
    text_.append(piece,
                 nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - piece) : size);
    return true;
}
