#pragma once

#include <cstdint>

#include "include/interface/idll.h"
#include "qrx_client/foundation/loader/sys_dll_module.h"

namespace vex::tt {

// The host's record of one loaded module; plug-ins receive it as init_context::module and
// only hand it back.
class dll_module : public sys_dll_module<idll> {
public:
    // Word 0 of the init_result of a component whose init succeeded; 0 otherwise.
    std::int32_t init_word = 0;
};

}  // namespace vex::tt
