/*
 * Creates the plug-in's root object through a C entry point and hands out a new log channel,
 * sharing that root's one core, for each "ilog" query; allocation failures turn into false or
 * null.
 */
#include "plugins/log/log_dll.h"

#include <cstring>
#include <new>

#include "plugins/log/log_channel.h"

namespace vex::lg {

bool log_dll::query_interface(void** out, const char* name) {
    if (out == nullptr || name == nullptr || std::strcmp(name, "ilog") != 0) {
        return false;
    }
    auto* channel = new (std::nothrow) log_channel(core_);
    if (channel == nullptr) {
        return false;
    }
    *out = static_cast<void*>(static_cast<vex::tt::ilog*>(channel));
    return true;
}

}  // namespace vex::lg

extern "C" vex::tt::idll* f_create_obj(int /*reserved*/) {
    try {
        return new vex::lg::log_dll;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
