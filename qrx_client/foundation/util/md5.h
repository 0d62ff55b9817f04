#pragma once

// MD5 digest (RFC 1321) as 32 lower-case hexadecimal digits; the quote channel signs its
// subscription with it.

#include <cstddef>
#include <cstdint>

class CMD5 {
public:
    CMD5();
    CMD5(const CMD5&) = delete;
    CMD5& operator=(const CMD5&) = delete;
    virtual ~CMD5() = default;

    // Digest of length bytes at data into out (at least 33 bytes: 32 digits and a NUL).
    // Returns 1.
    int digest(const char* data, int length, char* out);

    // Digest of a file's raw content into out. Returns 0, leaving out untouched, when the file
    // cannot be opened or read; else 1.
    int digest_file(const char* path, char* out);

private:
    void reset();
    void update(const unsigned char* data, std::size_t length);
    void finish(char* out);
    void transform(const unsigned char* block);

    unsigned char buffer_[64];
    std::uint32_t bit_count_[2];  // message length in bits, low word first
    std::uint32_t state_[4];
};
