/*
 * Provides text-building, I/O and parsing helpers meant for a fatal-signal handler. fixed_text
 * appends into a caller's buffer and keeps it NUL-terminated whenever it has room. The I/O loops
 * go straight to system calls and retry on EINTR, and the parsers walk NUL-terminated text with a
 * cursor. find_status_number and find_assignment build a "key:" or "key=" prefix with fixed_text
 * and look it up with find_line.
 */
#include "platform/crash/signal_safe_text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace crash {

// With capacity 0 the storage is never touched, and every append does nothing.
fixed_text::fixed_text(char* storage, size_t capacity) : storage_(storage), capacity_(capacity) {
    if (capacity_ > 0) {
        storage_[0] = '\0';
    }
}

void fixed_text::clear() {
    length_ = 0;
    if (capacity_ > 0) {
        storage_[0] = '\0';
    }
}

fixed_text& fixed_text::bytes(const char* data, size_t length) {
    if (capacity_ == 0) {
        return *this;
    }
    // Copies while one byte stays free for the NUL, so longer input is cut. With capacity 8 and 5
    // characters already in, appending "abcdef" keeps only "ab".
    for (size_t i = 0; i < length && length_ + 1 < capacity_; ++i) {
        storage_[length_++] = data[i];
    }
    storage_[length_] = '\0';
    return *this;
}

fixed_text& fixed_text::str(const char* text) {
    return text ? bytes(text, text_length(text)) : *this;
}

fixed_text& fixed_text::ch(char c) { return bytes(&c, 1); }

// Digits come out least significant first and are written back in reverse after the zero padding,
// so udec(42, 4) appends "0042". The 24 slots exceed the 20 digits of the largest value.
fixed_text& fixed_text::udec(uint64_t value, int min_digits) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0 && count < 24);
    for (int pad = count; pad < min_digits; ++pad) {
        ch('0');
    }
    while (count > 0) {
        ch(digits[--count]);
    }
    return *this;
}

fixed_text& fixed_text::dec(int64_t value, int min_digits) {
    if (value < 0) {
        ch('-');
        // Negating in unsigned arithmetic gives the magnitude even for INT64_MIN, whose positive
        // value has no int64_t form.
        return udec(0 - static_cast<uint64_t>(value), min_digits);
    }
    return udec(static_cast<uint64_t>(value), min_digits);
}

// Works four bits at a time with uppercase digits, so hex(0x2a, 4) appends "002A".
fixed_text& fixed_text::hex(uint64_t value, int min_digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    char digits[16];
    int count = 0;
    do {
        digits[count++] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0 && count < 16);
    for (int pad = count; pad < min_digits; ++pad) {
        ch('0');
    }
    while (count > 0) {
        ch(digits[--count]);
    }
    return *this;
}

bool write_all(int fd, const void* data, size_t length) {
    const char* cursor = static_cast<const char*>(data);
    while (length > 0) {
        // Straight to the kernel: a sanitizer's wrapper would check the bytes (a stack being
        // dumped lies in its red zones) and is not made for signal handlers.
        long written = ::syscall(SYS_write, fd, cursor, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 bytes, or an error other than EINTR, returns false; the bytes already
        // written stay written.
        if (written <= 0) {
            return false;
        }
        cursor += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

// Works like write_all but at an explicit offset, which advances with each partial write; the
// descriptor's file position is not used.
bool pwrite_all(int fd, const void* data, size_t length, uint64_t offset) {
    const char* cursor = static_cast<const char*>(data);
    while (length > 0) {
        long written = ::syscall(SYS_pwrite64, fd, cursor, length, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        cursor += written;
        offset += static_cast<uint64_t>(written);
        length -= static_cast<size_t>(written);
    }
    return true;
}

bool pread_all(int fd, void* data, size_t length, uint64_t offset) {
    char* cursor = static_cast<char*>(data);
    while (length > 0) {
        long got = ::syscall(SYS_pread64, fd, cursor, length, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero (no more data) or an error gives false, even when part of data has already been
        // filled.
        if (got <= 0) {
            return false;
        }
        cursor += got;
        offset += static_cast<uint64_t>(got);
        length -= static_cast<size_t>(got);
    }
    return true;
}

// Reads at most capacity-1 bytes and NUL-terminates them, so longer files are cut. Returns the
// byte count, which is 0 for an empty file, or -1 when capacity is 0 or the open fails. A read
// error ends the reading and keeps what was read so far.
long read_small_file(const char* path, char* buf, size_t capacity) {
    if (capacity == 0) {
        return -1;
    }
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    size_t total = 0;
    while (total + 1 < capacity) {
        ssize_t got = ::read(fd, buf + total, capacity - 1 - total);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        total += static_cast<size_t>(got);
    }
    buf[total] = '\0';
    ::close(fd);
    return static_cast<long>(total);
}

size_t text_length(const char* text) {
    size_t length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

// Text ending early counts as a mismatch, since its NUL differs from the prefix character. An
// empty prefix matches any text.
bool starts_with(const char* text, const char* prefix) {
    while (*prefix != '\0') {
        if (*text++ != *prefix++) {
            return false;
        }
    }
    return true;
}

// Moves cursor past the digits it consumes and returns 0 when there are none. Callers compare the
// cursor before and after to tell no number from 0. Base 16 accepts either letter case.
uint64_t parse_unsigned(const char*& cursor, int base) {
    uint64_t value = 0;
    for (;; ++cursor) {
        char c = *cursor;
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (base == 16 && c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (base == 16 && c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            break;
        }
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    }
    return value;
}

// Walks the lines of text; returns the start of the line that begins with prefix, or null.
static const char* find_line(const char* text, const char* prefix) {
    // Matches only at the start of the text or just after a line feed.
    const char* line = text;
    while (*line != '\0') {
        if (starts_with(line, prefix)) {
            return line;
        }
        while (*line != '\0' && *line != '\n') {
            ++line;
        }
        if (*line == '\n') {
            ++line;
        }
    }
    return nullptr;
}

int64_t find_status_number(const char* text, const char* key) {
    char prefix[64];
    fixed_text wanted(prefix, sizeof prefix);
    // The colon makes the key match only as a whole key: "Threads:\t7" gives 7. Returns -1 when
    // the line is missing or no digits follow the key.
    wanted.str(key).ch(':');
    const char* line = find_line(text, prefix);
    if (line == nullptr) {
        return -1;
    }
    const char* cursor = line + wanted.size();
    while (*cursor == ' ' || *cursor == '\t') {
        ++cursor;
    }
    if (*cursor < '0' || *cursor > '9') {
        return -1;
    }
    return static_cast<int64_t>(parse_unsigned(cursor, 10));
}

bool find_assignment(const char* text, const char* key, fixed_text& out) {
    char prefix[64];
    fixed_text wanted(prefix, sizeof prefix);
    wanted.str(key).ch('=');
    const char* line = find_line(text, prefix);
    if (line == nullptr) {
        return false;
    }
    const char* cursor = line + wanted.size();
    // Copies the rest of the line and drops every quote character wherever it sits:
    // PRETTY_NAME="Example OS 1.0" gives Example OS 1.0. It appends to out without clearing it.
    for (; *cursor != '\0' && *cursor != '\n'; ++cursor) {
        if (*cursor != '"' && *cursor != '\'') {
            out.ch(*cursor);
        }
    }
    return true;
}

}  // namespace crash
