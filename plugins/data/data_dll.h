#pragma once

#include "include/interface/idll.h"

namespace vex::db {

// Root object of the database plug-in ("idll.data.dll"). Each query for "isqlite3_db" hands
// out a new reference to the process's one database.
class data_dll final : public vex::tt::idll {
public:
    bool query_interface(void** out, const char* name) override;
    const char* interface_name() override { return "idll.data.dll"; }
    const char* file_name() override { return "data.dll"; }
    bool init(const vex::tt::init_context* /*ctx*/, vex::tt::init_result* /*out*/) override {
        return true;
    }
};

}  // namespace vex::db
