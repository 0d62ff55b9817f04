#pragma once

#include <vector>

#include "include/interface/ialloc.h"
#include "include/interface/imain.h"
#include "qrx_client/foundation/component/module_directory.h"
#include "qrx_client/foundation/component/sys_event_mgr.h"

namespace vex::tt {

// The host object handed to every plug-in: routes interface queries by name, calls and
// object creation by module id, and carries system events through its dispatcher. It lives
// until the loader deletes it; `release` through the interface does nothing.
//
// Routing of query_interface by name:
//   "idll.<file>"   that module's root object, with a reference added
//   "itagtree"      asked of "idll.tagtree.dll"
//   "ishare_alloc"  the host's allocator, without a reference (it is never released)
//   "ilog"          asked of "idll.log.dll"
//   anything else   asked of every module in turn; the first that answers wins
class main_object final : public imain {
public:
    explicit main_object(module_directory& modules);
    ~main_object() override;
    main_object(const main_object&) = delete;
    main_object& operator=(const main_object&) = delete;

    void release() override {}
    bool query_interface(void** out, const char* name) override;
    const char* interface_name() override { return "imain"; }

    // IMAIN_CTRL_REGISTER_MODULE and IMAIN_CTRL_SUBSCRIBE return true, also when their record
    // was incomplete and nothing was done; every other code returns false.
    bool control(void* data, unsigned code) override;

    // "imain" and unknown ids give -1; "idll.<file>" that module's on_call (-1 when it is
    // not loaded); "*.*" calls every module and gives 0.
    int call_module(const char* module_id, int a, int b, int c) override;
    int call_module2(const char* module_id, int a, int b) override;

    bool query_module_interface(void** out, const char* module_id, const char* name) override;
    bool create_by_id(void** out, const char* module_id, unsigned type_id) override;
    void post_event(int event_type, int ev, int a, int b, event_objref* ref) override;

    sys_event_mgr& events() { return events_; }
    share_alloc* allocator() { return allocator_; }
    const std::vector<dll_module*>& registered() const { return registered_; }

private:
    idll* find_object(const char* module_id);
    bool ask_module(const char* module_id, void** out, const char* name);

    module_directory& modules_;
    share_alloc* allocator_;
    std::vector<dll_module*> registered_;
    sys_event_mgr events_;
};

}  // namespace vex::tt
