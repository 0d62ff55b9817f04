/*
 * Holds one process-wide frame_dialogs pointer, set and read atomically from any thread.
 */
#include "qrx_client/frame/frame_dialogs.h"

#include <atomic>

namespace {

std::atomic<frame_dialogs*> registered{nullptr};

}  // namespace

void set_frame_dialogs(frame_dialogs* dialogs) { registered = dialogs; }

frame_dialogs* get_frame_dialogs() { return registered; }
