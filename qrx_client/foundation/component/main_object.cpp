/*
 * Implements the host object by turning names and module ids into calls on the module directory.
 * find_object resolves an exact id such as "idll.log.dll" to that module's root object, and
 * ask_module passes a named query on to it; the query, call and create methods all route through
 * these two. control records registrations in registered_ and subscriptions in the event
 * dispatcher, and post_event hands events straight to that dispatcher. The allocator is created in
 * the constructor and deleted in the destructor.
 */
#include "qrx_client/foundation/component/main_object.h"

#include <cstring>

namespace vex::tt {

namespace {

constexpr char module_prefix[] = "idll.";
constexpr char all_modules[] = "*.*";

// Only the prefix's length is compared, so "*.*" matches any id that begins with those three
// characters.
bool starts_with(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

main_object::main_object(module_directory& modules)
    : modules_(modules), allocator_(new share_alloc), events_(modules) {
    allocator_->own = false;  // no release through the interface may delete it
}

main_object::~main_object() { delete allocator_; }

idll* main_object::find_object(const char* module_id) {
    dll_module* module = modules_.find_module(module_id);
    // A module can be found and still give null here once its object has been released.
    return module != nullptr ? modules_.module_object(module) : nullptr;
}

bool main_object::ask_module(const char* module_id, void** out, const char* name) {
    idll* object = find_object(module_id);
    return object != nullptr && object->query_interface(out, name);
}

bool main_object::query_interface(void** out, const char* name) {
    if (out == nullptr || name == nullptr) {
        return false;
    }
    // For an "idll." name the whole name is the module id, and the caller gets the root object
    // itself rather than one of its interfaces.
    if (starts_with(name, module_prefix)) {
        idll* object = find_object(name);
        if (object == nullptr) {
            return false;
        }
        // module_object adds no reference, so the reference handed to the caller is added here.
        object->add_ref();
        *out = static_cast<void*>(object);
        return true;
    }
    if (std::strcmp(name, "itagtree") == 0) {
        return ask_module("idll.tagtree.dll", out, name);
    }
    if (std::strcmp(name, "ishare_alloc") == 0) {
        *out = static_cast<void*>(allocator_);
        return true;
    }
    if (std::strcmp(name, "ilog") == 0) {
        return ask_module("idll.log.dll", out, name);
    }
    // A name that no module answers ends here too, with false.
    return modules_.query_any_module(out, name);
}

bool main_object::control(void* data, unsigned code) {
    switch (code) {
        case IMAIN_CTRL_REGISTER_MODULE: {
            const auto* record = static_cast<const imain_register_module*>(data);
            // Only a record with a module and a nonzero flag is kept; a module registered twice is
            // appended twice.
            if (record != nullptr && record->module != nullptr && record->flag) {
                registered_.push_back(record->module);
            }
            return true;
        }
        case IMAIN_CTRL_SUBSCRIBE: {
            const auto* record = static_cast<const imain_subscribe*>(data);
            // subscribe reads `count` entries from ev_numbers, so the caller's array must hold
            // that many.
            if (record != nullptr && record->subscriber != nullptr &&
                record->ev_numbers != nullptr && record->count > 0) {
                events_.subscribe(record->event_type, record->ev_numbers, record->count,
                                  record->subscriber);
            }
            return true;
        }
        default: return false;
    }
}

int main_object::call_module(const char* module_id, int a, int b, int c) {
    if (module_id == nullptr) {
        return -1;
    }
    if (starts_with(module_id, module_prefix)) {
        idll* object = find_object(module_id);
        // The module's on_call result is passed back unchanged.
        return object != nullptr ? object->on_call(a, b, c) : -1;
    }
    if (starts_with(module_id, all_modules)) {
        // The modules' results are ignored; 0 reports only that every module was called.
        modules_.broadcast_call(a, b, c);
        return 0;
    }
    return -1;  // "imain" and anything else
}

int main_object::call_module2(const char* module_id, int a, int b) {
    if (module_id == nullptr) {
        return -1;
    }
    if (starts_with(module_id, module_prefix)) {
        idll* object = find_object(module_id);
        return object != nullptr ? object->on_call2(a, b) : -1;
    }
    if (starts_with(module_id, all_modules)) {
        modules_.broadcast_call2(a, b);
        return 0;
    }
    return -1;
}

bool main_object::query_module_interface(void** out, const char* module_id, const char* name) {
    // Unlike query_interface, the name is not routed: it goes only to the named module.
    return module_id != nullptr && ask_module(module_id, out, name);
}

bool main_object::create_by_id(void** out, const char* module_id, unsigned type_id) {
    if (module_id == nullptr) {
        return false;
    }
    idll* object = find_object(module_id);
    return object != nullptr && object->query_by_id(out, type_id);
}

void main_object::post_event(int event_type, int ev, int a, int b, event_objref* ref) {
    // Returns once the dispatcher has queued the event.
    events_.dispatch_sys_event(event_type, ev, a, b, ref);
}

}  // namespace vex::tt
