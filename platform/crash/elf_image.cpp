/*
 * Reads an ELF image's headers out of a process's memory. read_elf_image checks the 64-bit header
 * and loads the program headers into a static array. It then derives the span of the loadable
 * segments and the load bias, and hands each note segment to find_build_id until one yields a GNU
 * build id. Both functions use static buffers, so calls must not overlap.
 */
#include "platform/crash/elf_image.h"

#include <elf.h>

namespace crash {
namespace {

// An image with more program headers than this fails is_elf_header, which keeps the read within
// segments.
constexpr uint32_t kMaxProgramHeaders = 64;
constexpr uint64_t kMaxNotesRead = 4096;

bool is_elf_header(const Elf64_Ehdr& header) {
    return header.e_ident[EI_MAG0] == ELFMAG0 && header.e_ident[EI_MAG1] == ELFMAG1 &&
           header.e_ident[EI_MAG2] == ELFMAG2 && header.e_ident[EI_MAG3] == ELFMAG3 &&
           header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_phentsize == sizeof(Elf64_Phdr) &&
           header.e_phnum > 0 && header.e_phnum <= kMaxProgramHeaders;
}

uint64_t align4(uint64_t value) { return (value + 3u) & ~uint64_t{3}; }

// Looks through one note segment for the GNU build id.
bool find_build_id(const process_memory& memory, uint64_t address, uint64_t size, elf_image& out) {
    static uint8_t notes[kMaxNotesRead];
    if (size > kMaxNotesRead) {
        size = kMaxNotesRead;
    }
    if (!memory.read(address, notes, size)) {
        return false;
    }
    // A note is a 12-byte header, then a name and a descriptor, each padded to 4 bytes. A GNU
    // build id with namesz 4 and descsz 20 has its name at 12, its descriptor at 16 and the next
    // note at 36.
    for (uint64_t offset = 0; offset + sizeof(Elf64_Nhdr) <= size;) {
        Elf64_Nhdr note;
        const uint8_t* at = notes + offset;
        // Copied byte by byte, so the header is read whatever the alignment of offset.
        for (uint32_t i = 0; i < sizeof note; ++i) {
            reinterpret_cast<uint8_t*>(&note)[i] = at[i];
        }
        const uint64_t name_offset = offset + sizeof note;
        const uint64_t desc_offset = name_offset + align4(note.n_namesz);
        const uint64_t next = desc_offset + align4(note.n_descsz);
        // A note running past the bytes read ends the search.
        if (next > size) {
            return false;
        }
        const uint8_t* name = notes + name_offset;
        if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && name[0] == 'G' &&
            name[1] == 'N' && name[2] == 'U' && name[3] == '\0' && note.n_descsz > 0 &&
            note.n_descsz <= sizeof out.build_id) {
            for (uint32_t i = 0; i < note.n_descsz; ++i) {
                out.build_id[i] = notes[desc_offset + i];
            }
            out.build_id_size = note.n_descsz;
            return true;
        }
        offset = next;
    }
    return false;
}

}  // namespace

bool read_elf_image(const process_memory& memory, uint64_t base, uint64_t page_size,
                    elf_image& out) {
    out.size = 0;
    out.build_id_size = 0;
    Elf64_Ehdr header;
    if (!memory.read(base, &header, sizeof header) || !is_elf_header(header)) {
        return false;
    }
    static Elf64_Phdr segments[kMaxProgramHeaders];
    if (!memory.read(base + header.e_phoff, segments, header.e_phnum * sizeof(Elf64_Phdr))) {
        return false;
    }
    // The image's first loadable segment is mapped at base; every address in the headers is
    // relative to the same load bias.
    uint64_t low = UINT64_MAX, high = 0;
    for (uint32_t i = 0; i < header.e_phnum; ++i) {
        if (segments[i].p_type == PT_LOAD) {
            // With 4096-byte pages, segments at 0 (memsz 0x1000) and 0x2e10 (memsz 0x1300) give
            // low 0 and high 0x4110, so size rounds to 0x5000.
            const uint64_t start = segments[i].p_vaddr & ~(page_size - 1);
            low = start < low ? start : low;
            const uint64_t end = segments[i].p_vaddr + segments[i].p_memsz;
            high = end > high ? end : high;
        }
    }
    if (low >= high) {
        return false;
    }
    out.size = ((high + page_size - 1) & ~(page_size - 1)) - low;
    // With low 0 the bias equals base; an image whose lowest segment is at 0x400000 and is mapped
    // there has bias 0.
    const uint64_t bias = base - low;
    for (uint32_t i = 0; i < header.e_phnum && out.build_id_size == 0; ++i) {
        if (segments[i].p_type == PT_NOTE) {
            // A note segment that cannot be read or holds no build id leaves build_id_size at 0,
            // and the loop moves to the next one.
            find_build_id(memory, bias + segments[i].p_vaddr, segments[i].p_memsz, out);
        }
    }
    return true;
}

}  // namespace crash
