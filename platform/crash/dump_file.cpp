/*
 * Lays a minidump out in a file through absolute-offset writes. next_rva_ starts just past the
 * header and a twelve-entry directory, and each reserve, append or string moves it to the next
 * 8-byte boundary past the record. append_memory and append_file copy straight to next_rva_ and
 * reserve only on success, so a failed copy leaves next_rva_ where it was and the next record
 * overwrites those bytes. add_stream collects streams into streams_, and finish writes the header
 * and directory at offset 0, so it must come last.
 */
#include "platform/crash/dump_file.h"

#include "platform/crash/signal_safe_text.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace crash {
namespace {

using namespace minidump;

// Rounds up to a multiple of 8 in 64 bits, so a sum near UINT32_MAX does not wrap before rounding;
// for example, 181 becomes 184.
uint32_t align8(uint64_t value) { return static_cast<uint32_t>((value + 7u) & ~uint64_t{7}); }

}  // namespace

// The first record goes at 32 + 12 * 12 = 176, which is already aligned.
dump_file::dump_file(int fd)
    : fd_(fd), next_rva_(align8(kHeaderSize + kMaxStreams * kDirectoryEntrySize)) {}

location dump_file::reserve(uint32_t size) {
    const location where{size, next_rva_};
    next_rva_ = align8(uint64_t{next_rva_} + size);
    return where;
}

void dump_file::write_at(uint32_t rva, const void* data, uint32_t size) {
    // The write runs even after an earlier failure, and ok_ stays false once any write has failed.
    ok_ = pwrite_all(fd_, data, size, rva) && ok_;
}

location dump_file::append(const void* data, uint32_t size) {
    const location where = reserve(size);
    write_at(where.rva, data, size);
    return where;
}

uint32_t dump_file::append_string(const char* utf8) {
    const uint32_t rva = next_rva_;
    uint16_t units[256];
    uint32_t unit_count = 0;
    uint32_t units_written = 0;
    auto flush = [&] {
        // Units go after the 4-byte length, 2 bytes each, following those already flushed.
        write_at(rva + 4 + units_written * 2, units, unit_count * 2);
        units_written += unit_count;
        unit_count = 0;
    };
    auto put = [&](uint32_t code_point) {
        // Flushes while two slots are still free, so a surrogate pair always fits in the buffer
        // whole.
        if (unit_count + 2 > 256) {
            flush();
        }
        // Code points above the 16-bit range become a surrogate pair: U+1F600 gives 0xD83D, then
        // 0xDE00.
        if (code_point >= 0x10000) {
            code_point -= 0x10000;
            units[unit_count++] = static_cast<uint16_t>(0xD800 + (code_point >> 10));
            units[unit_count++] = static_cast<uint16_t>(0xDC00 + (code_point & 0x3FF));
        } else {
            units[unit_count++] = static_cast<uint16_t>(code_point);
        }
    };
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p != 0) {
        uint32_t c = *p++;
        // The lead byte picks the continuation count and its payload bits. For 0xC3 0xA9, extra is
        // 1 and c is 3, then (3 << 6) | 0x29 = 0xE9.
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) {
            c = (c << 6) | (*p++ & 0x3F);
        }
        // A sequence cut short by a byte that is not a continuation becomes U+FFFD, and that byte
        // is decoded on the next pass.
        put(extra == 0 ? c : 0xFFFD);
    }
    put(0);  // the terminator, not counted in the length
    flush();
    // For "ab", 3 units are written, so the stored length is 4 bytes.
    const uint32_t byte_length = (units_written - 1) * 2;
    write_at(rva, &byte_length, 4);
    // Moves past the length, every unit and the terminator: "ab" at 176 ends at 186, aligned to
    // 192.
    next_rva_ = align8(uint64_t{rva} + 4 + units_written * 2);
    return rva;
}

location dump_file::append_memory(const process_memory& memory, uint64_t address, uint64_t size) {
    // The bytes go to next_rva_ before space is reserved. A failed copy returns the empty location
    // without moving next_rva_.
    if (size == 0 || size > UINT32_MAX || !memory.copy_to_file(address, size, fd_, next_rva_)) {
        return {0, 0};
    }
    return reserve(static_cast<uint32_t>(size));
}

location dump_file::append_file(const char* path) {
    int source = ::open(path, O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        return {0, 0};
    }
    static char chunk[16384];
    uint64_t size = 0;
    for (;;) {
        ssize_t got = ::read(source, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Stops at end of file, on a read error, or once the total would pass UINT32_MAX / 2; the
        // chunk that would pass it is dropped.
        if (got <= 0 || size + static_cast<uint64_t>(got) > UINT32_MAX / 2) {
            break;
        }
        write_at(static_cast<uint32_t>(next_rva_ + size), chunk, static_cast<uint32_t>(got));
        size += static_cast<uint64_t>(got);
    }
    ::close(source);
    // Nothing read gives the empty location that add_stream leaves out.
    return size == 0 ? location{0, 0} : reserve(static_cast<uint32_t>(size));
}

void dump_file::add_stream(uint32_t type, location where) {
    // Streams past the twelfth are dropped without notice.
    if (where.size == 0 || stream_count_ >= kMaxStreams) {
        return;
    }
    streams_[stream_count_][0] = type;
    streams_[stream_count_][1] = where.size;
    streams_[stream_count_][2] = where.rva;
    ++stream_count_;
}

bool dump_file::finish(uint32_t time_stamp) {
    // Covers exactly the space the constructor set aside. Unused directory entries and fields not
    // set stay zero because record zeroes the buffer.
    uint8_t buffer[kHeaderSize + kMaxStreams * kDirectoryEntrySize];
    record header(buffer, sizeof buffer);
    header.u32(0, kSignature);
    header.u32(4, kVersion);
    header.u32(8, stream_count_);
    header.u32(12, kHeaderSize);
    header.u32(20, time_stamp);
    for (uint32_t i = 0; i < stream_count_; ++i) {
        const uint32_t entry = kHeaderSize + i * kDirectoryEntrySize;
        header.u32(entry, streams_[i][0]);
        header.u32(entry + 4, streams_[i][1]);
        header.u32(entry + 8, streams_[i][2]);
    }
    write_at(0, buffer, sizeof buffer);
    return ok_;
}

}  // namespace crash
