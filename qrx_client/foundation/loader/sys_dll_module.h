#pragma once

#include <string>

#include "include/interface/idll.h"
#include "platform/base/shared_library.h"

namespace vex::tt {

// Holds one plug-in library and the root object its export created. Libraries are named by
// their system file names ("name.dll") and come from the program folder only.
template <class T>
class sys_dll_module {
public:
    using create_fn_t = T* (*)(int);

    sys_dll_module() = default;
    sys_dll_module(const sys_dll_module&) = delete;
    sys_dll_module& operator=(const sys_dll_module&) = delete;

    // Releases the object, if any, before its library goes.
    virtual ~sys_dll_module() {
        if (library_.loaded()) {
            release_object();
            library_.unload();
        }
        path_.clear();
        create_fn_ = nullptr;
    }

    // Loads the library once. Without `create` a loaded library is success, with or without
    // the export; with `create` success means the export returned an object.
    bool load(const std::string& path, bool create, int arg) {
        path_ = path;
        if (!load_library()) {
            return false;
        }
        if (!create) {
            return true;
        }
        if (create_fn_ != nullptr && object_ == nullptr) {
            object_ = create_fn_(arg);
        }
        return object_ != nullptr;
    }

    T* get_object() const { return object_; }

    // Releases the object once and forgets it; the library stays loaded.
    void release_object() {
        if (object_ != nullptr) {
            T* object = object_;
            object_ = nullptr;
            object->release();
        }
    }

    const std::string& path() const { return path_; }
    bool loaded() const { return library_.loaded(); }

private:
    bool load_library() {
        if (!library_.loaded()) {
            if (!library_.load(path_)) {
                return false;
            }
            create_fn_ = reinterpret_cast<create_fn_t>(library_.symbol(f_create_obj_symbol));
        }
        return true;
    }

    std::string path_;
    platform::shared_library library_;
    create_fn_t create_fn_ = nullptr;
    T* object_ = nullptr;
};

}  // namespace vex::tt
