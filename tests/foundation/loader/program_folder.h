#pragma once

// A temporary program folder holding a probe program and whatever plug-ins and files a test
// puts beside it; the probe runs there as the client would. A "data.ini" makes the folder its
// own data folder, so the log file lands in its "log" folder.

#include <filesystem>
#include <string>
#include <vector>

class program_folder {
public:
    // The program is a copy of `built_program`, named `name` in the folder.
    program_folder(const char* built_program, const std::string& name);
    ~program_folder();
    program_folder(const program_folder&) = delete;
    program_folder& operator=(const program_folder&) = delete;

    const std::filesystem::path& path() const { return dir_; }

    // Copies a built plug-in in as lib<name>.so, the file the loader's "<name>.dll" loads.
    void add_plugin(const char* built_file, const std::string& name,
                    const std::filesystem::path& subfolder = {});
    void write_file(const std::string& name, const std::string& text);

    // Runs the probe with `args`; its exit status, and its standard output by lines.
    int run(const std::vector<std::string>& args, std::vector<std::string>& output);

    // The messages of the log plug-in's file, each "<module> <level> <text>".
    std::vector<std::string> log_messages() const;
    // The lines of "calls.txt".
    std::vector<std::string> calls() const;

private:
    std::filesystem::path dir_;
    std::string program_;
};
