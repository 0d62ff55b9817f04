/*
 * Loads the log and tagtree system libraries and then the component libraries named by
 * get_modules_info, keeps each list in load order and routes lookups, queries and broadcasts
 * through both lists, components first. One manager serves the process through process_instance.
 * Every release and the destructor first end the host's event delivery, so no module is released
 * or unloaded while the dispatcher may be inside it; the destructor then deletes components in
 * reverse order, detaches the log, deletes system modules in reverse order and finally the host.
 */
#include "qrx_client/foundation/loader/dll_manager.h"

#include <cstring>
#include <memory>
#include <string>

#include "include/interface/ilog.h"
#include "platform/base/shared_library.h"
#include "platform/base/wait_result.h"
#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/loader/app_paths.h"
#include "qrx_client/foundation/loader/modules_info.h"
#include "qrx_client/foundation/kq/process_instance.h"

namespace vex::tt {

namespace {

// The log library is loaded first, so that a failure of the tagtree library or of any component
// can still be logged.
constexpr char log_file_name[] = "log.dll";
constexpr char xml_file_name[] = "tagtree.dll";

// Modules whose object is null are skipped.
template <class Fn>
void for_each_object(const std::vector<dll_module*>& modules, Fn&& fn) {
    for (dll_module* module : modules) {
        if (idll* object = module->get_object()) {
            fn(object);
        }
    }
}

// The first module in load order whose interface name matches wins.
dll_module* find_in(const std::vector<dll_module*>& modules, const char* module_id) {
    for (dll_module* module : modules) {
        idll* object = module->get_object();
        if (object != nullptr && std::strcmp(object->interface_name(), module_id) == 0) {
            return module;
        }
    }
    return nullptr;
}

}  // namespace

// The host is given this manager and is owned by it until the destructor deletes it.
dll_manager::dll_manager() : host_(new main_object(*this)) {}

dll_manager::~dll_manager() {
    end_event_delivery();
    // Reverse load order: a component may rely on one loaded before it, never after it.
    for (auto module = components_.rbegin(); module != components_.rend(); ++module) {
        delete *module;
    }
    components_.clear();
    // The log plug-in goes below; nothing may reach it through the handle from now on. At exit
    // the handle may already be gone, and then there is nothing to detach.
    if (log_handle* logger = get_logger()) {
        logger->detach();
    }
    for (auto module = system_modules_.rbegin(); module != system_modules_.rend(); ++module) {
        delete *module;
    }
    system_modules_.clear();
    // The host goes last, after every module, each of which received it through its init context.
    delete host_;
}

// Null once the exit handler has deleted the manager.
dll_manager* dll_manager::instance() { return process_instance<dll_manager>::get(); }

// Runs the destructor at once; a later instance() builds a new manager.
void dll_manager::delete_instance() { process_instance<dll_manager>::reset(); }

dll_manager* get_dll_manager() { return dll_manager::instance(); }

bool dll_manager::load_system_module(dll_module& module, const char* file_name,
                                     const init_context& ctx) {
    // The init call is reached only when the load succeeded, and system modules get no result
    // record.
    return module.load(file_name, true, 0) && module.get_object()->init(&ctx, nullptr);
}

bool dll_manager::load_system_modules() {
    // Value-initialised, so ctx.module stays null for system modules; only the host and allocator
    // are filled in.
    init_context ctx{};
    fill_init_context(&ctx);

    auto log_module = std::make_unique<dll_module>();
    if (load_system_module(*log_module, log_file_name, ctx)) {
        idll* object = log_module->get_object();
        system_modules_.push_back(log_module.release());
        void* logger = nullptr;
        // The logger is attached only when the plug-in offers "ilog" with a non-null pointer;
        // otherwise the library still stays in the list.
        if (object->query_interface(&logger, "ilog") && logger != nullptr) {
            auto* log = static_cast<ilog*>(logger);
            get_logger()->attach(log);
            log->load_config("global", (get_app_paths().app_dir + "log.ini").c_str());
            log->set_module("imain", 0);
            log_write(get_logger(), LOG_LEVEL_INFO, __FILE__, __LINE__, "main log init ok !");
        }
    }
    // A log plug-in that failed is dropped without a word: there is no log to tell.

    auto xml_module = std::make_unique<dll_module>();
    // The log module is kept even when this fails and false is returned.
    if (!load_system_module(*xml_module, xml_file_name, ctx)) {
        log_write(get_logger(), LOG_LEVEL_ERROR, __FILE__, __LINE__, "tagtree.dll load failed !");
        return false;
    }
    system_modules_.push_back(xml_module.release());
    return true;
}

bool dll_manager::load_components() {
    std::vector<std::string> names;
    if (!get_modules_info(*this, names, "component")) {
        log_write(get_logger(), LOG_LEVEL_ERROR, __FILE__, __LINE__, "get_modules_info failed !");
        return false;
    }
    const std::string& app_dir = get_app_paths().app_dir;
    for (const std::string& name : names) {
        // Only a library file of the program's own folder may supply code.
        if (!platform::shared_library::resolve(name, app_dir)) {
            log_write(get_logger(), LOG_LEVEL_LOAD_ERROR, __FILE__, __LINE__,
                      "[%s] is not a library file name, refused !", name.c_str());
            continue;
        }
        auto module = std::make_unique<dll_module>();
        // A failed module is destroyed at the end of this iteration; loaded ones keep their load
        // order, which the destructor reverses.
        if (module->load(name, true, 0)) {
            log_write(get_logger(), LOG_LEVEL_INFO, __FILE__, __LINE__, "loading %s ok !",
                      name.c_str());
            components_.push_back(module.release());
        } else {
            log_write(get_logger(), LOG_LEVEL_LOAD_ERROR, __FILE__, __LINE__, "loading %s failed !",
                      name.c_str());
        }
    }
    return true;
}

bool dll_manager::fill_init_context(init_context* ctx) {
    ctx->host = host_;
    ctx->allocator = host_->allocator();
    return true;
}

bool dll_manager::init_components(init_context* ctx) {
    for (dll_module* module : components_) {
        idll* object = module->get_object();
        if (object == nullptr) {
            continue;
        }
        // The same context is reused, so after the loop ctx->module names the last component with
        // an object.
        ctx->module = module;
        init_result result{};
        if (object->init(ctx, &result)) {
            // init_word changes only when init reports success.
            module->init_word = result.value;
        }
    }
    return true;
}

dll_module* dll_manager::find_module(const char* module_id) {
    if (module_id == nullptr) {
        return nullptr;
    }
    dll_module* module = find_in(components_, module_id);
    return module != nullptr ? module : find_in(system_modules_, module_id);
}

dll_module* dll_manager::find_system_module(const char* module_id) {
    return module_id != nullptr ? find_in(system_modules_, module_id) : nullptr;
}

idll* dll_manager::module_object(dll_module* module) {
    return module != nullptr ? module->get_object() : nullptr;
}

bool dll_manager::query_any_module(void** out, const char* name) {
    // The first module whose query_interface succeeds fills out; later modules are not asked.
    for (const auto* modules : {&components_, &system_modules_}) {
        for (dll_module* module : *modules) {
            idll* object = module->get_object();
            if (object != nullptr && object->query_interface(out, name)) {
                return true;
            }
        }
    }
    return false;
}

void dll_manager::broadcast_call(int a, int b, int c) {
    for (const auto* modules : {&components_, &system_modules_}) {
        for_each_object(*modules, [&](idll* object) { object->on_call(a, b, c); });
    }
}

void dll_manager::broadcast_call2(int a, int b) {
    for (const auto* modules : {&components_, &system_modules_}) {
        for_each_object(*modules, [&](idll* object) { object->on_call2(a, b); });
    }
}

void dll_manager::release_components() {
    end_event_delivery();
    for (dll_module* module : components_) {
        // Releases the objects only; the libraries stay loaded until the destructor deletes the
        // modules.
        module->release_object();
    }
}

void dll_manager::release_system_modules() {
    end_event_delivery();
    for (dll_module* module : system_modules_) {
        module->release_object();
    }
}

void dll_manager::end_event_delivery() {
    // The dispatcher's worker calls into the modules' objects: none of them may be released
    // or unloaded while it may still be inside one. A stop that timed out leaves it running.
    sys_event_mgr& events = host_->events();
    // A non-zero result means the worker has not ended yet, so the release blocks here until it
    // has.
    if (events.stop() != 0) {
        log_write(get_logger(), LOG_LEVEL_WARNING, __FILE__, __LINE__,
                  "dll_manager: waiting for the event delivery to end before releasing modules");
        events.wait(platform::wait_forever);
    }
}

}  // namespace vex::tt
