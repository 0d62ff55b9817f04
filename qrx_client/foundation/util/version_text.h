#pragma once

// The file version of a program or library (four 16-bit numbers: major, minor, build,
// revision) and comparison of version texts such as "1.0.0.10".

#include <cstdint>
#include <string>

// The version record of the module behind `module` (a dlopen handle; null for the running
// program) as major, minor, build, revision; false when the module's file or its record
// cannot be read.
bool get_file_version(void* module, uint16_t out[4]);

// The four numbers in decimal joined by "."; the empty text when the version cannot be read.
std::string get_file_version_text(void* module);

// Splits `text` at "." and reads up to four pieces as ints into out, in order. Places without
// a piece keep what the caller put there; a piece that holds no number gives 0.
void parse_version(const std::string& text, int out[4]);

// Both texts read into zeroed arrays; the first differing part decides: -1 when `first` is
// older, 1 when it is newer, 0 when all four are equal.
int compare_versions(const std::string& first, const std::string& second);
