#pragma once
// The file side of the minidump writer: lays records out one after the other from the end of
// the header and its stream directory, 8-byte aligned, and writes the header and the directory
// last. Every write goes to an absolute offset; nothing is allocated, so it runs inside a
// fatal-signal handler.

#include <cstdint>

#include "platform/crash/minidump_format.h"
#include "platform/crash/process_memory.h"

namespace crash {

class dump_file {
public:
    explicit dump_file(int fd);
    dump_file(const dump_file&) = delete;
    dump_file& operator=(const dump_file&) = delete;

    // Room for size bytes, written later with write_at.
    minidump::location reserve(uint32_t size);
    void write_at(uint32_t rva, const void* data, uint32_t size);
    minidump::location append(const void* data, uint32_t size);
    minidump::location append(const minidump::record& record) {
        return append(record.data(), record.size());
    }
    // A string of the format (byte length, UTF-16 units, NUL) from UTF-8 text.
    uint32_t append_string(const char* utf8);
    // size bytes of a process's memory; an empty location when they cannot all be read.
    minidump::location append_memory(const process_memory& memory, uint64_t address, uint64_t size);
    // A whole file (a /proc file, whose size is known only once read); empty when unreadable.
    minidump::location append_file(const char* path);

    // A stream for the directory; an empty one is left out.
    void add_stream(uint32_t type, minidump::location where);

    // Writes the header (with the time stamp) and the directory. False when any write failed.
    bool finish(uint32_t time_stamp);

private:
    static constexpr uint32_t kMaxStreams = 12;

    int fd_;
    bool ok_ = true;
    uint32_t next_rva_;
    uint32_t stream_count_ = 0;
    uint32_t streams_[kMaxStreams][3] = {};
};

}  // namespace crash
