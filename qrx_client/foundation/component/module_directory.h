#pragma once

// What the host object needs of the plug-in loader: the loaded modules, looked up by id, and
// calls to all of them. The loader implements it and hands itself to the host it creates.

#include "include/interface/component_records.h"
#include "include/interface/idll.h"

namespace vex::tt {

class module_directory {
public:
    virtual ~module_directory() = default;

    // Components first, then system modules; the module whose object's interface_name equals
    // `module_id` exactly, or null. Modules without an object are skipped.
    virtual dll_module* find_module(const char* module_id) = 0;

    // The module's root object (no reference added), or null once it has been released.
    virtual idll* module_object(dll_module* module) = 0;

    // Asks every module's object in the order of find_module; the first that answers wins.
    virtual bool query_any_module(void** out, const char* name) = 0;

    // idll::on_call / on_call2 on every module in that order; results are ignored.
    virtual void broadcast_call(int a, int b, int c) = 0;
    virtual void broadcast_call2(int a, int b) = 0;
};

}  // namespace vex::tt
