/*
 * Implements the standard-error logger. query_interface answers only "ilog", and write builds
 * "<program>: <text>" plus a newline and passes it to write_all in a single call. log_to_stderr
 * installs a new instance on the process-wide handle.
 */
#include "qrx_client/foundation/component/stderr_log.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/base/file_replace.h"
#include "qrx_client/foundation/component/log_handle.h"

namespace vex::tt {

bool stderr_log::query_interface(void** out, const char* name) {
    if (out == nullptr || name == nullptr || std::strcmp(name, "ilog") != 0) {
        return false;
    }
    add_ref();
    *out = static_cast<ilog*>(this);
    return true;
}

int stderr_log::write(int, const char*, int, const char* text, int length) {
    if (text == nullptr || length < 0) {
        return -1;
    }
    std::string line = std::string(program_) + ": ";
    // With program "p" and text "no key", the line is "p: no key\n".
    line.append(text, static_cast<std::size_t>(length));
    line += '\n';
    // Success returns the text's length, not the length of the longer line written.
    return platform::write_all(STDERR_FILENO, line.data(), line.size()) ? length : -1;
}

void log_to_stderr(const char* program) { get_logger()->attach(new stderr_log(program)); }

}  // namespace vex::tt
