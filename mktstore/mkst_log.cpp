#include "mktstore/mkst_log.h"

namespace vex::mkst {
namespace {

// Destroyed when the library is unloaded; nothing may escape from there.
struct log_holder {
    log_holder() = default;
    log_holder(const log_holder&) = delete;
    log_holder& operator=(const log_holder&) = delete;
    ~log_holder() {
        try {
            handle.detach();
        } catch (...) {
        }
    }

    vex::tt::log_handle handle;
};

}  // namespace

vex::tt::log_handle* mkst_log_handle() {
    static log_holder holder;
    return &holder.handle;
}

}  // namespace vex::mkst
