#pragma once

// The lines the client writes to its process-wide log while a recorded_log lives, each also
// handed on to the log that was attached before (the log plug-in's file, where one is loaded),
// which is attached again when it goes.

#include <mutex>
#include <string>
#include <vector>

#include "include/interface/ilog.h"
#include "qrx_client/foundation/component/log_handle.h"

class recorded_log {
public:
    recorded_log() : sink_(new sink(vex::tt::get_logger()->logger())) {
        sink_->add_ref();  // one reference for the handle, one for this object
        // The handle releases the log it holds when another is attached: the sink keeps one
        // reference of its own to hand on to it and to give back to the handle.
        if (sink_->before != nullptr) {
            sink_->before->add_ref();
        }
        vex::tt::get_logger()->attach(sink_);
    }
    ~recorded_log() {
        if (sink_->before != nullptr) {
            vex::tt::get_logger()->attach(sink_->before);
        } else {
            vex::tt::get_logger()->detach();
        }
        sink_->release();
    }
    recorded_log(const recorded_log&) = delete;
    recorded_log& operator=(const recorded_log&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard lock(sink_->mutex);
        return sink_->lines;
    }

private:
    class sink final : public vex::tt::ilog {
    public:
        explicit sink(vex::tt::ilog* before_it) : before(before_it) {}
        bool query_interface(void**, const char*) override { return false; }
        const char* interface_name() override { return "ilog"; }
        int write(int level, const char* file, int line, const char* text, int length) override {
            {
                std::lock_guard lock(mutex);
                lines.emplace_back(text, static_cast<std::size_t>(length));
            }
            if (before != nullptr && before->is_enabled(level)) {
                return before->write(level, file, line, text, length);
            }
            return length;
        }
        bool is_enabled(int) override { return true; }
        void set_module(const char*, int) override {}
        void load_config(const char*, const char*) override {}

        vex::tt::ilog* const before;
        mutable std::mutex mutex;
        std::vector<std::string> lines;
    };

    sink* sink_;
};
