/*
 * Opens /proc/<pid>/mem once and treats it as a file whose offsets are addresses. read and
 * copy_to_file are therefore positional reads that fail on unmapped ranges instead of faulting.
 */
#include "platform/crash/process_memory.h"

#include "platform/crash/signal_safe_text.h"

#include <fcntl.h>
#include <unistd.h>

namespace crash {

process_memory::process_memory(pid_t pid) {
    char path[64];
    fixed_text text(path, sizeof path);
    text.str("/proc/").dec(pid).str("/mem");
    fd_ = ::open(path, O_RDONLY | O_CLOEXEC);
}

process_memory::~process_memory() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool process_memory::read(uint64_t address, void* out, size_t size) const {
    return fd_ >= 0 && pread_all(fd_, out, size, address);
}

bool process_memory::copy_to_file(uint64_t address, uint64_t size, int fd, uint64_t offset) const {
    // One static buffer: the handler runs once, and the alternate signal stack is small.
    static char chunk[16384];
    // Copies in chunks of at most 16 KiB, so 40000 bytes go as 16384, 16384 and 7232. The first
    // failure stops the copy, leaving the earlier chunks written.
    while (size > 0) {
        const size_t part = size < sizeof chunk ? static_cast<size_t>(size) : sizeof chunk;
        if (!read(address, chunk, part) || !pwrite_all(fd, chunk, part, offset)) {
            return false;
        }
        address += part;
        offset += part;
        size -= part;
    }
    return true;
}

}  // namespace crash
