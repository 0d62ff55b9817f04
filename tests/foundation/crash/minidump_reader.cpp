/*
 * Parses a minidump file read whole into memory into a parsed_dump. cursor reads little-endian
 * values at file offsets and clears its ok flag instead of reading past the data. read_minidump
 * checks the signature and version, walks the stream directory to record every stream by type,
 * then decodes the exception, thread, memory, module, misc and system information streams it
 * finds. Its loops stop once a read fails, and one check of ok at the end turns any out-of-range
 * read into an error. parsed_dump::thread and byte_at then search the decoded threads and memory
 * ranges.
 */
#include "tests/foundation/crash/minidump_reader.h"

#include <fstream>
#include <iterator>

namespace {

constexpr uint32_t kThreadList = 3, kModuleList = 4, kMemoryList = 5, kException = 6,
                   kSystemInfo = 7, kMiscInfo = 15;
// Offsets of the stack pointer and instruction pointer inside a CPU context record, used both for
// the exception's context and for each thread's.
constexpr uint32_t kContextRsp = 0x98, kContextRip = 0xF8;

struct cursor {
    const std::vector<uint8_t>& data;
    bool ok = true;

    // Little-endian: bytes are folded from the last to the first, so 0x01 0x02 read with bytes 2
    // give 0x0201. A read past the end returns 0 and clears ok, which stays cleared.
    uint64_t read(uint64_t offset, int bytes) {
        if (offset + static_cast<uint64_t>(bytes) > data.size()) {
            ok = false;
            return 0;
        }
        uint64_t value = 0;
        for (int i = bytes - 1; i >= 0; --i) {
            value = (value << 8) | data[offset + static_cast<uint64_t>(i)];
        }
        return value;
    }
    uint32_t u32(uint64_t offset) { return static_cast<uint32_t>(read(offset, 4)); }
    uint64_t u64(uint64_t offset) { return read(offset, 8); }
    std::vector<uint8_t> bytes(uint64_t offset, uint64_t size) {
        if (offset + size > data.size()) {
            ok = false;
            return {};
        }
        return std::vector<uint8_t>(data.begin() + static_cast<long>(offset),
                                    data.begin() + static_cast<long>(offset + size));
    }
    // A string is its length in bytes followed by UTF-16 units, so a length of 10 gives five
    // characters; an odd last byte is dropped.
    std::u16string string_at(uint32_t rva) {
        const uint32_t length = u32(rva);
        std::u16string text;
        for (uint32_t i = 0; ok && i < length / 2; ++i) {
            text.push_back(static_cast<char16_t>(read(rva + 4 + 2 * i, 2)));
        }
        return text;
    }
};

}  // namespace

const dump_thread* parsed_dump::thread(uint32_t id) const {
    for (const auto& t : threads) {
        if (t.id == id) {
            return &t;
        }
    }
    return nullptr;
}

std::optional<uint8_t> parsed_dump::byte_at(uint64_t address) const {
    for (const auto& range : memory) {
        // start <= address is tested first so that address - start cannot wrap; a range at 0x1000
        // of 16 bytes holds 0x100F but not 0x1010. The first range that holds the address wins.
        if (range.start <= address && address - range.start < range.bytes.size()) {
            return range.bytes[address - range.start];
        }
    }
    return std::nullopt;
}

std::optional<parsed_dump> read_minidump(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    cursor in{data};
    // Only the low 16 bits of the second word are compared with the version; its high bits may
    // hold anything.
    if (in.u32(0) != 0x504d444d || (in.u32(4) & 0xFFFF) != 0xa793) {
        error = "bad signature or version";
        return std::nullopt;
    }
    parsed_dump dump;
    const uint32_t count = in.u32(8);
    const uint32_t directory = in.u32(12);
    dump.time_stamp = in.u32(20);
    for (uint32_t i = 0; i < count; ++i) {
        // Directory entries are 12 bytes each, holding type, size and rva; with the directory at
        // 32, entry 2 starts at 56.
        const uint64_t entry = directory + 12ull * i;
        const uint32_t type = in.u32(entry);
        dump_stream stream{in.u32(entry + 4), in.u32(entry + 8)};
        if (uint64_t{stream.rva} + stream.size > data.size()) {
            error = "stream outside the file";
            return std::nullopt;
        }
        // emplace keeps the first stream of a type and reports false on a second, which refuses
        // the whole dump.
        if (!dump.streams.emplace(type, stream).second) {
            error = "a stream type appears twice";
            return std::nullopt;
        }
        // Streams with a type in this range are copied whole as text, keyed by type.
        if (type >= 0x47670000 && type < 0x47680000) {
            const auto text = in.bytes(stream.rva, stream.size);
            dump.texts[type] = std::string(text.begin(), text.end());
        }
    }
    if (dump.streams.count(kException)) {
        const uint32_t rva = dump.streams[kException].rva;
        dump.exception_thread = in.u32(rva);
        dump.exception_code = in.u32(rva + 8);
        dump.exception_flags = in.u32(rva + 12);
        dump.exception_address = in.u64(rva + 24);
        const uint32_t parameters = in.u32(rva + 32);
        if (parameters > 15) {
            error = "more than 15 exception parameters";
            return std::nullopt;
        }
        for (uint32_t i = 0; i < parameters; ++i) {
            dump.exception_parameters.push_back(in.u64(rva + 40 + 8 * i));
        }
        // The exception's context is found through the rva at offset 164 of the stream; its rip
        // and rsp sit at the same offsets as in a thread's context.
        const uint32_t context = in.u32(rva + 164);
        dump.context_rsp = in.u64(context + kContextRsp);
        dump.context_rip = in.u64(context + kContextRip);
    }
    if (dump.streams.count(kThreadList)) {
        const uint32_t rva = dump.streams[kThreadList].rva;
        const uint32_t threads = in.u32(rva);
        for (uint32_t i = 0; in.ok && i < threads; ++i) {
            // Thread entries are 48 bytes: the stack's start address at 24, its size and rva at 32
            // and 36, and the context's rva at 44.
            const uint64_t entry = rva + 4 + 48ull * i;
            dump_thread thread;
            thread.id = in.u32(entry);
            thread.stack_start = in.u64(entry + 24);
            thread.stack = in.bytes(in.u32(entry + 36), in.u32(entry + 32));
            const uint32_t context = in.u32(entry + 44);
            thread.rsp = in.u64(context + kContextRsp);
            thread.rip = in.u64(context + kContextRip);
            dump.threads.push_back(std::move(thread));
        }
    }
    if (dump.streams.count(kMemoryList)) {
        const uint32_t rva = dump.streams[kMemoryList].rva;
        const uint32_t ranges = in.u32(rva);
        for (uint32_t i = 0; in.ok && i < ranges; ++i) {
            // Memory entries are 16 bytes: the start address, then the size and rva of its bytes.
            const uint64_t entry = rva + 4 + 16ull * i;
            dump.memory.push_back({in.u64(entry), in.bytes(in.u32(entry + 12), in.u32(entry + 8))});
        }
    }
    if (dump.streams.count(kModuleList)) {
        const uint32_t rva = dump.streams[kModuleList].rva;
        const uint32_t modules = in.u32(rva);
        for (uint32_t i = 0; in.ok && i < modules; ++i) {
            // Module entries are 108 bytes; the name's rva is at 20, and the CodeView record's
            // size and rva at 76 and 80.
            const uint64_t entry = rva + 4 + 108ull * i;
            dump_module module;
            module.base = in.u64(entry);
            module.size = in.u32(entry + 8);
            module.name = in.string_at(in.u32(entry + 20));
            const uint32_t cv_size = in.u32(entry + 76);
            const uint32_t cv_rva = in.u32(entry + 80);
            // Only a CodeView record longer than 4 bytes that starts with the expected tag gives a
            // build id, which is the rest of the record after that tag.
            if (cv_size > 4 && in.u32(cv_rva) == 0x4270454c) {
                module.build_id = in.bytes(cv_rva + 4, cv_size - 4);
            }
            dump.modules.push_back(std::move(module));
        }
    }
    if (dump.streams.count(kMiscInfo)) {
        const uint32_t rva = dump.streams[kMiscInfo].rva;
        dump.misc_flags = in.u32(rva + 4);
        dump.misc_process_id = in.u32(rva + 8);
    }
    if (dump.streams.count(kSystemInfo)) {
        const auto vendor = in.bytes(dump.streams[kSystemInfo].rva + 32, 12);
        dump.vendor = std::string(vendor.begin(), vendor.end());
    }
    // This one check covers every read above: any read outside the file cleared ok and refuses the
    // dump, even when the loops ended early.
    if (!in.ok) {
        error = "a record runs past the end of the file";
        return std::nullopt;
    }
    return dump;
}
