#include "platform/base/folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "platform/base/ini_file.h"

namespace platform {

namespace {

namespace fs = std::filesystem;

std::string octal_mode(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

std::string with_slash(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string created(const fs::path& folder) {
    create_private_folders(folder.string());
    return with_slash(folder.string());
}

// The folder as one word of a shell command: the command the refusal gives can be pasted as it
// stands, whatever the folder's name.
std::string shell_word(const std::string& folder) {
    std::string word = "'";
    for (const char c : folder) {
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return word + "'";
}

[[noreturn]] void refuse(int error, const std::string& folder, const std::string& why,
                         const std::string& fix) {
    throw folder_refused(error, folder + " " + why + "; " + fix);
}

// The most links one name may lead through, as many as the kernel follows in one lookup.
constexpr int most_links = 40;

// Where one name of a client folder leads. `via` is the link that led to it; empty for the
// name the client was given.
struct hop {
    std::string name;  // as given, or as the link names it taken from the link's folder
    std::string via;

    // The name a refusal starts with.
    std::string shown() const {
        return via.empty() ? name : name + " (where the symbolic link " + via + " leads)";
    }
    // The same for `link`, met before the last part of the name.
    std::string shown_on_the_way(const std::string& link) const {
        return link + " (on the way to " + name +
               (via.empty() ? "" : ", where the symbolic link " + via + " leads") + ")";
    }
    // How to put a folder in place of what `folder` holds once it is moved away.
    std::string make_folder(const std::string& folder) const {
        return via.empty()
                   ? "the client makes a private folder there"
                   : "make a private folder there with: mkdir -m 0700 " + shell_word(folder);
    }
};

// Refuses a folder that another user could change under the client: `info` (lstat of
// `folder`, which is no link) must be a folder of this user's own that grants the group and
// other users none of `shut_bits`.
void require_own_folder(const hop& at, const std::string& folder, const struct stat& info,
                        mode_t shut_bits) {
    if (!S_ISDIR(info.st_mode))
        refuse(ENOTDIR, at.shown(), "is not a folder",
               "move it out of the way and " + at.make_folder(folder));
    if (info.st_uid != getuid())
        refuse(EPERM, at.shown(), "belongs to another user, not to this one",
               "the client keeps its files only in folders of the user's own: have that user "
               "or the administrator remove it, and " +
                   at.make_folder(folder));
    if ((info.st_mode & shut_bits) != 0)
        refuse(EPERM, at.shown(),
               "is open to other users (mode " + octal_mode(info.st_mode) +
                   "), who could read or replace the client's files",
               std::string("make it the user's alone with: chmod ") +
                   ((shut_bits & 044) != 0 ? "go-rwx " : "go-w ") + shell_word(folder));
}

// The name without its trailing "/" and "/." parts, which would make lstat look through a link
// at what it leads to.
std::string without_trailing_dots(std::string name) {
    while (name.size() > 1) {
        if (name.back() == '/')
            name.pop_back();
        else if (name.size() >= 2 && name.compare(name.size() - 2, 2, "/.") == 0)
            name.pop_back();
        else
            break;
    }
    return name;
}

// Which missing folders of a name the walk makes: none of those a link names, the last folder
// of the name it was given, or every folder of that name.
enum class missing_made { none, last, every };

// One part of a name on the walk.
struct name_part {
    std::string name;
    bool made_when_missing;
};

// The parts of a name in order; "" and "." are left out, since they name the folder reached so
// far.
std::deque<name_part> parts_of(const std::string& name, missing_made made) {
    std::deque<name_part> parts;
    std::size_t at = 0;
    while (at <= name.size()) {
        const std::size_t slash = std::min(name.find('/', at), name.size());
        std::string part = name.substr(at, slash - at);
        if (!part.empty() && part != ".")
            parts.push_back({std::move(part), made == missing_made::every});
        at = slash + 1;
    }
    if (made == missing_made::last && !parts.empty())
        parts.back().made_when_missing = true;
    return parts;
}

std::string joined(const std::string& folder, const std::string& part) {
    return (folder == "/" ? "" : folder) + "/" + part;
}

// The folder that holds `folder`, a path with no link, "." or ".." in it; the root holds itself.
std::string parent_of(const std::string& folder) {
    const std::size_t slash = folder.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

// A link on a client folder's path, as a refusal names it.
struct link_entry {
    std::string shown;        // the name a refusal starts with
    std::string folder;       // the folder that holds it, with no link or ".." in its path
    std::string path;         // its path in that folder
    std::string make_folder;  // how to put a folder in its place once it is removed
};

// Refuses a link the client may not follow: one that neither the user nor the administrator
// owns, or one in a folder that others than they may change (they could make it lead
// anywhere); in a sticky folder only a link's owner may replace it.
void require_trusted_link(const link_entry& link, const struct stat& info) {
    if (info.st_uid != getuid() && info.st_uid != 0)
        refuse(EPERM, link.shown,
               "is a symbolic link that belongs to another user, who could make it lead "
               "anywhere",
               "have that user or the administrator remove it, and " + link.make_folder +
                   ", or put a link of the user's own in its place");
    struct stat holder {};
    if (lstat(link.folder.c_str(), &holder) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot read " + link.folder);
    const bool trusted_owner = holder.st_uid == getuid() || holder.st_uid == 0;
    const bool shut = (holder.st_mode & 022) == 0 || (holder.st_mode & S_ISVTX) != 0;
    if (trusted_owner && shut)
        return;
    // The usual case is a folder of the user's own that umask 002 left open to the group
    // (~/.local): shutting it keeps the link where the user put it.
    std::string shut_it;
    if (holder.st_uid == getuid()) {
        const std::string who = std::string((holder.st_mode & 020) != 0 ? "g" : "") +
                                ((holder.st_mode & 002) != 0 ? "o" : "");
        shut_it = "make that folder the user's alone with: chmod " + who + "-w " +
                  shell_word(link.folder) + ", or ";
    }
    refuse(EPERM, link.shown,
           "is a symbolic link in " + link.folder +
               (trusted_owner ? ", a folder other users may write to (mode " +
                                    octal_mode(holder.st_mode) + ")"
                              : ", a folder of another user's") +
               ", who could make it lead anywhere",
           shut_it +
               "put the folder itself in place of the link, or keep the link in a folder of the "
               "user's own that the group and other users may not write to");
}

// Creates `folder` 0700 whatever the umask (the umask may take bits of 0700 too). One there
// already is left as it is.
void make_private_folder(const std::string& folder) {
    if (mkdir(folder.c_str(), 0700) != 0) {
        if (errno == EEXIST)
            return;
        throw std::system_error(errno, std::generic_category(), "cannot create folder " + folder);
    }
    if (chmod(folder.c_str(), 0700) != 0)
        throw std::system_error(errno, std::generic_category(),
                                "cannot make " + folder + " private");
}

// Follows a client folder's name part by part as the kernel does, each link by the rule above
// and ".." after the links before it, and takes the folder reached. A link that is the last part
// of the name it stands in starts a new hop, named after it in refusals. The folder reached must
// be the user's own and grant the group and other users none of `shut_bits`. A missing folder
// of the given name is made, as `made` says, only once every link on the whole way has passed:
// mkdir would follow a link before it unasked, and a folder made before a ".." would stay
// behind a link refused after it. It is made in the folder the walk has reached, which no link
// leads to, and then walked like any other.
class folder_walk {
public:
    folder_walk(const std::string& name, mode_t shut_bits, missing_made made)
        : given_(name), shut_bits_(shut_bits), made_(made) {}

    void require() {
        if (given_.empty())
            throw std::system_error(ENOENT, std::generic_category(),
                                    "a client folder needs a name");
        // The first walk makes nothing: it takes each folder it would make for the private
        // folder it would be, and so meets every link and the folder reached before anything
        // is made. The second makes them and checks the way again, as it may have changed.
        for (const bool making : {false, true}) {
            making_ = making;
            links_ = 0;
            hop at{given_, ""};
            while (const std::optional<hop> next = walk(at))
                at = *next;
        }
    }

private:
    // Walks `at` to its end: the hop its last link leads to, or nothing once the folder it
    // names has been taken.
    std::optional<hop> walk(const hop& at) {
        std::string folder = at.name.compare(0, 1, "/") == 0 ? "/" : fs::current_path().string();
        std::deque<name_part> parts =
            parts_of(at.name, at.via.empty() ? made_ : missing_made::none);
        while (!parts.empty()) {
            const name_part part = std::move(parts.front());
            parts.pop_front();
            if (part.name == "..") {
                folder = parent_of(folder);
                continue;
            }
            const std::string path = joined(folder, part.name);
            struct stat info {};
            if (!looked_at(path, info) && !made_in_place(part, path, info))
                missing(at, path);
            if (!S_ISLNK(info.st_mode)) {
                if (!parts.empty() && !S_ISDIR(info.st_mode))
                    throw std::system_error(ENOTDIR, std::generic_category(),
                                            "cannot read " + path);
                folder = path;
                continue;
            }
            if (++links_ > most_links)
                refuse(ELOOP, given_,
                       "leads through more than " + std::to_string(most_links) +
                           " symbolic links",
                       "let it lead to the folder through fewer links");
            std::error_code error;
            const std::string target = fs::read_symlink(path, error).string();
            if (error)
                throw std::system_error(error, "cannot read the link " + path);
            const bool absolute = target.compare(0, 1, "/") == 0;
            if (parts.empty()) {
                require_trusted_link({at.shown(), folder, path, at.make_folder(path)}, info);
                return hop{absolute ? target : joined(folder, target),
                           at.via.empty() ? without_trailing_dots(given_) : path};
            }
            require_trusted_link({at.shown_on_the_way(path), folder, path,
                                  "make a private folder there with: mkdir -m 0700 " +
                                      shell_word(path)},
                                 info);
            std::deque<name_part> ahead = parts_of(target, missing_made::none);
            parts.insert(parts.begin(), ahead.begin(), ahead.end());
            if (absolute)
                folder = "/";
        }
        struct stat info {};
        if (!looked_at(folder, info))
            throw std::system_error(errno, std::generic_category(), "cannot read " + folder);
        require_own_folder(at, at.via.empty() ? without_trailing_dots(given_) : folder, info,
                           shut_bits_);
        return std::nullopt;
    }

    // lstat of `path`, or, on the walk that makes nothing, a folder it would have made there.
    // False, with errno kept, when neither is there.
    bool looked_at(const std::string& path, struct stat& info) const {
        if (lstat(path.c_str(), &info) == 0)
            return true;
        if (making_ || !to_make_.contains(path))
            return false;
        info = {};
        info.st_mode = S_IFDIR | 0700;
        info.st_uid = getuid();
        return true;
    }

    // `path`, which could not be read, is made when it is missing and `part` may be made (on
    // the walk that makes nothing, noted as made); `info` then holds what is there. False, with
    // errno kept, when it is not made.
    bool made_in_place(const name_part& part, const std::string& path, struct stat& info) {
        if (errno != ENOENT || !part.made_when_missing)
            return false;
        if (!making_) {
            to_make_.insert(path);
            return looked_at(path, info);
        }
        make_private_folder(path);
        return lstat(path.c_str(), &info) == 0;
    }

    // `path`, a part of `at`, could not be read: a link that leads nowhere is refused with
    // its fix. The fix makes the folders missing before the one it names private too.
    [[noreturn]] static void missing(const hop& at, const std::string& path) {
        const int error = errno;
        if (at.via.empty() || error != ENOENT)
            throw std::system_error(error, std::generic_category(), "cannot read " + path);
        refuse(ENOENT, at.via, "is a symbolic link to " + at.name + ", which is not there",
               "make that folder with: (umask 077 && mkdir -p " + shell_word(at.name) +
                   "), or remove the link and the client makes a private folder there");
    }

    const std::string given_;
    const mode_t shut_bits_;
    const missing_made made_;
    bool making_ = false;
    // The folders the walk that makes nothing would have made.
    std::set<std::string> to_make_;
    int links_ = 0;  // followed so far, across every hop, as the kernel counts them
};

// An XDG base folder: the variable when it names an absolute path, else the default under
// the home folder.
fs::path xdg_folder(const char* variable, const char* home_default) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] == '/')
        return value;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
        throw std::system_error(ENOENT, std::generic_category(),
                                std::string(variable) + " and HOME are not set");
    return fs::path(home) / home_default;
}

// The XDG_TEMPLATES_DIR line of "user-dirs.dirs": `XDG_TEMPLATES_DIR="$HOME/Templates"`, the
// value quoted, either absolute or starting with "$HOME/".
std::string templates_entry(const fs::path& file, const std::string& home) {
    std::ifstream in(file);
    std::string line;
    const std::string key = "XDG_TEMPLATES_DIR=\"";
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0) {
            continue;
        }
        const size_t end = line.find('"', key.size());
        if (end == std::string::npos) {
            return {};
        }
        const std::string value = line.substr(key.size(), end - key.size());
        if (value.compare(0, 5, "$HOME") == 0) {
            return home.empty() ? std::string() : home + value.substr(5);
        }
        return value;
    }
    return {};
}

}  // namespace

folder_refused::folder_refused(int error, std::string text)
    : std::system_error(error, std::generic_category()), text_(std::move(text)) {}

const char* folder_refused::what() const noexcept { return text_.c_str(); }

void create_private_folder(const std::string& folder) {
    folder_walk(folder, 022, missing_made::last).require();
}

// The folders around the client's own are the system's or the user's business: only missing
// ones are made, and only links among them are checked.
void create_private_folders(const std::string& path) {
    // A refusal names the folder without the "/" after it.
    const std::size_t end = path.find_last_not_of('/');
    folder_walk(end == std::string::npos ? path : path.substr(0, end + 1), 022, missing_made::every)
        .require();
}

std::string user_templates_folder() {
    const char* home_variable = std::getenv("HOME");
    const std::string home =
        home_variable != nullptr && home_variable[0] == '/' ? home_variable : "";
    std::string named;
    const char* variable = std::getenv("XDG_TEMPLATES_DIR");
    if (variable != nullptr && variable[0] == '/') {
        named = variable;
    } else {
        try {
            named =
                templates_entry(xdg_folder("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs", home);
        } catch (const std::system_error&) {
            return {};
        }
    }
    std::error_code error;
    if (named.empty() || named[0] != '/' || !fs::is_directory(named, error)) {
        return {};
    }
    if (!home.empty() && fs::equivalent(named, home, error)) {
        return {};
    }
    return with_slash(named);
}

std::string program_path() {
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    if (error)
        throw std::system_error(error, "cannot read the program's path");
    return path.string();
}

std::string program_folder() { return with_slash(fs::path(program_path()).parent_path().string()); }

std::string user_config_folder() {
    return created(xdg_folder("XDG_CONFIG_HOME", ".config") / user_folder_name);
}

std::string user_data_folder() {
    return created(xdg_folder("XDG_DATA_HOME", ".local/share") / user_folder_name);
}

std::string user_runtime_folder() {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (value != nullptr && value[0] == '/')
        return with_slash(value);
    // A shared temporary folder: the user's folder there must be the user's own and private,
    // or another user could hold (or fake) the client's locks.
    const std::string folder =
        (fs::temp_directory_path() / ("qrx-" + std::to_string(getuid()))).string();
    folder_walk(folder, 077, missing_made::last).require();
    return with_slash(folder);
}

std::string data_folder() { return data_folder(program_folder()); }

std::string data_folder(const std::string& folder) {
    ini_file settings;
    settings.load(folder + "data.ini");
    const std::string named = settings.get("DataPath", "DataPath", "");
    if (named.empty())
        return user_data_folder();
    const fs::path path(named);
    return created(path.is_absolute() ? path : fs::path(folder) / path);
}

}  // namespace platform
