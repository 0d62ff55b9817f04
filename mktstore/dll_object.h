#pragma once

// The plug-in's root object: creates the market-data objects by type id and, at init, finds
// the host's log and database modules.

#include "include/interface/idll.h"
#include "include/interface/isqlite3_db.h"

namespace vex::mkst {

class dll_object final : public vex::tt::idll {
public:
    dll_object() = default;
    // Gives back the database reference taken at init. The host releases its plug-ins' root
    // objects before it unloads any library, so the database module is still there.
    ~dll_object() override;

    bool query_interface(void** /*out*/, const char* /*name*/) override { return false; }
    const char* interface_name() override { return "idll.mktstore.dll"; }

    // 5002 to 5007 (MKST_TYPE_*) create a new object with one reference, owned by the caller;
    // any other id, or memory running out, gives false.
    bool query_by_id(void** out, unsigned type_id) override;

    const char* file_name() override { return "mktstore.dll"; }
    bool init(const vex::tt::init_context* ctx, vex::tt::init_result* out) override;

private:
    // The database interface found at init; nothing reads it.
    vex::tt::isqlite3_db* database_ = nullptr;
};

}  // namespace vex::mkst
