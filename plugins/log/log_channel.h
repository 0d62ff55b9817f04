#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "include/interface/ilog.h"
#include "plugins/log/log_core.h"

namespace vex::lg {

// One "ilog" reference as a module holds it: its lines carry the module name it set.
class log_channel final : public vex::tt::ilog {
public:
    explicit log_channel(std::shared_ptr<log_core> core);

    bool query_interface(void** out, const char* name) override;
    const char* interface_name() override { return "ilog"; }

    int write(int level, const char* file, int line, const char* text, int length) override;
    bool is_enabled(int level) override { return core_->is_enabled(level); }
    void set_module(const char* module_name, int reserved) override;
    void load_config(const char* section, const char* ini_path) override;

private:
    std::shared_ptr<log_core> core_;
    std::mutex module_mutex_;
    std::string module_;
};

}  // namespace vex::lg
