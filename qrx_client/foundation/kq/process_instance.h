#pragma once

// The framework's process-wide objects: created on first use under a double-checked lock,
// deleted by whoever ends their life first, the owner at shutdown or a handler at exit.

#include <atomic>
#include <cstdlib>

#include "qrx_client/foundation/kq/mutex.h"

namespace vex::tt {

template <class T>
class process_instance {
public:
    // The instance, created on first use.
    static T* get() {
        T* instance = slot_.load(std::memory_order_acquire);
        if (instance == nullptr) {
            static kq::mutex_adapter lock;
            kq::adapter_guard guard(lock);
            instance = slot_.load(std::memory_order_relaxed);
            if (instance == nullptr) {
                instance = new T;
                slot_.store(instance, std::memory_order_release);
                static const bool handler_registered = std::atexit(delete_at_exit) == 0;
                static_cast<void>(handler_registered);
            }
        }
        return instance;
    }

    // Deletes the instance and clears the slot; a later get() creates a new one.
    static void reset() { delete slot_.exchange(nullptr, std::memory_order_acq_rel); }

private:
    static void delete_at_exit() {
        // Nothing may escape from an exit handler; the instance may call into plug-ins.
        try {
            reset();
        } catch (...) {
        }
    }

    static inline std::atomic<T*> slot_{nullptr};
};

}  // namespace vex::tt
