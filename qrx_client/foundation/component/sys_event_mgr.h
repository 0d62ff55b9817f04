#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "include/interface/component_records.h"
#include "qrx_client/foundation/component/module_directory.h"
#include "qrx_client/foundation/kq/mutex.h"
#include "qrx_client/foundation/kq/thread_svc.h"

namespace vex::tt {

// One queued system event. It owns its copy of the objects' pair; the references in the pair
// belong to whoever receives the event.
struct DISPATCH_PARAM_T {
    int event_type = 0;
    int ev = 0;
    int a = 0;
    int b = 0;
    std::unique_ptr<event_objref> ref;
};

// Delivers system events on one worker thread, in posting order, to the modules subscribed to
// the event's (type, number), in subscription order. Every subscriber called owns one
// reference to each object of the event's pair; the dispatcher releases the references of
// subscribers it does not call and of events it drops, so each is released exactly once.
class sys_event_mgr : public kq::thread_svc<kq::MT_SYN_TRAITS, DISPATCH_PARAM_T*> {
public:
    static constexpr int stop_wait_ms = 5000;

    explicit sys_event_mgr(module_directory& modules);
    // Stops the worker if it still runs, waiting for it without limit: the worker must not
    // outlive the object it runs on.
    ~sys_event_mgr() override;

    // Starts the worker; false when it could not be started or already runs.
    bool start();

    // Stops delivery, closes the queue and waits at most stop_wait_ms for the worker. Events
    // still queued are dropped, their references released. Returns 0 when the worker has
    // ended, -1 when it is still inside a delivery: the worker drops the rest itself before it
    // ends, so once a later wait sees it ended, nothing queued is left.
    int stop();

    // Appends `subscriber` to the list of each of the `count` numbers of `event_type`; a
    // module subscribed twice receives the event twice.
    void subscribe(int event_type, const int* ev_numbers, int count, dll_module* subscriber);

    // Queues the event and returns; the caller's references in `ref` travel with it. Waits
    // while the queue is full, except on the worker itself, where waiting could never end:
    // there the event is dropped.
    void dispatch_sys_event(int event_type, int ev, int a, int b, event_objref* ref);

    int svc() override;

private:
    void deliver(DISPATCH_PARAM_T& event);
    void drop(DISPATCH_PARAM_T& event);
    // Drops whatever is still queued once the queue is closed.
    void drain();

    module_directory& modules_;
    std::map<int, std::map<int, std::vector<dll_module*>>> subscribers_;
    kq::thread_mutex subscribe_lock_;  // re-entrant: a subscriber may subscribe again
    std::atomic<bool> stopped_{true};
    std::atomic<int> posting_{0};  // posts between their test of stopped_ and their put
    std::atomic<std::thread::id> worker_id_{};
};

}  // namespace vex::tt
