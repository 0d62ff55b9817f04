#pragma once
// What a crash report needs of an ELF image mapped into a process: whether the mapping is an
// image at all, the size it spans in memory and its GNU build id. Read from the mapped headers
// through process_memory, so it is safe inside a fatal-signal handler.

#include <cstdint>

#include "platform/crash/process_memory.h"

namespace crash {

struct elf_image {
    // From the lowest to the highest address its loadable segments take, page-aligned: the
    // zero-filled tail (.bss) included.
    uint64_t size;
    uint8_t build_id[64];
    uint32_t build_id_size;  // 0: the image has no build id
};

// False when the memory at base does not hold a 64-bit ELF header with loadable segments.
bool read_elf_image(const process_memory& memory, uint64_t base, uint64_t page_size,
                    elf_image& out);

}  // namespace crash
