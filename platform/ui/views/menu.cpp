/*
 * Keeps a process-wide, mutex-guarded map from menu id to an immutable template. Registering
 * stores a shared copy, and loading hands a CMenu shared ownership of it. A menu loaded earlier
 * keeps its template even after a later registration replaces that id.
 */
#include "platform/ui/views/menu.h"

#include <map>
#include <mutex>

namespace ui {
namespace {

struct menu_registry {
    std::mutex mutex;
    std::map<UINT, std::shared_ptr<const menu_template>> templates;
};

menu_registry& menus() {
    static menu_registry instance;
    return instance;
}

}  // namespace

void register_menu_template(const menu_template& t) {
    menu_registry& r = menus();
    const std::lock_guard<std::mutex> lock(r.mutex);
    r.templates[t.id] = std::make_shared<const menu_template>(t);
}

std::shared_ptr<const menu_template> find_menu_template(UINT id) {
    menu_registry& r = menus();
    const std::lock_guard<std::mutex> lock(r.mutex);
    const auto it = r.templates.find(id);
    return it != r.templates.end() ? it->second : nullptr;
}

BOOL CMenu::LoadMenu(UINT nIDResource) {
    std::shared_ptr<const menu_template> found = find_menu_template(nIDResource);
    // On a miss the CMenu keeps whatever it had loaded before.
    if (found == nullptr) {
        return FALSE;
    }
    m_template = std::move(found);
    return TRUE;
}

}  // namespace ui
