#include "qrx_client/foundation/component/sys_event_mgr.h"

#include "qrx_client/foundation/component/log_handle.h"

namespace vex::tt {

namespace {

constexpr int queue_high_water = 32768;
constexpr int get_timeout_ms = 1000;

void add_refs(const event_objref* ref, int count) {
    if (ref == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (ref->first != nullptr) {
            ref->first->add_ref();
        }
        if (ref->second != nullptr) {
            ref->second->add_ref();
        }
    }
}

void release_refs(const event_objref* ref, int count) {
    if (ref == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (ref->first != nullptr) {
            ref->first->release();
        }
        if (ref->second != nullptr) {
            ref->second->release();
        }
    }
}

// Counts a post in progress for as long as it may still put on the queue.
class posting_guard {
public:
    explicit posting_guard(std::atomic<int>& posting) : posting_(posting) { ++posting_; }
    ~posting_guard() { --posting_; }
    posting_guard(const posting_guard&) = delete;
    posting_guard& operator=(const posting_guard&) = delete;

private:
    std::atomic<int>& posting_;
};

}  // namespace

sys_event_mgr::sys_event_mgr(module_directory& modules) : modules_(modules) {}

sys_event_mgr::~sys_event_mgr() {
    if (stop() != 0) {
        log_write(get_logger(), LOG_LEVEL_WARNING, __FILE__, __LINE__,
                  "sys_event_mgr: waiting for the worker to end its delivery");
        if (wait(platform::wait_forever) == 0) {
            drain();
        }
    }
}

bool sys_event_mgr::start() {
    stopped_ = false;
    if (!set_params(1, queue_high_water, 0, 1)) {
        return false;
    }
    return open() == 1;
}

int sys_event_mgr::stop() {
    stopped_ = true;
    close();
    const int result = wait(stop_wait_ms);
    if (result == 0) {
        drain();
    } else {
        log_write(get_logger(), LOG_LEVEL_WARNING, __FILE__, __LINE__,
                  "sys_event_mgr: the worker did not end within %d ms", stop_wait_ms);
    }
    return result;
}

void sys_event_mgr::drain() {
    // Posts that saw the dispatcher running finish first: their puts fail on the closed queue
    // and they drop their events themselves.
    while (posting_.load() > 0) {
        std::this_thread::yield();
    }
    // The queue answers only while active; no worker runs and no post can put now.
    queue().activate();
    DISPATCH_PARAM_T* raw = nullptr;
    while (queue().get(raw, 0) == 0) {
        std::unique_ptr<DISPATCH_PARAM_T> event(raw);
        drop(*event);
    }
    queue().close(false);
}

void sys_event_mgr::subscribe(int event_type, const int* ev_numbers, int count,
                              dll_module* subscriber) {
    kq::mutex_guard guard(subscribe_lock_);
    for (int i = 0; i < count; ++i) {
        subscribers_[event_type][ev_numbers[i]].push_back(subscriber);
    }
}

void sys_event_mgr::dispatch_sys_event(int event_type, int ev, int a, int b, event_objref* ref) {
    log_scope scope("sys_event_mgr::dispatch_sys_event()", LOG_LEVEL_SCOPE);
    log_write(get_logger(), LOG_LEVEL_INFO, __FILE__, __LINE__, "event_type = %d, ev = %d",
              event_type, ev);
    auto event = std::make_unique<DISPATCH_PARAM_T>();
    event->event_type = event_type;
    event->ev = ev;
    event->a = a;
    event->b = b;
    if (ref != nullptr) {
        event->ref = std::make_unique<event_objref>(*ref);
    }

    posting_guard posting(posting_);
    if (stopped_.load()) {
        drop(*event);
        return;
    }
    const bool on_worker = std::this_thread::get_id() == worker_id_.load();
    if (queue().put(event.get(), on_worker ? 0 : -1) == 0) {
        event.release();  // the worker owns it now
    } else {
        drop(*event);
    }
}

int sys_event_mgr::svc() {
    log_scope scope("sys_event_mgr::svc()", LOG_LEVEL_SCOPE);
    worker_id_ = std::this_thread::get_id();
    while (!is_closed()) {
        DISPATCH_PARAM_T* raw = nullptr;
        if (queue().get(raw, get_timeout_ms) == 0) {
            std::unique_ptr<DISPATCH_PARAM_T> event(raw);
            deliver(*event);
        }
    }
    // The events still queued hold references into the modules: they are released here, while
    // every module is still loaded, and not by whoever notices later that the worker ended.
    drain();
    worker_id_ = std::thread::id();
    return 0;
}

void sys_event_mgr::drop(DISPATCH_PARAM_T& event) {
    release_refs(event.ref.get(), 1);
    log_write(get_logger(), LOG_LEVEL_WARNING, __FILE__, __LINE__,
              "app lost event: event_type = %d, ev = %d", event.event_type, event.ev);
}

void sys_event_mgr::deliver(DISPATCH_PARAM_T& event) {
    log_scope scope("sys_event_mgr::__dispatch_sys_event()", LOG_LEVEL_SCOPE);
    log_write(get_logger(), LOG_LEVEL_INFO, __FILE__, __LINE__, "__ event_type = %d, ev = %d",
              event.event_type, event.ev);
    if (stopped_.load()) {
        drop(event);
        return;
    }
    kq::mutex_guard guard(subscribe_lock_);
    std::vector<dll_module*> receivers;
    if (const auto type = subscribers_.find(event.event_type); type != subscribers_.end()) {
        if (const auto number = type->second.find(event.ev); number != type->second.end()) {
            // A copy: a subscriber may subscribe again while it is called.
            receivers = number->second;
        }
    }
    if (receivers.empty()) {
        drop(event);
        return;
    }

    const int n = static_cast<int>(receivers.size());
    event_objref* ref = event.ref.get();
    add_refs(ref, n - 1);  // the poster's reference is the first subscriber's
    for (int i = 0; i < n; ++i) {
        idll* object = modules_.module_object(receivers[i]);
        if (object == nullptr) {
            release_refs(ref, 1);  // a module already released cannot release its own
            continue;
        }
        if (object->on_event(event.event_type, event.ev, event.a, event.b, ref) == -1) {
            release_refs(ref, n - i - 1);
            log_write(get_logger(), LOG_LEVEL_WARNING, __FILE__, __LINE__,
                      "[%s] have been not pass the event to next dll: event_type = %d, ev = %d",
                      object->interface_name(), event.event_type, event.ev);
            return;
        }
    }
}

}  // namespace vex::tt
