#pragma once

// The host object as plug-ins see it: routes interface queries, calls and object creation
// to the loaded modules and carries system events between them.

#include "include/interface/component_records.h"
#include "include/interface/interface_base.h"

namespace vex::tt {

// Control codes of imain::control and their data records.
inline constexpr unsigned IMAIN_CTRL_REGISTER_MODULE = 3;
inline constexpr unsigned IMAIN_CTRL_SUBSCRIBE = 4;

struct imain_register_module {
    dll_module* module;
    bool flag;
};

struct imain_subscribe {
    int event_type;
    dll_module* subscriber;
    const int* ev_numbers;
    int count;
};

class imain : public interface_base {
public:
    virtual bool control(void* data, unsigned code) = 0;

    // `module_id` is a module id ("idll.<file>") or "*.*" for every module.
    virtual int call_module(const char* /*module_id*/, int /*a*/, int /*b*/, int /*c*/) {
        return -1;
    }
    virtual int call_module2(const char* /*module_id*/, int /*a*/, int /*b*/) { return -1; }

    virtual bool query_module_interface(void** /*out*/, const char* /*module_id*/,
                                        const char* /*name*/) {
        return false;
    }

    // What it creates belongs to the caller.
    virtual bool create_by_id(void** /*out*/, const char* /*module_id*/, unsigned /*type_id*/) {
        return false;
    }

    // Queues an event for the subscribers; the caller's references in `ref` travel with it.
    virtual void post_event(int /*event_type*/, int /*ev*/, int /*a*/, int /*b*/,
                            event_objref* /*ref*/) {}
};

}  // namespace vex::tt
