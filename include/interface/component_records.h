#pragma once

// Records passed between the host and its plug-ins. Words that may hold a pointer are
// pointer-sized; the host zeroes every record before filling it.

#include <cstddef>
#include <cstdint>

namespace vex::tt {

class interface_base;
class ialloc;
class imain;

// The host's record of a loaded module. Plug-ins only hand it back to the host.
class dll_module;

struct init_context {
    imain* host;
    std::uintptr_t reserved_1[5];
    dll_module* module;  // set only when a component is initialised
    std::uintptr_t reserved_7[2];
    ialloc* allocator;
};

// A component's init may fill `value`; the host keeps it with the module's record.
struct init_result {
    std::int32_t value;
    std::int32_t reserved[2];
};

// Objects that travel with a system event; either may be null. Each receiver of the event
// owns one reference to each object and releases it.
struct event_objref {
    interface_base* first;
    interface_base* second;
};

static_assert(sizeof(init_context) == 10 * sizeof(void*));
static_assert(offsetof(init_context, module) == 6 * sizeof(void*));
static_assert(offsetof(init_context, allocator) == 9 * sizeof(void*));
static_assert(sizeof(init_result) == 3 * sizeof(std::int32_t));

}  // namespace vex::tt
