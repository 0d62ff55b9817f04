#include "platform/crash/minidump_writer.h"

#include "platform/crash/crash_codes.h"
#include "platform/crash/process_facts.h"
#include "platform/crash/signal_safe_text.h"

#include <cstring>
#include <sys/utsname.h>

namespace crash {
namespace {

using namespace minidump;

// Little-endian field writer over a fixed record.
class record {
public:
    record(uint8_t* data, uint32_t size) : data_(data), size_(size) {
        for (uint32_t i = 0; i < size_; ++i) {
            data_[i] = 0;
        }
    }
    void u16(uint32_t offset, uint16_t value) { put(offset, value, 2); }
    void u32(uint32_t offset, uint32_t value) { put(offset, value, 4); }
    void u64(uint32_t offset, uint64_t value) { put(offset, value, 8); }
    void raw(uint32_t offset, const void* bytes, uint32_t length) {
        const auto* source = static_cast<const uint8_t*>(bytes);
        for (uint32_t i = 0; i < length && offset + i < size_; ++i) {
            data_[offset + i] = source[i];
        }
    }

private:
    void put(uint32_t offset, uint64_t value, int bytes) {
        for (int i = 0; i < bytes && offset + static_cast<uint32_t>(i) < size_; ++i) {
            data_[offset + static_cast<uint32_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        }
    }
    uint8_t* data_;
    uint32_t size_;
};

constexpr uint32_t kMaxModules = 512;
constexpr uint32_t kStreamCount = 5;

struct module_entry {
    uint64_t base;
    uint64_t size;
    uint32_t name_rva;
};

// Everything lives in static storage: the handler may not allocate, and it runs once.
struct dump_scratch {
    module_entry modules[kMaxModules];
    uint32_t module_count;
    uint32_t next_rva;
    int fd;
    bool ok;
    uint8_t context[kContextSize];
    uint8_t buffer[512];
};
dump_scratch g_scratch;

uint32_t align8(uint32_t value) { return (value + 7u) & ~7u; }

// Writes a MINIDUMP_STRING (byte length, UTF-16 units, NUL) of the UTF-8 text at the next RVA.
uint32_t append_string(const char* utf8) {
    dump_scratch& s = g_scratch;
    uint32_t rva = s.next_rva;
    uint32_t units_written = 0;
    uint16_t units[256];
    uint32_t unit_count = 0;
    uint64_t offset = rva + 4;
    auto flush = [&] {
        s.ok = pwrite_all(s.fd, units, unit_count * 2, offset) && s.ok;
        offset += unit_count * 2;
        units_written += unit_count;
        unit_count = 0;
    };
    auto put = [&](uint32_t code_point) {
        if (unit_count + 2 > 256) {
            flush();
        }
        if (code_point >= 0x10000) {
            code_point -= 0x10000;
            units[unit_count++] = static_cast<uint16_t>(0xD800 + (code_point >> 10));
            units[unit_count++] = static_cast<uint16_t>(0xDC00 + (code_point & 0x3FF));
        } else {
            units[unit_count++] = static_cast<uint16_t>(code_point);
        }
    };
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p != 0) {
        uint32_t c = *p++;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
        for (; extra > 0 && (*p & 0xC0) == 0x80; --extra) {
            c = (c << 6) | (*p++ & 0x3F);
        }
        put(extra == 0 ? c : 0xFFFD);
    }
    flush();
    uint16_t terminator = 0;
    s.ok = pwrite_all(s.fd, &terminator, 2, offset) && s.ok;
    uint32_t byte_length = units_written * 2;
    s.ok = pwrite_all(s.fd, &byte_length, 4, rva) && s.ok;
    s.next_rva = align8(rva + 4 + byte_length + 2);
    return rva;
}

void collect_module(const mapped_module& module, void*) {
    dump_scratch& s = g_scratch;
    if (s.module_count >= kMaxModules) {
        return;
    }
    module_entry& entry = s.modules[s.module_count++];
    entry.base = module.base;
    entry.size = module.end - module.base;
    entry.name_rva = append_string(module.path);
}

void fill_context(const ucontext_t* uc) {
    record ctx(g_scratch.context, kContextSize);
    const greg_t* r = uc->uc_mcontext.gregs;
    ctx.u32(0x30, 0x0010000B);  // AMD64: control, integer and floating point
    ctx.u16(0x38, static_cast<uint16_t>(r[REG_CSGSFS] & 0xFFFF));
    ctx.u32(0x44, static_cast<uint32_t>(r[REG_EFL]));
    const int order[16] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
                           REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15};
    for (uint32_t i = 0; i < 16; ++i) {
        ctx.u64(0x78 + 8 * i, static_cast<uint64_t>(r[order[i]]));
    }
    ctx.u64(kContextRipOffset, static_cast<uint64_t>(r[REG_RIP]));
    if (uc->uc_mcontext.fpregs != nullptr) {
        ctx.u32(0x34, uc->uc_mcontext.fpregs->mxcsr);
        ctx.raw(0x100, uc->uc_mcontext.fpregs, 512);  // the FXSAVE area, as the format keeps it
    }
}

void write_system_info(uint32_t rva, uint32_t csd_rva) {
    dump_scratch& s = g_scratch;
    record info(s.buffer, kSystemInfoSize);
    info.u16(0, 9);  // x86-64
    info.u16(2, 6);
    s.buffer[6] = static_cast<uint8_t>(remembered_processor_count() & 0xFF);
    struct utsname names {};
    uint32_t major = 0, minor = 0, build = 0;
    if (::uname(&names) == 0) {
        const char* cursor = names.release;
        major = static_cast<uint32_t>(parse_unsigned(cursor, 10));
        cursor += *cursor == '.' ? 1 : 0;
        minor = static_cast<uint32_t>(parse_unsigned(cursor, 10));
        cursor += *cursor == '.' ? 1 : 0;
        build = static_cast<uint32_t>(parse_unsigned(cursor, 10));
    }
    info.u32(8, major);
    info.u32(12, minor);
    info.u32(16, build);
    info.u32(20, 0x8201);  // Linux, as readers of the format name it
    info.u32(24, csd_rva);
    s.ok = pwrite_all(s.fd, s.buffer, kSystemInfoSize, rva) && s.ok;
}

}  // namespace

bool write_minidump(int fd, const fault_record& fault) {
    dump_scratch& s = g_scratch;
    s.fd = fd;
    s.ok = true;
    s.module_count = 0;

    const uint32_t directory_rva = kHeaderSize;
    const uint32_t system_rva = directory_rva + kStreamCount * kDirectoryEntrySize;
    s.next_rva = align8(system_rva + kSystemInfoSize);
    struct utsname names {};
    char csd[400];
    fixed_text csd_text(csd, sizeof csd);
    if (::uname(&names) == 0) {
        csd_text.str(names.sysname).ch(' ').str(names.release).ch(' ').str(names.version);
    }
    const uint32_t csd_rva = append_string(csd);
    const uint32_t exception_rva = s.next_rva;
    const uint32_t context_rva = align8(exception_rva + kExceptionStreamSize);
    const uint32_t thread_list_rva = align8(context_rva + kContextSize);
    const uint32_t thread_list_size = 4 + kThreadSize;
    const uint32_t memory_list_rva = align8(thread_list_rva + thread_list_size);
    const uint32_t memory_list_size = 4 + kMemoryDescriptorSize;
    s.next_rva = align8(memory_list_rva + memory_list_size);

    // Module names go right after the fixed streams; the module list follows them.
    for_each_module(collect_module, nullptr);
    const uint32_t module_list_rva = s.next_rva;
    const uint32_t module_list_size = 4 + s.module_count * kModuleSize;
    const uint32_t stack_rva = align8(module_list_rva + module_list_size);

    // The faulting thread's stack: from the red zone below its pointer up to 64 KiB above it,
    // within the mapping that holds it.
    const uint64_t stack_pointer = static_cast<uint64_t>(fault.context->uc_mcontext.gregs[REG_RSP]);
    uint64_t map_start = 0, map_end = 0, stack_start = 0, stack_size = 0;
    if (find_mapping(stack_pointer, map_start, map_end)) {
        stack_start = stack_pointer - kStackBelowPointer < map_start
                          ? map_start
                          : stack_pointer - kStackBelowPointer;
        uint64_t stack_end = stack_pointer + kStackAbovePointer > map_end
                                 ? map_end
                                 : stack_pointer + kStackAbovePointer;
        stack_size = stack_end - stack_start;
    }
    if (stack_size > 0 &&
        !pwrite_all(fd, reinterpret_cast<const void*>(stack_start), stack_size, stack_rva)) {
        stack_size = 0;  // unreadable after all: describe the thread without its stack
    }

    record header(s.buffer, kHeaderSize);
    header.u32(0, kSignature);
    header.u32(4, kVersion);
    header.u32(8, kStreamCount);
    header.u32(12, directory_rva);
    header.u32(20, 0);
    s.ok = pwrite_all(fd, s.buffer, kHeaderSize, 0) && s.ok;

    const uint32_t streams[kStreamCount][3] = {
        {kSystemInfoStream, kSystemInfoSize, system_rva},
        {kExceptionStream, kExceptionStreamSize, exception_rva},
        {kThreadListStream, thread_list_size, thread_list_rva},
        {kMemoryListStream, memory_list_size, memory_list_rva},
        {kModuleListStream, module_list_size, module_list_rva},
    };
    record directory(s.buffer, kStreamCount * kDirectoryEntrySize);
    for (uint32_t i = 0; i < kStreamCount; ++i) {
        directory.u32(i * 12, streams[i][0]);
        directory.u32(i * 12 + 4, streams[i][1]);
        directory.u32(i * 12 + 8, streams[i][2]);
    }
    s.ok = pwrite_all(fd, s.buffer, kStreamCount * kDirectoryEntrySize, directory_rva) && s.ok;

    write_system_info(system_rva, csd_rva);

    record exception(s.buffer, kExceptionStreamSize);
    exception.u32(0, static_cast<uint32_t>(fault.thread_id));
    exception.u32(8, fault.exception_code);
    exception.u64(24, fault.exception_address);
    if (fault.data_address != 0 && (fault.exception_code == kCodeAccessViolation ||
                                    fault.exception_code == kCodeInPageError)) {
        // The access kind from the page fault's error code (write bit, instruction-fetch bit),
        // as the format numbers it: 0 read, 1 write, 8 execute; then the address accessed.
        const greg_t error = fault.context->uc_mcontext.gregs[REG_ERR];
        exception.u32(32, 2);
        exception.u64(40, (error & 0x10) != 0 ? 8 : (error & 0x2) != 0 ? 1 : 0);
        exception.u64(48, fault.data_address);
    }
    exception.u32(160, kContextSize);
    exception.u32(164, context_rva);
    s.ok = pwrite_all(fd, s.buffer, kExceptionStreamSize, exception_rva) && s.ok;

    fill_context(fault.context);
    s.ok = pwrite_all(fd, s.context, kContextSize, context_rva) && s.ok;

    record threads(s.buffer, thread_list_size);
    threads.u32(0, 1);
    threads.u32(4, static_cast<uint32_t>(fault.thread_id));
    threads.u64(4 + 24, stack_start);
    threads.u32(4 + 32, static_cast<uint32_t>(stack_size));
    threads.u32(4 + 36, stack_rva);
    threads.u32(4 + 40, kContextSize);
    threads.u32(4 + 44, context_rva);
    s.ok = pwrite_all(fd, s.buffer, thread_list_size, thread_list_rva) && s.ok;

    record memory(s.buffer, memory_list_size);
    memory.u32(0, 1);
    memory.u64(4, stack_start);
    memory.u32(12, static_cast<uint32_t>(stack_size));
    memory.u32(16, stack_rva);
    s.ok = pwrite_all(fd, s.buffer, memory_list_size, memory_list_rva) && s.ok;

    uint32_t count = s.module_count;
    s.ok = pwrite_all(fd, &count, 4, module_list_rva) && s.ok;
    for (uint32_t i = 0; i < s.module_count; ++i) {
        record module(s.buffer, kModuleSize);
        module.u64(0, s.modules[i].base);
        module.u32(8, static_cast<uint32_t>(s.modules[i].size));
        module.u32(20, s.modules[i].name_rva);
        s.ok = pwrite_all(fd, s.buffer, kModuleSize, module_list_rva + 4 + i * kModuleSize) && s.ok;
    }
    return s.ok;
}

}  // namespace crash
