#pragma once
// The public minidump file format, as far as the crash capture writes it: stream types, the
// sizes and field offsets of the records, and a little-endian field writer over a fixed record.

#include <cstdint>

namespace crash::minidump {

constexpr uint32_t kSignature = 0x504d444d;  // "MDMP"
constexpr uint32_t kVersion = 0xa793;

constexpr uint32_t kThreadListStream = 3;
constexpr uint32_t kModuleListStream = 4;
constexpr uint32_t kMemoryListStream = 5;
constexpr uint32_t kExceptionStream = 6;
constexpr uint32_t kSystemInfoStream = 7;
constexpr uint32_t kMiscInfoStream = 15;
// The Linux streams readers of the format know: raw copies of the /proc files they name.
constexpr uint32_t kLinuxCpuInfoStream = 0x47670003;
constexpr uint32_t kLinuxProcStatusStream = 0x47670004;
constexpr uint32_t kLinuxMapsStream = 0x47670009;

constexpr uint32_t kHeaderSize = 32;
constexpr uint32_t kDirectoryEntrySize = 12;
constexpr uint32_t kSystemInfoSize = 56;
constexpr uint32_t kMiscInfoSize = 24;
constexpr uint32_t kExceptionStreamSize = 168;
constexpr uint32_t kMaxExceptionParameters = 15;
constexpr uint32_t kContextSize = 1232;
constexpr uint32_t kThreadSize = 48;
constexpr uint32_t kMemoryDescriptorSize = 16;
constexpr uint32_t kModuleSize = 108;

constexpr uint32_t kPlatformLinux = 0x8201;
constexpr uint16_t kArchitectureAmd64 = 9;
constexpr uint32_t kMiscProcessId = 0x1;
constexpr uint32_t kMiscProcessTimes = 0x2;
// The CodeView record of an ELF module: this signature, then the GNU build id's bytes.
constexpr uint32_t kCodeViewElfBuildId = 0x4270454c;  // "BpEL"
constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

// The x86-64 thread context.
constexpr uint32_t kContextAmd64 = 0x00100000;
constexpr uint32_t kContextControl = 0x1;
constexpr uint32_t kContextInteger = 0x2;
constexpr uint32_t kContextSegments = 0x4;
constexpr uint32_t kContextFloatingPoint = 0x8;
constexpr uint32_t kContextFlagsOffset = 0x30;
constexpr uint32_t kContextMxcsrOffset = 0x34;
constexpr uint32_t kContextSegCsOffset = 0x38;  // then ds, es, fs, gs, ss, 2 bytes each
constexpr uint32_t kContextEflagsOffset = 0x44;
constexpr uint32_t kContextRaxOffset = 0x78;  // rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi, r8-r15
constexpr uint32_t kContextRspOffset = 0x98;
constexpr uint32_t kContextRipOffset = 0xF8;
constexpr uint32_t kContextFloatSaveOffset = 0x100;  // the 512-byte FXSAVE area
constexpr uint32_t kFloatSaveSize = 512;

// A location inside the file: what the format calls a location descriptor.
struct location {
    uint32_t size;
    uint32_t rva;
};

// Little-endian field writer over a fixed record; the record starts zeroed. Writes past its
// size are dropped.
class record {
public:
    record(uint8_t* data, uint32_t size) : data_(data), size_(size) {
        for (uint32_t i = 0; i < size_; ++i) {
            data_[i] = 0;
        }
    }
    void u8(uint32_t offset, uint8_t value) { put(offset, value, 1); }
    void u16(uint32_t offset, uint16_t value) { put(offset, value, 2); }
    void u32(uint32_t offset, uint32_t value) { put(offset, value, 4); }
    void u64(uint32_t offset, uint64_t value) { put(offset, value, 8); }
    void at(uint32_t offset, location where) {
        u32(offset, where.size);
        u32(offset + 4, where.rva);
    }
    void raw(uint32_t offset, const void* bytes, uint32_t length) {
        const auto* source = static_cast<const uint8_t*>(bytes);
        for (uint32_t i = 0; i < length && offset + i < size_; ++i) {
            data_[offset + i] = source[i];
        }
    }
    const uint8_t* data() const { return data_; }
    uint32_t size() const { return size_; }

private:
    void put(uint32_t offset, uint64_t value, int bytes) {
        for (int i = 0; i < bytes && offset + static_cast<uint32_t>(i) < size_; ++i) {
            data_[offset + static_cast<uint32_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        }
    }
    uint8_t* data_;
    uint32_t size_;
};

}  // namespace crash::minidump
