#pragma once

// The root object of a plug-in library and the library's single export.
//
// interface_name() of a root object is "idll." followed by its file_name(), for example
// "idll.tagtree.dll": the host finds modules by that id.

#include "include/interface/component_records.h"
#include "include/interface/interface_base.h"

namespace vex::tt {

class idll : public interface_base {
public:
    virtual const char* file_name() = 0;

    // System modules receive a null `out`.
    virtual bool init(const init_context* ctx, init_result* out) = 0;

    virtual int on_call(int /*a*/, int /*b*/, int /*c*/) { return -1; }
    virtual int on_call2(int /*a*/, int /*b*/) { return -1; }

    // Kept so that the table has the same order in every module; nothing calls them.
    virtual void hook_a(int, int) {}
    virtual bool hook_b(int, int, int, int) { return true; }
    virtual int hook_c(int) { return 0; }

    // Delivery of a subscribed system event. The receiver owns one reference to each object
    // in `ref` and releases it. Returning -1 keeps the event from the later subscribers.
    virtual int on_event(int /*event_type*/, int /*ev*/, int /*a*/, int /*b*/,
                         event_objref* /*ref*/) {
        return 0;
    }
};

}  // namespace vex::tt

// Every plug-in library exports this function. The host passes 0; the result is a new root
// object with one reference, owned by the host, or null when memory runs out.
extern "C" __attribute__((visibility("default"))) vex::tt::idll* f_create_obj(int reserved);

using f_create_obj_t = vex::tt::idll* (*)(int);
inline constexpr const char f_create_obj_symbol[] = "f_create_obj";
