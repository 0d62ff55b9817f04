#pragma once

// Scope-bound owner of one interface reference: receives the pointer from a query and
// releases it once when the scope ends, on every path out of it.

#include "include/interface/interface_base.h"

namespace vex::tt {

template <class T>
class object_holder {
public:
    object_holder() = default;
    object_holder(const object_holder&) = delete;
    object_holder& operator=(const object_holder&) = delete;
    ~object_holder() { reset(); }

    // The place a query writes to; whatever was held before is released first.
    void** receive() {
        reset();
        return &raw_;
    }

    T* get() const { return static_cast<T*>(raw_); }
    T* operator->() const { return get(); }
    explicit operator bool() const { return raw_ != nullptr; }

    void reset() {
        if (raw_ != nullptr) {
            get()->release();
            raw_ = nullptr;
        }
    }

private:
    void* raw_ = nullptr;
};

}  // namespace vex::tt
