/*
 * Sounds a beep through a replaceable hook when one is set, otherwise by posting Qt's application
 * beep to the user-interface thread. A mutex guards replacing the hook and copying it.
 */
#include "platform/ui/desktop/message_beep.h"

#include <QApplication>
#include <mutex>
#include <utility>

#include "platform/ui/core/ui_thread.h"

namespace ui {
namespace {

std::mutex beep_hook_lock;
message_beep_hook& current_hook() {
    static message_beep_hook hook;
    return hook;
}

}  // namespace

BOOL MessageBeep(UINT uType) {
    // The hook is copied under the lock and called after the lock is released, so a hook that
    // calls set_message_beep_hook does not deadlock.
    message_beep_hook hook;
    {
        std::lock_guard held(beep_hook_lock);
        hook = current_hook();
    }
    if (hook) {
        hook(uType);
        return TRUE;
    }
    // The system's beep has one sound for every kind of message.
    return post_to_ui([] { QApplication::beep(); }) ? TRUE : FALSE;
}

// std::exchange puts the new hook in place and returns the old one in one step under the lock.
message_beep_hook set_message_beep_hook(message_beep_hook hook) {
    std::lock_guard held(beep_hook_lock);
    return std::exchange(current_hook(), std::move(hook));
}

}  // namespace ui
