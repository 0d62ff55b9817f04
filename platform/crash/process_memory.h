#pragma once
// Reads the memory of a process, its own or a traced one, through /proc/<pid>/mem: an address
// that is not mapped gives an error instead of a fault, so a crash report can read whatever a
// register points at. Safe inside a fatal-signal handler.

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

namespace crash {

class process_memory {
public:
    explicit process_memory(pid_t pid);
    ~process_memory();
    process_memory(const process_memory&) = delete;
    process_memory& operator=(const process_memory&) = delete;

    // False when the process's memory cannot be opened (gone, or not ours to read).
    bool ok() const { return fd_ >= 0; }

    // All size bytes at address into out, or false.
    bool read(uint64_t address, void* out, size_t size) const;

    // Copies size bytes at address into the file fd at offset; false when any part could not be
    // read or written.
    bool copy_to_file(uint64_t address, uint64_t size, int fd, uint64_t offset) const;

private:
    int fd_;
};

}  // namespace crash
