#include "qrx_client/foundation/util/md5.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Per-round shift amounts and the sine-derived constants of RFC 1321.
constexpr std::uint32_t shifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                                      5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                                      4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                                      6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr std::uint32_t sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr std::size_t file_block_size = 65536;

std::uint32_t rotate_left(std::uint32_t value, std::uint32_t count) {
    return value << count | value >> (32 - count);
}

}  // namespace

CMD5::CMD5() { reset(); }

void CMD5::reset() {
    std::memset(buffer_, 0, sizeof buffer_);
    bit_count_[0] = 0;
    bit_count_[1] = 0;
    state_[0] = 0x67452301;
    state_[1] = 0xefcdab89;
    state_[2] = 0x98badcfe;
    state_[3] = 0x10325476;
}

int CMD5::digest(const char* data, int length, char* out) {
    reset();
    if (length > 0) {
        update(reinterpret_cast<const unsigned char*>(data), static_cast<std::size_t>(length));
    }
    finish(out);
    return 1;
}

int CMD5::digest_file(const char* path, char* out) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), &std::fclose);
    if (!file) {
        return 0;
    }
    reset();
    std::vector<unsigned char> block(file_block_size);
    std::size_t count = 0;
    while ((count = std::fread(block.data(), 1, block.size(), file.get())) > 0) {
        update(block.data(), count);
    }
    // A read error also ends the loop; its digest would be that of part of the file.
    if (std::ferror(file.get())) {
        return 0;
    }
    finish(out);
    return 1;
}

void CMD5::update(const unsigned char* data, std::size_t length) {
    std::size_t used = bit_count_[0] >> 3 & 0x3F;
    const std::uint64_t bits =
        (std::uint64_t{bit_count_[1]} << 32 | bit_count_[0]) + (std::uint64_t{length} << 3);
    bit_count_[0] = static_cast<std::uint32_t>(bits);
    bit_count_[1] = static_cast<std::uint32_t>(bits >> 32);

    while (length > 0) {
        const std::size_t take = std::min(length, sizeof buffer_ - used);
        std::memcpy(buffer_ + used, data, take);
        used += take;
        data += take;
        length -= take;
        if (used == sizeof buffer_) {
            transform(buffer_);
            used = 0;
        }
    }
}

void CMD5::finish(char* out) {
    unsigned char length_bytes[8];
    for (int i = 0; i < 8; ++i) {
        length_bytes[i] = static_cast<unsigned char>(bit_count_[i / 4] >> (8 * (i % 4)));
    }
    const std::size_t used = bit_count_[0] >> 3 & 0x3F;
    const std::size_t pad = used < 56 ? 56 - used : 120 - used;
    unsigned char padding[64] = {0x80};
    update(padding, pad);
    update(length_bytes, sizeof length_bytes);

    for (int i = 0; i < 16; ++i) {
        const auto byte = static_cast<unsigned>(state_[i / 4] >> (8 * (i % 4)) & 0xFF);
        std::snprintf(out + 2 * i, 3, "%02x", byte);
    }
}

void CMD5::transform(const unsigned char* block) {
    std::uint32_t words[16];
    for (int i = 0; i < 16; ++i) {
        words[i] = std::uint32_t{block[4 * i]} | std::uint32_t{block[4 * i + 1]} << 8 |
                   std::uint32_t{block[4 * i + 2]} << 16 | std::uint32_t{block[4 * i + 3]} << 24;
    }
    std::uint32_t a = state_[0];
    std::uint32_t b = state_[1];
    std::uint32_t c = state_[2];
    std::uint32_t d = state_[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t mixed = 0;
        int index = 0;
        if (i < 16) {
            mixed = (b & c) | (~b & d);
            index = i;
        } else if (i < 32) {
            mixed = (d & b) | (~d & c);
            index = (5 * i + 1) % 16;
        } else if (i < 48) {
            mixed = b ^ c ^ d;
            index = (3 * i + 5) % 16;
        } else {
            mixed = c ^ (b | ~d);
            index = 7 * i % 16;
        }
        const std::uint32_t next = d;
        d = c;
        c = b;
        b = b + rotate_left(a + mixed + sines[i] + words[index], shifts[i]);
        a = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}
