#pragma once

// Whether a worker thread still runs.

namespace platform {
class thread_handle;
}

// True when `thread` is not null, is a handle on a thread, and that thread's body has not
// returned yet. The owners of workers use it to refuse a second concurrent operation.
bool is_thread_alive(const platform::thread_handle* thread);
