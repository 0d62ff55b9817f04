#pragma once

#include <vector>

#include "include/interface/component_records.h"
#include "qrx_client/foundation/component/main_object.h"
#include "qrx_client/foundation/component/module_directory.h"
#include "qrx_client/foundation/loader/dll_module.h"

namespace vex::tt {

// The client's plug-in manager: the two system modules (the log plug-in "log.dll", then the
// XML plug-in "tagtree.dll"), the components that "modules.xml" enables, in file order, and
// the host object handed to all of them.
//
// The application drives it: load_system_modules, start the host's event dispatcher,
// load_components, fill_init_context and init_components; at exit stop the dispatcher,
// release_components, release_system_modules and delete the manager. Failures are logged and
// leave the module out; nothing here stops the start-up.
//
// The lists change only during start-up and shutdown, on one thread; lookups and broadcasts
// read them from any thread without a lock.
class dll_manager final : public module_directory {
public:
    dll_manager();
    // Waits for the event delivery to end, unloads the component libraries (in reverse load
    // order), detaches the log handle, unloads the system modules (XML plug-in, then log
    // plug-in) and deletes the host.
    ~dll_manager() override;
    dll_manager(const dll_manager&) = delete;
    dll_manager& operator=(const dll_manager&) = delete;

    // The process-wide manager, created on first use.
    static dll_manager* instance();
    // Deletes the process-wide manager and clears its slot (the last step of the shutdown).
    static void delete_instance();

    // false when the XML plug-in did not load; a missing log plug-in only means no log.
    bool load_system_modules();
    // Loads, without initialising, every component "modules.xml" enables; false when the
    // list could not be read. A name that is not a bare library file name is refused.
    bool load_components();
    bool fill_init_context(init_context* ctx);
    // A component whose init fails stays loaded and listed.
    bool init_components(init_context* ctx);

    dll_module* find_module(const char* module_id) override;
    dll_module* find_system_module(const char* module_id);
    idll* module_object(dll_module* module) override;
    bool query_any_module(void** out, const char* name) override;
    void broadcast_call(int a, int b, int c) override;
    void broadcast_call2(int a, int b) override;

    main_object* get_main_object() { return host_; }

    // Release each object once and forget it; the libraries stay loaded. Waits first for an
    // event delivery still running, which may be inside one of the objects.
    void release_components();
    void release_system_modules();

    const std::vector<dll_module*>& components() const { return components_; }
    const std::vector<dll_module*>& system_modules() const { return system_modules_; }

private:
    bool load_system_module(dll_module& module, const char* file_name, const init_context& ctx);
    void end_event_delivery();

    std::vector<dll_module*> components_;
    std::vector<dll_module*> system_modules_;
    main_object* host_;
};

// The process-wide manager (dll_manager::instance).
dll_manager* get_dll_manager();

}  // namespace vex::tt
