// A client in miniature: run from a folder of its own with the plug-ins and the
// "modules.xml" a test put there, it starts the plug-ins as the application does, answers the
// lookups asked on its command line, and shuts them down in the application's order. Its
// steps go into "calls.txt" beside it, among the lines the recording plug-in writes there.
//
//   loader_probe [--slow-event] [find:<module id>]... [query:<interface name>]...

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "include/interface/component_records.h"
#include "include/interface/ilog.h"
#include "qrx_client/foundation/loader/app_paths.h"
#include "qrx_client/foundation/loader/dll_manager.h"

namespace {

using vex::tt::dll_manager;
using vex::tt::dll_module;

std::string calls_file() { return vex::tt::get_app_paths().app_dir + "calls.txt"; }

void step(const std::string& text) {
    std::ofstream(calls_file(), std::ios::app) << "probe " << text << "\n";
}

bool calls_contain(const std::string& text) {
    std::ifstream in(calls_file());
    std::ostringstream all;
    all << in.rdbuf();
    return all.str().find(text) != std::string::npos;
}

std::string where(dll_manager& manager, dll_module* module) {
    if (module == nullptr) {
        return "none";
    }
    for (const auto& [name, list] : {std::pair{"component", &manager.components()},
                                     std::pair{"system", &manager.system_modules()}}) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            if ((*list)[i] == module) {
                return std::string(name) + "#" + std::to_string(i);
            }
        }
    }
    return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
    dll_manager* manager = vex::tt::get_dll_manager();
    vex::tt::main_object* host = manager->get_main_object();

    std::printf("system_modules %s\n", manager->load_system_modules() ? "true" : "false");
    host->events().start();
    std::printf("components %s\n", manager->load_components() ? "true" : "false");
    vex::tt::init_context ctx{};
    manager->fill_init_context(&ctx);
    manager->init_components(&ctx);

    for (dll_module* module : manager->components()) {
        std::printf("component %s %s init_word=%d\n", module->path().c_str(),
                    module->get_object()->interface_name(), module->init_word);
    }
    for (dll_module* module : manager->system_modules()) {
        std::printf("system %s %s\n", module->path().c_str(),
                    module->get_object()->interface_name());
    }

    bool slow_event = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--slow-event") {
            slow_event = true;
        } else if (arg.rfind("find:", 0) == 0) {
            const std::string id = arg.substr(5);
            std::printf("find %s %s call=%d\n", id.c_str(),
                        where(*manager, manager->find_module(id.c_str())).c_str(),
                        host->call_module(id.c_str(), 1, 2, 3));
        } else if (arg.rfind("query:", 0) == 0) {
            const std::string name = arg.substr(6);
            void* object = nullptr;
            const bool found = host->query_interface(&object, name.c_str());
            std::printf("query %s %s\n", name.c_str(), found ? "yes" : "no");
            if (found) {
                static_cast<vex::tt::interface_base*>(object)->release();
            }
        }
    }

    if (slow_event) {
        host->post_event(1, 99, 0, 0, nullptr);
        // The delivery must have begun before the shutdown stops the dispatcher.
        for (int round = 0; round < 600 && !calls_contain("on_event begin"); ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Queued behind it, an event carrying an object whose code lives in the first
        // component: its reference must go before that library does.
        void* object = nullptr;
        if (!manager->components().empty() &&
            manager->components().front()->get_object()->query_interface(&object, "ilog")) {
            vex::tt::event_objref pair{static_cast<vex::tt::ilog*>(object), nullptr};
            host->post_event(1, 98, 0, 0, &pair);
        }
    }

    step("stop " + std::to_string(host->events().stop()));
    step("release_components");
    manager->release_components();
    step("release_system_modules");
    manager->release_system_modules();
    step("delete manager");
    dll_manager::delete_instance();
    step("done");
    std::printf("done\n");
    return 0;
}
