#include "tests/foundation/crash/minidump_reader.h"

#include <fstream>
#include <iterator>

namespace {

struct cursor {
    const std::vector<uint8_t>& data;
    bool ok = true;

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

std::optional<parsed_dump> read_minidump(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(file)),
                                    std::istreambuf_iterator<char>());
    cursor in{data};
    if (in.u32(0) != 0x504d444d || (in.u32(4) & 0xFFFF) != 0xa793) {
        error = "bad signature or version";
        return std::nullopt;
    }
    parsed_dump dump;
    const uint32_t count = in.u32(8);
    const uint32_t directory = in.u32(12);
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t entry = directory + 12ull * i;
        dump_stream stream{in.u32(entry + 4), in.u32(entry + 8)};
        if (uint64_t{stream.rva} + stream.size > data.size()) {
            error = "stream outside the file";
            return std::nullopt;
        }
        dump.streams[in.u32(entry)] = stream;
    }
    if (dump.streams.count(6)) {
        const uint32_t rva = dump.streams[6].rva;
        dump.exception_thread = in.u32(rva);
        dump.exception_code = in.u32(rva + 8);
        dump.exception_address = in.u64(rva + 24);
        const uint32_t parameters = in.u32(rva + 32);
        if (parameters > 15) {
            error = "more than 15 exception parameters";
            return std::nullopt;
        }
        for (uint32_t i = 0; i < parameters; ++i) {
            dump.exception_parameters.push_back(in.u64(rva + 40 + 8 * i));
        }
        const uint32_t context = in.u32(rva + 164);
        dump.context_rsp = in.u64(context + 0x98);
        dump.context_rip = in.u64(context + 0xF8);
    }
    if (dump.streams.count(3)) {
        const uint32_t rva = dump.streams[3].rva;
        dump.thread_count = in.u32(rva);
        if (dump.thread_count > 0) {
            dump.stack_start = in.u64(rva + 4 + 24);
            dump.stack_size = in.u32(rva + 4 + 32);
            const uint32_t stack_rva = in.u32(rva + 4 + 36);
            for (uint32_t i = 0; in.ok && i < dump.stack_size; ++i) {
                dump.stack_bytes.push_back(static_cast<uint8_t>(in.read(stack_rva + i, 1)));
            }
        }
    }
    if (dump.streams.count(4)) {
        const uint32_t rva = dump.streams[4].rva;
        const uint32_t modules = in.u32(rva);
        for (uint32_t i = 0; in.ok && i < modules; ++i) {
            dump.module_names.push_back(in.string_at(in.u32(rva + 4 + 108 * i + 20)));
        }
    }
    if (!in.ok) {
        error = "a record runs past the end of the file";
        return std::nullopt;
    }
    return dump;
}
