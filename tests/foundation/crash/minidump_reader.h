#pragma once
// A small reader of the minidump format, written from the format's public description, to
// check what the crash capture wrote.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct dump_stream {
    uint32_t size;
    uint32_t rva;
};

struct parsed_dump {
    std::map<uint32_t, dump_stream> streams;  // by stream type
    uint32_t exception_code = 0;
    uint64_t exception_address = 0;
    uint32_t exception_thread = 0;
    std::vector<uint64_t> exception_parameters;
    uint64_t context_rip = 0;
    uint64_t context_rsp = 0;
    uint32_t thread_count = 0;
    uint64_t stack_start = 0;
    uint32_t stack_size = 0;
    std::vector<uint8_t> stack_bytes;
    std::vector<std::u16string> module_names;
};

// Empty when the file is not a well-formed dump (signature, version, every stream inside it).
std::optional<parsed_dump> read_minidump(const std::string& path, std::string& error);
