#pragma once

// A small captioned dialog with one OK button, registered once under `id` for tests that
// only need a modal dialog to run.

#include <mutex>
#include <set>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/dialogs/dialog_template.h"

namespace ui_test {

inline void register_ok_dialog_template(ui::UINT id, const char* name) {
    static std::mutex lock;
    static std::set<ui::UINT> registered;
    std::lock_guard guard(lock);
    if (!registered.insert(id).second) {
        return;
    }
    ui::register_dialog_template(
        {id,
         name,
         ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
         0,
         10,
         10,
         120,
         60,
         "\xCB\xCE\xCC\xE5",
         9,
         {{"Button", ui::IDOK, "OK", 35, 40, 50, 14, ui::WS_VISIBLE | ui::WS_TABSTOP}}});
}

}  // namespace ui_test
