#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The version every program and plug-in of the project carries: four 16-bit numbers
// (major, minor, patch, tweak) set by the build from the one project version.
//
// The record is an ELF note in each binary that links this library: section
// ".note.qrx.version", owner "QRX", type 1, a descriptor of four little-endian 16-bit
// numbers. It is read from the file on disk, so one program can read another's version.
using file_version = std::array<uint16_t, 4>;

// The version record of the ELF file at `path`; none when the file cannot be read, is not
// an ELF file of this machine or carries no record.
std::optional<file_version> read_file_version(const std::string& path);

// The version record of the running program.
std::optional<file_version> program_file_version();

}  // namespace platform
