/*
 * Reads the project's version note from an ELF file on disk. read_from checks that the file is
 * 64-bit and little-endian with the standard section-header size, then reads each section header.
 * It loads each note section of up to 64 KiB and hands it to find_in_notes, which walks the
 * records for owner "QRX", type 1 and an 8-byte descriptor. Every read goes through read_at, which
 * uses pread at explicit offsets.
 */
#include "platform/base/file_version.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <system_error>
#include <vector>

#include "platform/base/folders.h"

namespace platform {

namespace {

constexpr char note_owner[] = "QRX";
constexpr uint32_t note_type = 1;

bool read_at(int fd, void* data, std::size_t size, uint64_t offset) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        // pread leaves the file offset alone; interrupted reads are retried, and zero bytes means
        // the file ends before the asked range.
        const ssize_t n = pread(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<uint64_t>(n);
    }
    return true;
}

// Note names and descriptors are padded to 4 bytes: 3 becomes 4, 4 stays 4, and 5 becomes 8.
std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t{3}; }

// Looks for the record among the notes of one note section.
std::optional<file_version> find_in_notes(const std::vector<char>& notes) {
    std::size_t at = 0;
    // Each record is a 12-byte header followed by the padded name and the padded descriptor.
    while (at + sizeof(Elf64_Nhdr) <= notes.size()) {
        Elf64_Nhdr header;
        std::memcpy(&header, notes.data() + at, sizeof header);
        const std::size_t name_at = at + sizeof header;
        const std::size_t desc_at = name_at + align4(header.n_namesz);
        const std::size_t next = desc_at + align4(header.n_descsz);
        // A record that would run past the section ends the search for this section.
        if (next > notes.size() || next <= at)
            return std::nullopt;
        // sizeof note_owner is 4, so the comparison includes the terminating NUL, as n_namesz
        // does.
        if (header.n_type == note_type && header.n_namesz == sizeof note_owner &&
            std::memcmp(notes.data() + name_at, note_owner, sizeof note_owner) == 0 &&
            header.n_descsz == sizeof(file_version)) {
            file_version version;
            // The four numbers are copied as stored; read_from has already required a
            // little-endian file.
            std::memcpy(version.data(), notes.data() + desc_at, sizeof version);
            return version;
        }
        at = next;
    }
    return std::nullopt;
}

std::optional<file_version> read_from(int fd) {
    Elf64_Ehdr file;
    // Matching e_shentsize makes the Elf64_Shdr stride used below the file's own.
    if (!read_at(fd, &file, sizeof file, 0) || std::memcmp(file.e_ident, ELFMAG, SELFMAG) != 0 ||
        file.e_ident[EI_CLASS] != ELFCLASS64 || file.e_ident[EI_DATA] != ELFDATA2LSB ||
        file.e_shentsize != sizeof(Elf64_Shdr))
        return std::nullopt;
    // A file with no section headers (e_shnum 0) yields no version.
    for (uint16_t i = 0; i < file.e_shnum; ++i) {
        Elf64_Shdr section;
        if (!read_at(fd, &section, sizeof section, file.e_shoff + uint64_t{i} * sizeof section))
            return std::nullopt;
        // Note sections are small; anything large is not ours.
        if (section.sh_type != SHT_NOTE || section.sh_size > 65536)
            continue;
        std::vector<char> notes(section.sh_size);
        if (!read_at(fd, notes.data(), notes.size(), section.sh_offset))
            return std::nullopt;
        if (auto version = find_in_notes(notes))
            return version;
    }
    return std::nullopt;
}

}  // namespace

std::optional<file_version> read_file_version(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    auto version = read_from(fd);
    close(fd);
    return version;
}

std::optional<file_version> program_file_version() {
    try {
        // program_path throws when /proc/self/exe cannot be read; that becomes no version.
        return read_file_version(program_path());
    } catch (const std::system_error&) {
        return std::nullopt;
    }
}

}  // namespace platform
