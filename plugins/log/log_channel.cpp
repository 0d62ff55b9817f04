/*
 * Gives each module its own ilog reference: lines carry the channel's module name and go through
 * the core every channel shares, so load_config on one reconfigures them all.
 */
#include "plugins/log/log_channel.h"

#include <cstring>

namespace vex::lg {

log_channel::log_channel(std::shared_ptr<log_core> core) : core_(std::move(core)) {}

bool log_channel::query_interface(void** out, const char* name) {
    if (out == nullptr || name == nullptr || std::strcmp(name, "ilog") != 0) {
        return false;
    }
    add_ref();
    *out = static_cast<void*>(static_cast<vex::tt::ilog*>(this));
    return true;
}

int log_channel::write(int level, const char* file, int line, const char* text, int length) {
    std::string module;
    {
        // The name is copied under the lock, so the core writes without holding it while another
        // thread calls set_module.
        std::lock_guard lock(module_mutex_);
        module = module_;
    }
    return core_->write(module, level, file, line, text, length);
}

void log_channel::set_module(const char* module_name, int /*reserved*/) {
    std::lock_guard lock(module_mutex_);
    module_ = module_name != nullptr ? module_name : "";
}

void log_channel::load_config(const char* section, const char* ini_path) {
    core_->configure(section, ini_path);
}

}  // namespace vex::lg
