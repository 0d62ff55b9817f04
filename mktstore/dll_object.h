#pragma once

// The plug-in's root object: creates the market-data objects by type id and, at init, finds
// the host's log and database modules.

#include "include/interface/idll.h"

namespace vex::mkst {

class dll_object final : public vex::tt::idll {
public:
    bool query_interface(void** /*out*/, const char* /*name*/) override { return false; }
    const char* interface_name() override { return "idll.mktstore.dll"; }

    // 5002 to 5007 (MKST_TYPE_*) create a new object with one reference, owned by the caller;
    // any other id, or memory running out, gives false.
    bool query_by_id(void** out, unsigned type_id) override;

    const char* file_name() override { return "mktstore.dll"; }
    bool init(const vex::tt::init_context* ctx, vex::tt::init_result* out) override;
};

}  // namespace vex::mkst
