#pragma once
// The crash text: a header with the local time of the crash, then the crashed process's
// header, operating system, memory, handle, performance, module and thread sections, in that
// order. Written piece by piece from a fixed 4096-byte buffer; safe inside a signal handler.

#include <cstdint>

#include "platform/crash/dump_helper.h"

struct crash_time {
    int year, month, day, hour, minute, second;
};

// The local time now, computed without the C library's time-zone lock (the offset from UTC is
// taken when the capture is armed).
crash_time crash_local_time();
void remember_utc_offset();

// Creates the text file anew at path and writes every section; does nothing when the file
// cannot be created, and writes only the header when the process's own entry cannot be read.
void write_crash_log(const char* path, const crash_time& when);

// Adds to the text at path which writer wrote the dump: the helper with every thread, or the
// crashing thread alone; does nothing when the file cannot be opened.
void append_dump_writer(const char* path, crash::dump_writer writer);
