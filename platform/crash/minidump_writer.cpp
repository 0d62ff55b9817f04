/*
 * Writes a whole minidump in one pass through dump_file. It writes system and misc info, then the
 * thread list, whose first context the exception stream points to, then the code around the
 * faulting instruction. The memory list, the module list and three /proc files follow, and finish
 * writes the header last. Stacks and the code range are recorded in g_scratch as they are copied,
 * and write_memory_list lists only what was recorded before it, so that order must hold. Module
 * names and build ids are appended during the mapping walk, ahead of the module list that points
 * at them.
 */
#include "platform/crash/minidump_writer.h"

#include "platform/crash/dump_file.h"
#include "platform/crash/elf_image.h"
#include "platform/crash/minidump_format.h"
#include "platform/crash/process_facts.h"
#include "platform/crash/process_memory.h"
#include "platform/crash/signal_safe_text.h"

#include <cpuid.h>
#include <csignal>
#include <ctime>
#include <sys/utsname.h>

namespace crash {
namespace {

using namespace minidump;

// Image mappings past this many are left out of the module list.
constexpr uint32_t kMaxModules = 512;

struct module_entry {
    uint64_t base;
    uint64_t size;
    uint32_t name_rva;
    location code_view;
};

struct memory_range {
    uint64_t start;
    location bytes;
};

// Everything lives in static storage: the handler may not allocate, and it runs once.
struct writer_scratch {
    module_entry modules[kMaxModules];
    uint32_t module_count;
    // Holds one stack per thread plus the single code range from copy_code.
    memory_range memory[kMaxThreads + 1];
    uint32_t memory_count;
    uint8_t context[kContextSize];
    // Big enough for a module record or a CodeView record of 4 + 64 build-id bytes.
    uint8_t buffer[kModuleSize + 64];
};
writer_scratch g_scratch;

void fill_context(const thread_state& thread, record& ctx) {
    const user_regs_struct& r = thread.registers;
    // The floating-point flag is set only when float state was read; otherwise the FXSAVE area
    // stays zero.
    ctx.u32(kContextFlagsOffset, kContextAmd64 | kContextControl | kContextInteger |
                                     kContextSegments |
                                     (thread.has_float_state ? kContextFloatingPoint : 0));
    const unsigned long long segments[6] = {r.cs, r.ds, r.es, r.fs, r.gs, r.ss};
    for (uint32_t i = 0; i < 6; ++i) {
        ctx.u16(kContextSegCsOffset + 2 * i, static_cast<uint16_t>(segments[i]));
    }
    ctx.u32(kContextEflagsOffset, static_cast<uint32_t>(r.eflags));
    const unsigned long long integers[16] = {r.rax, r.rcx, r.rdx, r.rbx, r.rsp, r.rbp,
                                             r.rsi, r.rdi, r.r8,  r.r9,  r.r10, r.r11,
                                             r.r12, r.r13, r.r14, r.r15};
    // The registers go at 8-byte steps in the order above, so rsp, the fifth, lands at 0x78 + 4 *
    // 8 = 0x98, which is kContextRspOffset.
    for (uint32_t i = 0; i < 16; ++i) {
        ctx.u64(kContextRaxOffset + 8 * i, integers[i]);
    }
    ctx.u64(kContextRipOffset, r.rip);
    if (thread.has_float_state) {
        ctx.u32(kContextMxcsrOffset, thread.float_state.mxcsr);
        ctx.raw(kContextFloatSaveOffset, &thread.float_state, kFloatSaveSize);
    }
}

// The readable mapping that holds address; or, with a reach, the readable mapping that starts
// at most reach bytes above it (a stack pointer in the guard below its stack).
struct span_search {
    uint64_t address;
    uint64_t reach;
    uint64_t start;
    uint64_t end;
    bool found;
};

void visit_for_span(const memory_mapping& mapping, void* user) {
    auto& search = *static_cast<span_search*>(user);
    // The first matching mapping wins, and later ones are skipped.
    if (search.found || !mapping.readable) {
        return;
    }
    const bool holds = mapping.start <= search.address && search.address < mapping.end;
    // Evaluated only when the address is below the mapping, so the subtraction cannot wrap.
    const bool just_above =
        mapping.start > search.address && mapping.start - search.address <= search.reach;
    if (holds || just_above) {
        search.start = mapping.start;
        search.end = mapping.end;
        search.found = true;
    }
}

bool find_readable_span(pid_t pid, uint64_t address, uint64_t reach, uint64_t& start,
                        uint64_t& end) {
    span_search search{address, reach, 0, 0, false};
    for_each_mapping(pid, visit_for_span, &search);
    start = search.start;
    end = search.end;
    return search.found;
}

// A thread's stack: from the red zone below its pointer up to 64 KiB above it, within the
// mapping that holds it. A pointer that ran into the guard takes the stack mapping above it,
// so an overflowing thread keeps the frames that overflowed.
memory_range copy_stack(dump_file& file, const process_memory& memory, pid_t pid,
                        uint64_t stack_pointer) {
    uint64_t map_start = 0, map_end = 0;
    if (!find_readable_span(pid, stack_pointer, kGuardReach, map_start, map_end)) {
        return {0, {0, 0}};
    }
    // A wrapped difference is replaced on the next line, which picks map_start whenever fewer than
    // kStackBelowPointer bytes of the mapping lie below the pointer.
    uint64_t start = stack_pointer - kStackBelowPointer;
    start = stack_pointer < map_start + kStackBelowPointer ? map_start : start;
    // For a pointer in the guard, start is map_start, which is above the pointer. The copy then
    // runs kStackAbovePointer bytes from map_start, capped at map_end.
    const uint64_t above = (stack_pointer > start ? stack_pointer : start) + kStackAbovePointer;
    const uint64_t end = above > map_end ? map_end : above;
    const location bytes = file.append_memory(memory, start, end - start);
    // A stack that could not be copied gets start 0 along with its empty location.
    return {bytes.size == 0 ? 0 : start, bytes};
}

location write_thread_list(dump_file& file, const process_memory& memory,
                           const dump_subject& subject, location& fault_context) {
    writer_scratch& s = g_scratch;
    // In both paths of dump_helper, subject.threads[0] is the faulting thread, so its context
    // becomes the exception's.
    const uint32_t count = subject.thread_count < kMaxThreads ? subject.thread_count : kMaxThreads;
    // The list is reserved first and filled entry by entry, with each thread's context and stack
    // appended after it. Entry i sits at list.rva + 4 + 48 * i.
    const location list = file.reserve(4 + count * kThreadSize);
    file.write_at(list.rva, &count, 4);
    for (uint32_t i = 0; i < count; ++i) {
        const thread_state& thread = subject.threads[i];
        record ctx(s.context, kContextSize);
        fill_context(thread, ctx);
        const location context = file.append(ctx);
        if (i == 0) {
            fault_context = context;
        }
        const memory_range stack = copy_stack(file, memory, subject.pid, thread.registers.rsp);
        if (stack.bytes.size > 0) {
            // The stacks recorded here are the ones write_memory_list lists later.
            s.memory[s.memory_count++] = stack;
        }
        record entry(s.buffer, kThreadSize);
        // Fields not set stay zero. Offset 24 holds the stack's start, 32 its location and 40 the
        // context's location.
        entry.u32(0, static_cast<uint32_t>(thread.thread_id));
        entry.u64(24, stack.start);
        entry.at(32, stack.bytes);
        entry.at(40, context);
        file.write_at(list.rva + 4 + i * kThreadSize, s.buffer, kThreadSize);
    }
    return list;
}

// The code around the faulting instruction, within the mapping that holds it.
void copy_code(dump_file& file, const process_memory& memory, pid_t pid, uint64_t address) {
    uint64_t map_start = 0, map_end = 0;
    if (!find_readable_span(pid, address, 0, map_start, map_end)) {
        return;  // a jump to nowhere: there is no code to keep
    }
    const uint64_t half = kInstructionBytes / 2;
    // Centres kInstructionBytes on the address, then clips at either end of the mapping. An
    // address fewer than half of them above map_start starts the copy at map_start.
    const uint64_t start = address - map_start < half ? map_start : address - half;
    const uint64_t end = map_end - start < kInstructionBytes ? map_end : start + kInstructionBytes;
    const location bytes = file.append_memory(memory, start, end - start);
    if (bytes.size > 0) {
        g_scratch.memory[g_scratch.memory_count++] = {start, bytes};
    }
}

location write_memory_list(dump_file& file) {
    const writer_scratch& s = g_scratch;
    // Must run after every copy_stack and copy_code, since only ranges recorded by then are
    // listed.
    const location list = file.reserve(4 + s.memory_count * kMemoryDescriptorSize);
    file.write_at(list.rva, &s.memory_count, 4);
    for (uint32_t i = 0; i < s.memory_count; ++i) {
        uint8_t descriptor[kMemoryDescriptorSize];
        record entry(descriptor, sizeof descriptor);
        entry.u64(0, s.memory[i].start);
        entry.at(8, s.memory[i].bytes);
        file.write_at(list.rva + 4 + i * kMemoryDescriptorSize, descriptor, sizeof descriptor);
    }
    return list;
}

struct module_search {
    dump_file* file;
    const process_memory* memory;
};

// An ELF image mapped from the start of its file, or the kernel's vdso; data files mapped from
// their start are not modules.
void write_module_entry(const memory_mapping& mapping, void* user) {
    auto& search = *static_cast<module_search*>(user);
    writer_scratch& s = g_scratch;
    const bool vdso = starts_with(mapping.path, "[vdso]");
    // Only readable mappings at file offset 0 with an absolute path, or the vdso, are tried;
    // read_elf_image then rejects anything without an ELF header.
    if (s.module_count >= kMaxModules || !mapping.readable || mapping.offset != 0 ||
        (mapping.path[0] != '/' && !vdso)) {
        return;
    }
    static elf_image image;
    if (!read_elf_image(*search.memory, mapping.start,
                        static_cast<uint64_t>(remembered_page_size()), image)) {
        return;
    }
    // The entry is counted only after the image passed read_elf_image.
    module_entry& entry = s.modules[s.module_count++];
    entry.base = mapping.start;
    entry.size = image.size;
    // The vdso has no file; readers of the format know it by this name.
    entry.name_rva = search.file->append_string(vdso ? "linux-gate.so" : mapping.path);
    entry.code_view = {0, 0};
    if (image.build_id_size > 0) {
        // Sized to the build id, so only 4 + build_id_size bytes are appended.
        record code_view(s.buffer, 4 + image.build_id_size);
        code_view.u32(0, kCodeViewElfBuildId);
        code_view.raw(4, image.build_id, image.build_id_size);
        entry.code_view = search.file->append(code_view);
    }
}

location write_module_list(dump_file& file, const process_memory& memory, pid_t pid) {
    writer_scratch& s = g_scratch;
    module_search search{&file, &memory};
    for_each_mapping(pid, write_module_entry, &search);
    // Reserved only after the walk, once module_count is final.
    const location list = file.reserve(4 + s.module_count * kModuleSize);
    file.write_at(list.rva, &s.module_count, 4);
    for (uint32_t i = 0; i < s.module_count; ++i) {
        record module(s.buffer, kModuleSize);
        module.u64(0, s.modules[i].base);
        module.u32(8, static_cast<uint32_t>(s.modules[i].size));
        module.u32(20, s.modules[i].name_rva);
        module.u32(24, kFixedFileInfoSignature);
        module.u32(28, 0x10000);  // the fixed file information's structure version
        // Other fields stay zero. Offset 76 holds the CodeView record's location, which is empty
        // when the image had no build id.
        module.at(76, s.modules[i].code_view);
        file.write_at(list.rva + 4 + i * kModuleSize, s.buffer, kModuleSize);
    }
    return list;
}

location write_system_info(dump_file& file) {
    struct utsname names {};
    const bool named = ::uname(&names) == 0;
    char csd[400];
    fixed_text csd_text(csd, sizeof csd);
    if (named) {
        // Joins the system name, release and version, separated by spaces.
        csd_text.str(names.sysname).ch(' ').str(names.release).ch(' ').str(names.version);
    }
    const uint32_t csd_rva = file.append_string(csd);

    uint8_t buffer[kSystemInfoSize];
    record info(buffer, sizeof buffer);
    info.u16(0, kArchitectureAmd64);
    // Only the low 8 bits of the processor count fit the field.
    info.u8(6, static_cast<uint8_t>(remembered_processor_count() & 0xFF));
    info.u8(7, 1);  // a workstation
    if (named) {
        const char* cursor = names.release;
        // Up to three dot-separated numbers of the release fill offsets 8, 12 and 16, so a release
        // of 6.1.0-rc gives 6, 1 and 0.
        for (uint32_t offset = 8; offset <= 16; offset += 4) {
            info.u32(offset, static_cast<uint32_t>(parse_unsigned(cursor, 10)));
            cursor += *cursor == '.' ? 1 : 0;
        }
    }
    info.u32(20, kPlatformLinux);
    info.u32(24, csd_rva);
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) != 0) {
        info.u32(32, ebx);  // the vendor's twelve letters, in the order cpuid gives them
        info.u32(36, edx);
        info.u32(40, ecx);
    }
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
        // For eax 0x000906EA, family is 6 and model is 0xE. Family 6 takes the extended model 9,
        // so model becomes 0x9E, and offset 4 holds 0x9E0A with stepping 0xA.
        uint32_t family = (eax >> 8) & 0xF;
        uint32_t model = (eax >> 4) & 0xF;
        if (family == 0xF) {
            family += (eax >> 20) & 0xFF;
        }
        if (family == 0x6 || family >= 0xF) {
            model += ((eax >> 16) & 0xF) << 4;
        }
        info.u16(2, static_cast<uint16_t>(family));
        info.u16(4, static_cast<uint16_t>((model << 8) | (eax & 0xF)));
        info.u32(44, eax);
        info.u32(48, edx);
    }
    if (__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) != 0) {
        info.u32(52, ebx);
    }
    return file.append(info);
}

location write_misc_info(dump_file& file, pid_t pid) {
    uint8_t buffer[kMiscInfoSize];
    record info(buffer, sizeof buffer);
    info.u32(0, kMiscInfoSize);
    uint32_t flags = kMiscProcessId;
    info.u32(8, static_cast<uint32_t>(pid));
    process_times times{};
    if (read_process_times(pid, times) && times.started >= 0) {
        flags |= kMiscProcessTimes;
        info.u32(12, static_cast<uint32_t>(times.started));
        info.u32(16, static_cast<uint32_t>(times.user_seconds));
        info.u32(20, static_cast<uint32_t>(times.kernel_seconds));
    }
    // Written last, once it is known whether the process times were available.
    info.u32(4, flags);
    return file.append(info);
}

location write_exception(dump_file& file, const fault_record& fault, location context) {
    uint8_t buffer[kExceptionStreamSize];
    record exception(buffer, sizeof buffer);
    exception.u32(0, static_cast<uint32_t>(fault.thread_id));
    exception.u32(8, static_cast<uint32_t>(fault.signal_number));
    exception.u32(12, static_cast<uint32_t>(fault.signal_code));
    exception.u64(24, fault.fault_address);
    const bool memory_fault = fault.signal_number == SIGSEGV || fault.signal_number == SIGBUS;
    // A positive code marks a fault raised by the kernel, whose context carries the page fault's
    // error code. A null-pointer write, error 0x6, is recorded as 1.
    if (memory_fault && fault.signal_code > 0) {
        // The access kind from the page fault's error code (write bit, instruction-fetch bit),
        // as the format numbers it: 0 read, 1 write, 8 execute; then the address accessed,
        // a null one included.
        const greg_t error = fault.context->uc_mcontext.gregs[REG_ERR];
        // Two parameters follow: the access kind and the address.
        exception.u32(32, 2);
        exception.u64(40, (error & 0x10) != 0 ? 8 : (error & 0x2) != 0 ? 1 : 0);
        exception.u64(48, fault.fault_address);
    }
    // Points to the faulting thread's context as placed by write_thread_list; the location is
    // empty when the list had no threads.
    exception.at(160, context);
    return file.append(exception);
}

void add_proc_file(dump_file& file, uint32_t type, pid_t pid, const char* name) {
    char path[64];
    fixed_text text(path, sizeof path);
    text.str("/proc/");
    // A pid of 0 reads the system file: cpuinfo gives /proc/cpuinfo, while pid 1234 with status
    // gives /proc/1234/status.
    if (pid > 0) {
        text.dec(pid).ch('/');
    }
    text.str(name);
    // An unreadable or empty file yields an empty location, which add_stream leaves out.
    file.add_stream(type, file.append_file(path));
}

}  // namespace

bool write_minidump(int fd, const dump_subject& subject) {
    writer_scratch& s = g_scratch;
    // g_scratch is static, so counts left from an earlier call are cleared first.
    s.module_count = 0;
    s.memory_count = 0;
    // The wall-clock seconds, read before anything is written, become the header's time stamp.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);

    // Reads the subject's memory; its ok() is part of the final result.
    const process_memory memory(subject.pid);
    dump_file file(fd);
    file.add_stream(kSystemInfoStream, write_system_info(file));
    file.add_stream(kMiscInfoStream, write_misc_info(file, subject.pid));
    location fault_context{0, 0};
    file.add_stream(kThreadListStream, write_thread_list(file, memory, subject, fault_context));
    file.add_stream(kExceptionStream, write_exception(file, *subject.fault, fault_context));
    // Runs after the thread list and before the memory list, so its range joins the stacks in that
    // list.
    copy_code(file, memory, subject.pid, subject.fault->instruction_address);
    file.add_stream(kMemoryListStream, write_memory_list(file));
    file.add_stream(kModuleListStream, write_module_list(file, memory, subject.pid));
    add_proc_file(file, kLinuxProcStatusStream, subject.pid, "status");
    add_proc_file(file, kLinuxMapsStream, subject.pid, "maps");
    add_proc_file(file, kLinuxCpuInfoStream, 0, "cpuinfo");
    // finish is the last write and fills offset 0. The result is true only when no file write
    // failed and memory.ok() holds.
    return file.finish(static_cast<uint32_t>(now.tv_sec)) && memory.ok();
}

}  // namespace crash
