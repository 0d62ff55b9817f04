#pragma once

// The market-data plug-in as the host sees it: the library opened with dlopen, its root
// object from f_create_obj, and objects created through the root's query_by_id.

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "include/interface/idll.h"
#include "include/interface/object_holder.h"

namespace mktstore_test {

class plugin_library {
public:
    plugin_library() {
        handle_ = dlopen(MKTSTORE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            throw std::runtime_error(std::string("dlopen: ") + dlerror());
        }
        create_ = reinterpret_cast<f_create_obj_t>(dlsym(handle_, f_create_obj_symbol));
        if (create_ == nullptr) {
            throw std::runtime_error("libmktstore.so lacks f_create_obj");
        }
        root_ = create_(0);
        if (root_ == nullptr) {
            throw std::runtime_error("f_create_obj returned null");
        }
    }

    ~plugin_library() {
        root_->release();
        dlclose(handle_);
    }

    plugin_library(const plugin_library&) = delete;
    plugin_library& operator=(const plugin_library&) = delete;

    vex::tt::idll* root() const { return root_; }
    f_create_obj_t create_fn() const { return create_; }

    // Creates an object of `type_id` into `holder`; false when the plug-in refuses the id.
    template <class T>
    bool create(vex::tt::object_holder<T>& holder, unsigned type_id) const {
        return root_->query_by_id(holder.receive(), type_id);
    }

private:
    void* handle_ = nullptr;
    f_create_obj_t create_ = nullptr;
    vex::tt::idll* root_ = nullptr;
};

// The one instance shared by the tests of this program, opened on first use.
inline plugin_library& plugin() {
    static plugin_library library;
    return library;
}

// The reference count of `object`, read without changing it.
inline int count_of(vex::tt::interface_base* object) {
    const int count = object->add_ref() - 1;
    object->dec_ref();
    return count;
}

}  // namespace mktstore_test
