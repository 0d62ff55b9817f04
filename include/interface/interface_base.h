#pragma once

// Root of every component interface. Objects are shared between the client and separately
// loaded plug-ins, so their lifetime is governed by a reference count instead of ownership:
// every object starts with one reference, which belongs to whoever created or asked for it.
//
// Queries store in `out` a pointer to the interface that was asked for, converted to void*
// from that interface's own type (never from another base), so the caller can convert it
// straight back.

#include <atomic>
#include <cstdint>

namespace vex::tt {

class interface_base {
public:
    interface_base() = default;
    interface_base(const interface_base&) = delete;
    interface_base& operator=(const interface_base&) = delete;

    virtual ~interface_base() = default;

    // Drops the caller's reference; the last one deletes the object.
    virtual void release() {
        if (dec_ref() == 0) {
            delete this;
        }
    }

    virtual bool query_interface(void** out, const char* name) = 0;
    virtual const char* interface_name() = 0;

    // Objects that create other objects by numeric type id override this; what it returns
    // belongs to the caller.
    virtual bool query_by_id(void** /*out*/, unsigned /*type_id*/) { return false; }

    virtual int spare_value() { return 0; }

    // Both return the count after the change; safe on any thread.
    virtual int add_ref() { return count.fetch_add(1, std::memory_order_relaxed) + 1; }
    virtual int dec_ref() { return count.fetch_sub(1, std::memory_order_acq_rel) - 1; }

protected:
    std::atomic<std::int32_t> count{1};
};

}  // namespace vex::tt
