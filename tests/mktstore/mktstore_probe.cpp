// The client's start-up and shutdown of its plug-ins in miniature, run from a program folder
// holding the plug-ins and "modules.xml": after the loader has started them it creates an
// object of each type id in the market-data module through the host and prints, per id,
// "create <id> <interface name>" or "create <id> refused".

#include <cstdio>

#include "include/interface/component_records.h"
#include "qrx_client/foundation/loader/dll_manager.h"

int main() {
    vex::tt::dll_manager* manager = vex::tt::get_dll_manager();
    vex::tt::main_object* host = manager->get_main_object();
    if (!manager->load_system_modules()) {
        std::printf("system modules failed\n");
    }
    host->events().start();
    if (!manager->load_components()) {
        std::printf("components failed\n");
    }
    vex::tt::init_context ctx{};
    manager->fill_init_context(&ctx);
    manager->init_components(&ctx);

    for (unsigned id = 5001; id <= 5008; ++id) {
        void* out = nullptr;
        if (host->create_by_id(&out, "idll.mktstore.dll", id) && out != nullptr) {
            auto* object = static_cast<vex::tt::interface_base*>(out);
            std::printf("create %u %s\n", id, object->interface_name());
            object->release();
        } else {
            std::printf("create %u refused\n", id);
        }
    }

    host->events().stop();
    manager->release_components();
    manager->release_system_modules();
    vex::tt::dll_manager::delete_instance();
    std::printf("done\n");
    return 0;
}
