#pragma once

// A dialog's busy state while its worker talks to the server: the flag set and the controls
// disabled for the scope's life. On every way out, an exception included, the flag is
// cleared and the controls are enabled again, or earlier by end(): a dialog whose worker
// failed is never left refusing to close behind disabled controls.

#include <atomic>
#include <functional>
#include <utility>

class busy_controls {
public:
    // `enable` (true: enable) runs on the worker; the window layer carries it over.
    busy_controls(std::atomic<bool>& busy, std::function<void(bool)> enable)
        : busy_(busy), enable_(std::move(enable)) {
        busy_ = true;
        enable_(false);
    }
    ~busy_controls() {
        if (!open_) {
            return;
        }
        busy_ = false;
        try {
            enable_(true);
        } catch (...) {
            // The failure that ends the scope is on its way to the worker's own handler; the
            // flag is clear, so the dialog still closes.
        }
    }
    busy_controls(const busy_controls&) = delete;
    busy_controls& operator=(const busy_controls&) = delete;

    void end() {
        open_ = false;
        busy_ = false;
        enable_(true);
    }

private:
    std::atomic<bool>& busy_;
    std::function<void(bool)> enable_;
    bool open_ = true;
};
