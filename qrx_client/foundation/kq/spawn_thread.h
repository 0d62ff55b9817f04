#pragma once

#include <sys/types.h>

#include "platform/base/thread.h"

namespace kq {

using thread_function = unsigned (*)(void* object);

// Starts a thread with the default stack that calls `function(object)` and ends with its
// result. Priority code 0 runs it below normal, 2 above normal, 1 leaves the priority as
// created and any other value sets normal. The handle and id go to `handle` and `id` when
// given (either may be null). No creation flags exist here: anything but 0 is refused.
bool spawn_thread(thread_function function, void* object, platform::thread_handle* handle,
                  pid_t* id, unsigned creation_flags, int priority_code);

}  // namespace kq
