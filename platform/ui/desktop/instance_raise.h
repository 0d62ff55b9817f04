#pragma once

// Raising the running instance's window at a second start. The window system of the
// original finds any process's top-level window by its title; here the running instance
// listens on a local socket in the user's runtime folder (private to the user) and raises its
// own window when a second start asks it to.

#include <memory>
#include <string>

class QLocalServer;

namespace ui {

class raise_listener {
public:
    // Listens on "<runtime folder>/<name>.sock". The caller owns the instance's lock, so a
    // socket file already there was left by an instance that ended and is replaced. At each
    // request, on the user-interface thread, the top-level window titled `title` (regardless
    // of case) is shown in its normal state and brought to the foreground. Needs the
    // QApplication.
    raise_listener(const std::string& name, std::string title);
    ~raise_listener();
    raise_listener(const raise_listener&) = delete;
    raise_listener& operator=(const raise_listener&) = delete;

    bool listening() const;

private:
    std::unique_ptr<QLocalServer> server_;
    std::string title_;
};

// Asks the instance listening under `name` to raise its window, waiting at most `timeout_ms`
// for its answer. True when it found the window. Needs no QApplication.
bool ask_running_instance_to_raise(const std::string& name, int timeout_ms);

// The socket's path for `name`.
std::string raise_socket_path(const std::string& name);

}  // namespace ui
