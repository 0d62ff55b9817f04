#pragma once

// The library's root object ("idll.tagtree.dll"): hands out a new parser for "itagtree" and
// a new resource reader for "ires_parser".

#include "include/interface/idll.h"

namespace vex::tt {

class dll_object final : public idll {
public:
    bool query_interface(void** out, const char* name) override;
    const char* interface_name() override;
    const char* file_name() override;
    bool init(const init_context* ctx, init_result* out) override;
};

}  // namespace vex::tt
