#pragma once

#include <memory>

#include "include/interface/idll.h"
#include "plugins/log/log_core.h"

namespace vex::lg {

// Root object of the log plug-in ("idll.log.dll"). Each query for "ilog" hands out a new
// channel over the plug-in's one file, so every module names its own lines.
class log_dll final : public vex::tt::idll {
public:
    bool query_interface(void** out, const char* name) override;
    const char* interface_name() override { return "idll.log.dll"; }
    const char* file_name() override { return "log.dll"; }
    bool init(const vex::tt::init_context* /*ctx*/, vex::tt::init_result* /*out*/) override {
        return true;
    }

private:
    std::shared_ptr<log_core> core_ = std::make_shared<log_core>();
};

}  // namespace vex::lg
