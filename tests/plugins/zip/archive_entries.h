#pragma once

// What an archive holds, read back with libzip: entry name -> bytes.

#include <filesystem>
#include <map>
#include <string>

// Empty when the archive cannot be opened or fails libzip's consistency check.
std::map<std::string, std::string> archive_entries(const std::filesystem::path& archive);
