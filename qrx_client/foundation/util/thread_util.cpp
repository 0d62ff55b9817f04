/*
 * Checks for null first, then asks the handle whether its thread still runs.
 */
#include "qrx_client/foundation/util/thread_util.h"

#include "platform/base/thread.h"

bool is_thread_alive(const platform::thread_handle* thread) {
    return thread != nullptr && thread->alive();
}
