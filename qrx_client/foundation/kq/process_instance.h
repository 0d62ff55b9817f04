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
    // The instance, created on first use. Null once the exit handler has deleted it: whatever
    // the order in which the process's static objects and exit handlers go, a late caller
    // neither builds a new instance nor takes a destroyed lock.
    static T* get() {
        T* instance = slot_.load(std::memory_order_acquire);
        if (instance == nullptr) {
            if (ended_.load(std::memory_order_acquire)) {
                return nullptr;
            }
            kq::adapter_guard guard(creation_lock());
            instance = slot_.load(std::memory_order_relaxed);
            if (instance == nullptr && !ended_.load(std::memory_order_relaxed)) {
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
        ended_.store(true, std::memory_order_release);
        // Nothing may escape from an exit handler; the instance may call into plug-ins.
        try {
            reset();
        } catch (...) {
        }
    }

    // Never destroyed, so that it outlives every exit handler and static destructor.
    static kq::mutex_adapter& creation_lock() {
        static kq::mutex_adapter* const lock = new kq::mutex_adapter;
        return *lock;
    }

    static inline std::atomic<T*> slot_{nullptr};
    static inline std::atomic<bool> ended_{false};
};

}  // namespace vex::tt
