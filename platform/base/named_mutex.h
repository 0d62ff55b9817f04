#pragma once

#include <string>

namespace platform {

// A mutex shared by the user's processes under a name: an exclusive lock on the file
// "<name>.lock" in the user's runtime folder. The lock belongs to the open file, so the
// system drops it when the holding process ends, however it ends; it is not handed to
// started programs.
class named_mutex {
public:
    // Opens the mutex and tries to take it without waiting. Throws std::invalid_argument for
    // an empty name or one with "/" or "..", std::system_error when the file cannot be opened.
    explicit named_mutex(const std::string& name);
    ~named_mutex();
    named_mutex(const named_mutex&) = delete;
    named_mutex& operator=(const named_mutex&) = delete;

    // True when another process held the mutex, so this one does not own it.
    bool already_existed() const { return !owned_; }
    bool owned() const { return owned_; }

private:
    int fd_ = -1;
    bool owned_ = false;
};

}  // namespace platform
