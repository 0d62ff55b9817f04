#pragma once
// Crash capture: when a fatal signal or an uncaught C++ exception reaches the top of any thread,
// write a crash text and a minidump named by the local date and time into the data folder,
// start the error-report program with the ten "|"-terminated fields it expects, and let the
// process end. Armed once at start-up; inactive once the application is exiting.
//
// Everything the handler needs is prepared while the process is healthy: the handler itself
// only copies bytes and makes system calls that are safe inside a signal handler.

#include <csignal>
#include <string>

#include "platform/crash/minidump_writer.h"

class CCrashReporter {
public:
    // Set by the first crash, before any work; later crashes write nothing.
    static volatile sig_atomic_t handled;
    // Set by the application when it starts to exit; a crash after that writes nothing.
    static volatile sig_atomic_t exiting;

    // Where the files go and which program reports them; install_crash_handler sets both from
    // the data folder and the program folder, tests and the application may change them.
    static void set_crash_folder(const std::string& folder);
    static void set_error_report_program(const std::string& path);

    // Fields 6 to 10 of the report line: upload address, proxy kind ("NO", "HTTP", "SOCKS"),
    // proxy host and port, proxy user, and an always empty password field. Called whenever the
    // proxy settings change, so the handler never reads the settings store. Until then they
    // are an empty address and "NO".
    static void set_report_target(const std::string& upload_url, int proxy_type,
                                  const std::string& proxy_host, int proxy_port,
                                  const std::string& proxy_user);
};

// Arms the capture for the whole process: fatal signals on an alternate stack, and the
// terminate handler for uncaught C++ exceptions. The previous handlers are kept, never called.
void install_crash_handler();

// The body of the capture, on the crashing thread. Returns when nothing was to be done (already
// handled or exiting); otherwise the caller ends the process after it.
void crash_filter(const crash::fault_record& fault);

// Both files of one crash share one stem: "<folder>/YYYYMMDD-hhmmss" + ".dmp" / ".txt".
void make_crash_file_names(char* dump_path, char* text_path, size_t capacity);

// The running program's full path and its folder (without the trailing "/").
void get_program_path(std::string& path, std::string& folder);
