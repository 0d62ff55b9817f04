/*
 * Renders a digit string as a PNG by hand. Each digit comes from a 5 x 7 bitmap scaled three times
 * into its own cell, non-digits leave their cell blank, and rows are written as unfiltered 24-bit
 * RGB. The pixels go into a zlib stream of stored blocks, so no compressor is needed. Each chunk
 * gets its length and a CRC-32.
 */
#include "tools/testserver/code_picture.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace qrx::testserver {
namespace {

// 5 x 7 digit glyphs, one row per byte, the five low bits left to right.
constexpr std::array<std::array<std::uint8_t, 7>, 10> glyphs{{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},  // 0
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},  // 1
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},  // 2
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},  // 3
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},  // 4
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},  // 5
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},  // 6
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},  // 7
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},  // 8
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},  // 9
}};

constexpr int scale = 3;
constexpr int margin = 4;
// Five glyph columns plus one blank column between digits, each scaled: 6 * 3 = 18 pixels per
// digit.
constexpr int cell = 6 * scale;

std::uint32_t crc32(const std::string& data) {
    // This is the reflected CRC-32 that PNG uses, computed bit by bit; the mask is all ones
    // exactly when the low bit is set.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : data) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

void put_u32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

void put_chunk(std::string& png, const char* type, const std::string& data) {
    // The length counts only the data, while the CRC covers the type and the data together.
    put_u32(png, static_cast<std::uint32_t>(data.size()));
    std::string typed(type);
    typed += data;
    png += typed;
    put_u32(png, crc32(typed));
}

// A zlib stream of stored (uncompressed) deflate blocks.
std::string zlib_stored(const std::string& raw) {
    std::string z("\x78\x01", 2);
    std::size_t pos = 0;
    // A do-while makes empty input still get one final block of length zero. Larger input is
    // split, for example 70000 bytes into blocks of 65535 and 4465.
    do {
        const std::size_t n = std::min<std::size_t>(raw.size() - pos, 65535);
        const bool last = pos + n == raw.size();
        // The header byte is 1 only on the last block and marks the block as stored. LEN and its
        // one's complement NLEN follow, both little-endian.
        z += static_cast<char>(last ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, pos, n);
        pos += n;
    } while (pos < raw.size());
    // Adler-32 of the uncompressed bytes, stored big-endian after the last block.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    put_u32(z, (b << 16) | a);
    return z;
}

}  // namespace

std::string make_code_png(const std::string& code) {
    // For "1234", width is 8 + 4 * 18 = 80 and height is 8 + 21 = 29, so raw holds 29 rows of 1 +
    // 240 bytes.
    const int width = 2 * margin + static_cast<int>(code.size()) * cell;
    const int height = 2 * margin + 7 * scale;
    std::string raw;
    raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * width));
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // filter: none
        for (int x = 0; x < width; ++x) {
            bool ink = false;
            const int gx = x - margin, gy = y - margin;
            if (gx >= 0 && gy >= 0 && gy < 7 * scale && gx < static_cast<int>(code.size()) * cell) {
                const char c = code[static_cast<std::size_t>(gx / cell)];
                const int col = (gx % cell) / scale;
                // Column 5 of each cell is the gap between digits. Bit 4 - col of the glyph row
                // byte gives the pixel, read left to right.
                if (c >= '0' && c <= '9' && col < 5)
                    ink = (glyphs[static_cast<std::size_t>(c - '0')]
                                 [static_cast<std::size_t>(gy / scale)] >>
                           (4 - col)) &
                          1;
            }
            // Light background with a faint pattern, dark blue digits.
            const auto shade = static_cast<char>(230 + ((x * 7 + y * 13) % 20));
            // The background shade runs from 230 to 249. At x = 1, y = 2 it is 230 + 33 % 20 =
            // 243, and its blue channel is always 0xF0.
            raw += ink ? '\x20' : shade;
            raw += ink ? '\x30' : shade;
            raw += ink ? '\x90' : '\xF0';
        }
    }
    std::string png("\x89PNG\r\n\x1A\n", 8);
    std::string ihdr;
    put_u32(ihdr, static_cast<std::uint32_t>(width));
    put_u32(ihdr, static_cast<std::uint32_t>(height));
    ihdr +=
        std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
    put_chunk(png, "IHDR", ihdr);
    put_chunk(png, "IDAT", zlib_stored(raw));
    put_chunk(png, "IEND", "");
    return png;
}

}  // namespace qrx::testserver
