/*
 * resolve turns a requested name into a file in a given folder. load first drops any library
 * already held, then resolves against the program folder and opens the file. symbol looks names up
 * in the open handle, and error_ keeps the reason for the last failed load.
 */
#include "platform/base/shared_library.h"

#include <dlfcn.h>
#include <strings.h>

#include <system_error>

#include "platform/base/folders.h"

namespace platform {

std::optional<std::string> shared_library::resolve(const std::string& requested,
                                                   const std::string& folder) {
    constexpr std::size_t suffix = 4;  // ".dll"
    if (requested.size() <= suffix || requested.find_first_of("/\\") != std::string::npos ||
        requested.find("..") != std::string::npos ||
        strcasecmp(requested.c_str() + requested.size() - suffix, ".dll") != 0)
        return std::nullopt;
    // For example, "Plugin.DLL" with folder "/opt/app/" gives "/opt/app/libPlugin.so", because the
    // stem keeps its case.
    return folder + "lib" + requested.substr(0, requested.size() - suffix) + ".so";
}

bool shared_library::load(const std::string& requested) {
    // Unloading first means a failed load leaves nothing loaded, not the previous library.
    unload();
    std::string folder;
    try {
        folder = program_folder();
    } catch (const std::system_error& e) {
        error_ = e.what();
        return false;
    }
    const std::optional<std::string> file = resolve(requested, folder);
    if (!file) {
        error_ = "refused library name \"" + requested + "\"";
        return false;
    }
    // RTLD_NOW makes unresolved symbols fail here rather than at the first call, and RTLD_LOCAL
    // keeps this library's symbols from resolving other libraries' references.
    handle_ = dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        // If dlerror reports nothing, the message names the resolved file instead.
        error_ = reason != nullptr ? reason : "cannot load " + *file;
        return false;
    }
    path_ = *file;
    error_.clear();
    return true;
}

void* shared_library::symbol(const char* name) const {
    return handle_ != nullptr ? dlsym(handle_, name) : nullptr;
}

void shared_library::unload() {
    if (handle_ != nullptr)
        dlclose(handle_);
    handle_ = nullptr;
    path_.clear();
}

}  // namespace platform
