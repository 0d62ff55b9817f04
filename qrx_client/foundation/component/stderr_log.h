#pragma once

// The log of the companion programs, which load no log plug-in and keep no files of their own:
// each line goes to standard error as "<program>: <text>", so that a refusal always says why
// to whoever started the program (the client passes its own standard error on).

#include "include/interface/ilog.h"

namespace vex::tt {

class stderr_log final : public ilog {
public:
    explicit stderr_log(const char* program) : program_(program) {}

    bool query_interface(void** out, const char* name) override;
    const char* interface_name() override { return "ilog"; }
    // Writes the text as it is (the client's bytes), one line in one write.
    int write(int level, const char* file, int line, const char* text, int length) override;
    bool is_enabled(int) override { return true; }
    void set_module(const char*, int) override {}
    void load_config(const char*, const char*) override {}

private:
    const char* program_;
};

// Attaches a stderr_log for program (a name that lives as long as the process) to the
// process-wide log handle.
void log_to_stderr(const char* program);

}  // namespace vex::tt
