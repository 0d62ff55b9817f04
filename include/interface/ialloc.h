#pragma once

// Memory that crosses a module boundary is allocated and freed through the host's
// allocator, so that whoever frees it uses the heap it came from.

#include <new>

#include "include/interface/interface_base.h"

namespace vex::tt {

class ialloc : public interface_base {
public:
    bool query_interface(void** /*out*/, const char* /*name*/) override { return false; }
    const char* interface_name() override { return "ialloc"; }

    virtual void* alloc(unsigned length) = 0;
    virtual void free(void* p) = 0;
};

// The host's allocator. Plug-ins receive it without a reference of their own, so its
// release does not count: only an allocator marked `own` deletes itself. The host keeps
// `own` false and deletes its allocator itself.
class share_alloc : public ialloc {
public:
    void release() override {
        if (own) {
            delete this;
        }
    }

    const char* interface_name() override { return "ishare_alloc"; }

    // Null when memory runs out: an exception must not cross into a plug-in.
    void* alloc(unsigned length) override { return new (std::nothrow) char[length]; }
    void free(void* p) override { delete[] static_cast<char*>(p); }

    bool own = false;
};

}  // namespace vex::tt
