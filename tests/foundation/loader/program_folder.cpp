/*
 * Builds a throwaway folder under the system temp directory, copies the probe program and plug-ins
 * into it, runs the probe there with its standard output captured to a file, and reads back the
 * log file and "calls.txt" that the plug-ins write. The constructor creates the folder and its
 * "data.ini", and every other method builds its paths from dir_. The destructor removes the whole
 * folder, so a test must read anything it wants to inspect while the object still exists. run
 * blocks until the child process has exited.
 */
#include "program_folder.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <stdexcept>

// Declared so posix_spawn can hand the probe this process's environment unchanged, including any
// variables a test has set.
extern char** environ;

namespace {

// Each line comes back without its newline. A missing or unreadable file yields an empty vector
// rather than an error, so calls() before any plug-in has written returns nothing.
std::vector<std::string> read_lines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

program_folder::program_folder(const char* built_program, const std::string& name)
    : program_(name) {
    // mkdtemp replaces the trailing six X's in place, which is why the string's own buffer is
    // passed. It creates the folder only if that name is new.
    std::string pattern = (std::filesystem::temp_directory_path() / "qrx-loader-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    // Set only after mkdtemp has succeeded, so every later path refers to a folder that exists.
    dir_ = pattern;
    // A copy, not a link: the program folder is where the program file really is.
    std::filesystem::copy_file(built_program, dir_ / program_);
    // The folder is its own data folder, so the log plug-in writes its file here and not
    // into the user's data folder, where every run would add to one shared file.
    write_file("data.ini", "[DataPath]\nDataPath=.\n");
}

program_folder::~program_folder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing; a removal that fails is silently
    // dropped.
    std::filesystem::remove_all(dir_, ignored);
}

void program_folder::add_plugin(const char* built_file, const std::string& name,
                                const std::filesystem::path& subfolder) {
    // create_directories succeeds when the folder already exists. An empty subfolder resolves to
    // dir_ itself, so the plug-in sits beside the program.
    std::filesystem::create_directories(dir_ / subfolder);
    // With the default copy options, copy_file throws if the target exists, so adding the same
    // name twice in one folder fails.
    std::filesystem::copy_file(built_file, dir_ / subfolder / ("lib" + name + ".so"));
}

void program_folder::write_file(const std::string& name, const std::string& text) {
    // The file is truncated and rewritten each time. An open failure goes unnoticed because the
    // stream state is never checked.
    std::ofstream(dir_ / name) << text;
}

int program_folder::run(const std::vector<std::string>& args, std::vector<std::string>& output) {
    const std::string program = (dir_ / program_).string();
    const std::string out_file = (dir_ / "probe.out").string();
    // argv[0] is the full program path. The pointers refer into program and args, which outlive
    // the spawn call.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is redirected, and it is truncated on each run so output holds this
    // run's lines alone; standard error is inherited.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number instead of setting errno. -1 cannot be confused with an
    // exit status (0 to 255) or a signal result (128 plus the signal number).
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    // Reached only after a successful wait; on either -1 path, output is left as the caller passed
    // it.
    output = read_lines(out_file);
    // A probe killed by signal 6 returns 134, the value a shell would report.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> program_folder::log_messages() const {
    // "<date> <time> [<thread>] [<severity>] <file>:<line> <module> <level> <text>"
    static const std::regex line_form(R"(^\S+ \S+ \[\d+\] \[\w+\] \S+:\d+ (.*)$)");
    std::vector<std::string> messages;
    for (const std::string& line : read_lines(dir_ / "log" / "qrx.log")) {
        std::smatch match;
        // A line that does not match is kept with an "unparsed: " prefix, so a change of log
        // format fails a test visibly instead of dropping lines.
        messages.push_back(std::regex_match(line, match, line_form) ? match[1].str()
                                                                    : "unparsed: " + line);
    }
    return messages;
}

// Read from the folder root, where the recorder plug-in appends one line per host call.
std::vector<std::string> program_folder::calls() const { return read_lines(dir_ / "calls.txt"); }
