#pragma once

// Stand-ins for loaded modules, as the loader would list them, so the host object and the
// dispatcher can be driven without libraries.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "qrx_client/foundation/component/module_directory.h"

namespace vex::tt {

// The loader's module record, reduced to what the host reads.
class dll_module {
public:
    idll* object = nullptr;
};

}  // namespace vex::tt

namespace component_test {

using vex::tt::dll_module;
using vex::tt::event_objref;
using vex::tt::idll;
using vex::tt::interface_base;

// Calls seen by every fake module of a test, in order, e.g. "data.on_call(1,2,3)".
class call_journal {
public:
    void add(std::string entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(std::move(entry));
        changed_.notify_all();
    }
    std::vector<std::string> entries() {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    // Waits until `count` entries exist; bounded so that a fault fails instead of hanging.
    bool wait_for(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20),
                                 [&] { return entries_.size() >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> entries_;
};

// An object travelling with events; remembers how often it was deleted.
class counted_object final : public interface_base {
public:
    explicit counted_object(std::atomic<int>& deletions) : deletions_(deletions) {}
    ~counted_object() override { ++deletions_; }
    bool query_interface(void**, const char*) override { return false; }
    const char* interface_name() override { return "counted"; }
    int current_count() const { return count.load(); }

private:
    std::atomic<int>& deletions_;
};

// A plug-in root object with a name, the interface names it answers, and an event handler.
class fake_module final : public idll {
public:
    using event_handler = std::function<int(int event_type, int ev, event_objref* ref)>;

    fake_module(std::string name, call_journal& journal, std::set<std::string> answers = {})
        : name_(std::move(name)),
          id_("idll." + name_ + ".dll"),
          file_(name_ + ".dll"),
          journal_(journal),
          answers_(std::move(answers)) {
        record.object = this;
    }

    bool query_interface(void** out, const char* name) override {
        if (answers_.count(name) == 0) {
            return false;
        }
        add_ref();
        *out = static_cast<void*>(static_cast<idll*>(this));
        return true;
    }
    const char* interface_name() override { return id_.c_str(); }
    const char* file_name() override { return file_.c_str(); }
    bool init(const vex::tt::init_context*, vex::tt::init_result*) override { return true; }

    // Creates a fresh object for the ids of the market-data plug-in.
    bool query_by_id(void** out, unsigned type_id) override {
        if (type_id < 5002 || type_id > 5007) {
            return false;
        }
        *out = static_cast<void*>(new counted_object(created_deletions));
        return true;
    }

    int on_call(int a, int b, int c) override {
        journal_.add(name_ + ".on_call(" + std::to_string(a) + "," + std::to_string(b) + "," +
                     std::to_string(c) + ")");
        return call_result;
    }
    int on_call2(int a, int b) override {
        journal_.add(name_ + ".on_call2(" + std::to_string(a) + "," + std::to_string(b) + ")");
        return call_result;
    }

    // Records the call, lets the handler act, then releases this subscriber's references as
    // every subscriber must.
    int on_event(int event_type, int ev, int, int, event_objref* ref) override {
        journal_.add(name_ + ".on_event(" + std::to_string(event_type) + "," + std::to_string(ev) +
                     ")");
        const int result = on_event_handler ? on_event_handler(event_type, ev, ref) : 0;
        if (ref != nullptr) {
            if (ref->first != nullptr)
                ref->first->release();
            if (ref->second != nullptr)
                ref->second->release();
        }
        return result;
    }

    int references() const { return count.load(); }

    dll_module record;
    int call_result = 0;
    event_handler on_event_handler;
    std::atomic<int> created_deletions{0};

private:
    std::string name_;
    std::string id_;
    std::string file_;
    call_journal& journal_;
    std::set<std::string> answers_;
};

// The loader's view: components, then system modules.
class fake_directory final : public vex::tt::module_directory {
public:
    std::vector<fake_module*> components;
    std::vector<fake_module*> system_modules;

    dll_module* find_module(const char* module_id) override {
        for (fake_module* module : all()) {
            if (module->record.object != nullptr &&
                std::string(module->interface_name()) == module_id) {
                return &module->record;
            }
        }
        return nullptr;
    }
    idll* module_object(dll_module* module) override { return module->object; }
    bool query_any_module(void** out, const char* name) override {
        for (fake_module* module : all()) {
            if (module->query_interface(out, name)) {
                return true;
            }
        }
        return false;
    }
    void broadcast_call(int a, int b, int c) override {
        for (fake_module* module : all())
            module->on_call(a, b, c);
    }
    void broadcast_call2(int a, int b) override {
        for (fake_module* module : all())
            module->on_call2(a, b);
    }

private:
    std::vector<fake_module*> all() const {
        std::vector<fake_module*> modules = components;
        modules.insert(modules.end(), system_modules.begin(), system_modules.end());
        return modules;
    }
};

}  // namespace component_test
