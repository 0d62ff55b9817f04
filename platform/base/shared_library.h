#pragma once

#include <optional>
#include <string>

namespace platform {

// A plug-in library. Libraries are asked for by their system names ("name.dll"), which
// resolve to "libname.so" in the program folder; a name holding a path is refused, so only
// the program's own folder can supply code.
class shared_library {
public:
    shared_library() = default;
    ~shared_library() { unload(); }
    shared_library(const shared_library&) = delete;
    shared_library& operator=(const shared_library&) = delete;

    // The file a requested name loads from `folder` (with its trailing "/"): "x.dll" (any case
    // of ".dll") gives folder + "libx.so". None for an empty stem, another extension, or a name
    // holding "/", "\" or "..".
    static std::optional<std::string> resolve(const std::string& requested,
                                              const std::string& folder);

    // Loads the requested library from the program folder; false with `error()` set on failure.
    bool load(const std::string& requested);
    // The address of an exported symbol, or null.
    void* symbol(const char* name) const;
    void unload();

    bool loaded() const { return handle_ != nullptr; }
    // The handle dlopen returned (for the loader's module folder), null when not loaded.
    void* native_handle() const { return handle_; }
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    std::string path_;
    std::string error_;
};

}  // namespace platform
