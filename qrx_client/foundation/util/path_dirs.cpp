#include "qrx_client/foundation/util/path_dirs.h"

#include <unistd.h>

#include <system_error>

#include "platform/base/folders.h"

std::vector<std::string> path_dir_prefixes(const std::string& path) {
    std::string full = path;
    if (full.empty() || full.back() != '/') {
        full += '/';
    }
    std::vector<std::string> prefixes;
    // The root is there already and is never made.
    std::size_t slash = full.find('/', full.front() == '/' ? 1 : 0);
    for (; slash != std::string::npos; slash = full.find('/', slash + 1)) {
        prefixes.push_back(full.substr(0, slash + 1));
    }
    return prefixes;
}

void make_path_dirs(const char* path) {
    if (path == nullptr) {
        return;
    }
    for (const std::string& folder : path_dir_prefixes(path)) {
        if (access(folder.c_str(), F_OK) != 0) {
            try {
                platform::create_private_folder(folder);  // private, like every client folder
            } catch (const std::system_error&) {
                // Passed over: the caller finds out when it uses the path.
            }
        }
    }
}
