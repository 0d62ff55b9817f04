/*
 * Keeps the one registered dialog implementation in an atomic pointer, so it can be set and read
 * on different threads without a lock; frame_dialogs_for adds a warning when nothing is
 * registered.
 */
#include "qrx_client/session/frame_dialogs.h"

#include <atomic>

#include "qrx_client/foundation/component/log_handle.h"

namespace {

std::atomic<frame_dialogs*> registered{nullptr};

}  // namespace

void set_frame_dialogs(frame_dialogs* dialogs) { registered = dialogs; }

frame_dialogs* get_frame_dialogs() { return registered; }

frame_dialogs* frame_dialogs_for(const char* command) {
    frame_dialogs* dialogs = get_frame_dialogs();
    // The null is still returned after the warning, so every caller must check it.
    if (dialogs == nullptr) {
        vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_WARNING, __FILE__, __LINE__,
                           "%s: no dialog is available for this command", command);
    }
    return dialogs;
}
