#pragma once
// Text building and file access that may run inside a fatal-signal handler: no heap, no locks,
// no stdio; only fixed buffers and system calls that are async-signal-safe.

#include <cstddef>
#include <cstdint>

namespace crash {

// A fixed-capacity text. Appends past the capacity are cut (one byte is kept for the NUL).
class fixed_text {
public:
    fixed_text(char* storage, size_t capacity);

    fixed_text& str(const char* text);
    fixed_text& bytes(const char* data, size_t length);
    fixed_text& ch(char c);
    // Decimal with at least min_digits digits (zero-padded), as "%.Nd" prints it.
    fixed_text& dec(int64_t value, int min_digits = 1);
    fixed_text& udec(uint64_t value, int min_digits = 1);
    // Upper-case hexadecimal with at least min_digits digits, as "%0NX" prints it.
    fixed_text& hex(uint64_t value, int min_digits = 1);

    const char* c_str() const { return storage_; }
    size_t size() const { return length_; }
    void clear();

private:
    char* storage_;
    size_t capacity_;
    size_t length_ = 0;
};

// write(2) until done or an error; returns false on error.
bool write_all(int fd, const void* data, size_t length);
bool pwrite_all(int fd, const void* data, size_t length, uint64_t offset);
// pread(2) until all length bytes are read; false on an error or an early end.
bool pread_all(int fd, void* data, size_t length, uint64_t offset);

// Reads a whole small file (a /proc file) into buf with a NUL at the end; returns the number of
// bytes read, or -1 when it cannot be opened.
long read_small_file(const char* path, char* buf, size_t capacity);

// The value after "key:" on the line of a "Key:\tvalue" file such as /proc/self/status,
// read as a decimal number (kB values without their unit); -1 when absent.
int64_t find_status_number(const char* text, const char* key);

// The text after "key=" at the start of a line (os-release), quotes removed, into out.
bool find_assignment(const char* text, const char* key, fixed_text& out);

// Parses an unsigned number (decimal or, with base 16, hexadecimal) at *cursor and moves the
// cursor past it.
uint64_t parse_unsigned(const char*& cursor, int base);

size_t text_length(const char* text);
bool starts_with(const char* text, const char* prefix);

}  // namespace crash
