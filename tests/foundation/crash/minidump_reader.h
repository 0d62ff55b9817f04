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

struct dump_thread {
    uint32_t id = 0;
    uint64_t stack_start = 0;
    std::vector<uint8_t> stack;
    uint64_t rip = 0;
    uint64_t rsp = 0;
};

struct dump_module {
    std::u16string name;
    uint64_t base = 0;
    uint32_t size = 0;
    std::vector<uint8_t> build_id;  // from a "BpEL" CodeView record; empty without one
};

struct dump_memory {
    uint64_t start = 0;
    std::vector<uint8_t> bytes;
};

struct parsed_dump {
    std::map<uint32_t, dump_stream> streams;  // by stream type
    uint32_t time_stamp = 0;
    uint32_t exception_code = 0;
    uint32_t exception_flags = 0;
    uint64_t exception_address = 0;
    uint32_t exception_thread = 0;
    std::vector<uint64_t> exception_parameters;
    uint64_t context_rip = 0;  // the exception's context
    uint64_t context_rsp = 0;
    std::vector<dump_thread> threads;
    std::vector<dump_memory> memory;
    std::vector<dump_module> modules;
    uint32_t misc_flags = 0;
    uint32_t misc_process_id = 0;
    std::string vendor;                     // the processor vendor of the system information
    std::map<uint32_t, std::string> texts;  // the Linux streams, by type

    const dump_thread* thread(uint32_t id) const;
    // The memory the dump holds at address, or nothing.
    std::optional<uint8_t> byte_at(uint64_t address) const;
};

// Empty when the file is not a well-formed dump (signature, version, every stream inside it).
std::optional<parsed_dump> read_minidump(const std::string& path, std::string& error);
