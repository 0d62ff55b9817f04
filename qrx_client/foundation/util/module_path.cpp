/*
 * Finds the file and folder paths of the program or of a library loaded with dlopen. dlinfo maps a
 * handle to its link_map entry, whose name is resolved with filesystem::canonical. A null handle,
 * or the program's own entry, falls back to the platform's program path.
 */
#include "qrx_client/foundation/util/module_path.h"

#include <dlfcn.h>
#include <link.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/base/folders.h"

std::string get_module_path(void* module) {
    if (module != nullptr) {
        link_map* map = nullptr;
        // A handle that dlopen did not return makes dlinfo fail, and dlerror's text goes into the
        // exception.
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
            const char* reason = dlerror();
            throw std::system_error(EINVAL, std::generic_category(),
                                    std::string("get_module_path: ") +
                                        (reason != nullptr ? reason : "not a library handle"));
        }
        // The program itself is listed with an empty name.
        if (map->l_name != nullptr && map->l_name[0] != '\0') {
            return std::filesystem::canonical(map->l_name).string();
        }
    }
    return platform::program_path();
}

std::string get_module_dir(void* module) {
    std::string name = get_module_path(module);
    // The slash is kept: "/opt/app/lib.so" gives "/opt/app/". A name without a slash is returned
    // whole.
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) {
        name.resize(slash + 1);
    }
    return name;
}

std::string get_app_dir() { return get_module_dir(nullptr); }
