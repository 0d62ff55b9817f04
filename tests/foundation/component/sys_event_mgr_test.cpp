/*
 * Tests the system event dispatcher, where modules subscribe to (type, number) pairs, a poster
 * calls dispatch_sys_event, and a worker started by start hands each event to its subscribers in
 * order until one returns -1 or stop ends it. Each test builds three fake modules whose deliveries
 * land in one shared call_journal, and waits on that journal before stopping. It then checks the
 * recorded calls, the shared deletions counter that each counted_object half of an event_objref
 * bumps when freed, and the log lines written by the poster and worker threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

#include "platform/base/event.h"

#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/component/sys_event_mgr.h"
#include "tests/foundation/component/fake_modules.h"

namespace component_test {
namespace {

using vex::tt::sys_event_mgr;

class EventDispatcher : public ::testing::Test {
protected:
    // The directory lists the modules as first, second, third, but delivery follows subscription
    // order instead, as the first test shows with second delivered before first.
    EventDispatcher() { directory.components = {&first, &second, &third}; }
    // Stops the worker even when an ASSERT leaves a test early, so no delivery runs after the test
    // body returns.
    ~EventDispatcher() override { events.stop(); }

    void subscribe(fake_module& module, int event_type, std::vector<int> numbers) {
        // The vector's data and size give subscribe the event numbers for event_type, with the
        // module's record as the handler.
        events.subscribe(event_type, numbers.data(), static_cast<int>(numbers.size()),
                         &module.record);
    }

    // A pair of fresh objects carrying the poster's one reference each.
    event_objref new_pair() {
        // Both objects report their deletion into the fixture's deletions counter, which the tests
        // compare against two per pair.
        return event_objref{new counted_object(deletions), new counted_object(deletions)};
    }

    call_journal journal;
    fake_module first{"first", journal};
    fake_module second{"second", journal};
    fake_module third{"third", journal};
    fake_directory directory;
    sys_event_mgr events{directory};
    // Atomic because objects are released on the worker thread as well as on the test thread.
    std::atomic<int> deletions{0};
};

// Four posts give eight deliveries, 3 + 1 + 1 + 3: (1,10) reaches second, first, third in
// subscription order, only first has (1,11), only third has type 2, and whole events are delivered
// one after another in posting order.
TEST_F(EventDispatcher, DeliversInPostingAndSubscriptionOrder) {
    subscribe(second, 1, {10});
    subscribe(first, 1, {10, 11});
    subscribe(third, 1, {10});
    subscribe(third, 2, {10});
    ASSERT_TRUE(events.start());
    events.dispatch_sys_event(1, 10, 0, 0, nullptr);
    events.dispatch_sys_event(1, 11, 0, 0, nullptr);
    events.dispatch_sys_event(2, 10, 0, 0, nullptr);
    events.dispatch_sys_event(1, 10, 0, 0, nullptr);
    ASSERT_TRUE(journal.wait_for(8));
    // stop returns 0 when the worker ends in time, and checking the journal only after it keeps
    // the entries from changing during the comparison.
    EXPECT_EQ(events.stop(), 0);
    EXPECT_EQ(journal.entries(),
              (std::vector<std::string>{"second.on_event(1,10)", "first.on_event(1,10)",
                                        "third.on_event(1,10)", "first.on_event(1,11)",
                                        "third.on_event(2,10)", "second.on_event(1,10)",
                                        "first.on_event(1,10)", "third.on_event(1,10)"}));
}

// With three subscribers the poster's reference serves one of them and two more are added, so each
// delivery releases its own and both halves are deleted once after the last one.
TEST_F(EventDispatcher, EverySubscriberOwnsOneReference) {
    for (fake_module* module : {&first, &second, &third})
        subscribe(*module, 1, {10});
    event_objref pair = new_pair();
    std::vector<int> seen;
    // Reads the counts during the first delivery, before any subscriber has released its
    // reference.
    first.on_event_handler = [&](int, int, event_objref* ref) {
        seen = {static_cast<counted_object*>(ref->first)->current_count(),
                static_cast<counted_object*>(ref->second)->current_count()};
        return 0;
    };
    ASSERT_TRUE(events.start());
    events.dispatch_sys_event(1, 10, 0, 0, &pair);
    ASSERT_TRUE(journal.wait_for(3));
    EXPECT_EQ(events.stop(), 0);
    EXPECT_EQ(seen, (std::vector<int>{3, 3}));  // the poster's one and two added
    EXPECT_EQ(deletions, 2);                    // each subscriber released its own
}

// second returns -1, so third never sees the event, yet the reference the chain would have handed
// on is still released, leaving one deletion for the one non-null half.
TEST_F(EventDispatcher, MinusOneEndsTheChainAndTheRestIsReleased) {
    for (fake_module* module : {&first, &second, &third})
        subscribe(*module, 1, {10});
    second.on_event_handler = [](int, int, event_objref*) { return -1; };
    event_objref pair{new counted_object(deletions), nullptr};  // a null half is skipped
    ASSERT_TRUE(events.start());
    events.dispatch_sys_event(1, 10, 0, 0, &pair);
    ASSERT_TRUE(journal.wait_for(2));
    EXPECT_EQ(events.stop(), 0);
    EXPECT_EQ(journal.entries(),
              (std::vector<std::string>{"first.on_event(1,10)", "second.on_event(1,10)"}));
    EXPECT_EQ(deletions, 1);
}

// Events nobody subscribed to are never delivered but still have their references released: two
// pairs give four deletions, and the post with nullptr has nothing to release.
TEST_F(EventDispatcher, UnsubscribedEventsAreDroppedWithTheirReferences) {
    subscribe(first, 1, {10});
    ASSERT_TRUE(events.start());
    event_objref pair = new_pair();
    events.dispatch_sys_event(1, 11, 0, 0, &pair);  // unknown number
    event_objref other = new_pair();
    events.dispatch_sys_event(2, 10, 0, 0, &other);   // unknown type
    events.dispatch_sys_event(3, 3, 0, 0, nullptr);   // nothing to release
    events.dispatch_sys_event(1, 10, 0, 0, nullptr);  // delivered after the three
    // Waiting for this one delivery is enough, because the worker takes events in order and has
    // dropped the three earlier posts by the time it reaches it.
    ASSERT_TRUE(journal.wait_for(1));
    EXPECT_EQ(events.stop(), 0);
    EXPECT_EQ(journal.entries(), std::vector<std::string>{"first.on_event(1,10)"});
    EXPECT_EQ(deletions, 4);
}

// With no running worker, dispatch_sys_event releases the references before returning, so
// deletions is checked right after each post without waiting, both before start and after stop.
TEST_F(EventDispatcher, PostsWhileStoppedAreReleasedAtOnce) {
    subscribe(first, 1, {10});
    event_objref before = new_pair();
    events.dispatch_sys_event(1, 10, 0, 0, &before);  // never started
    EXPECT_EQ(deletions, 2);
    ASSERT_TRUE(events.start());
    // Starting and stopping with nothing queued still returns 0.
    EXPECT_EQ(events.stop(), 0);
    event_objref after = new_pair();
    events.dispatch_sys_event(1, 10, 0, 0, &after);
    EXPECT_EQ(deletions, 4);
    EXPECT_TRUE(journal.entries().empty());
}

// The subscriber holds the worker inside a delivery until stop has closed the queue, so that
// stop meets a full backlog; the worker must still end within the bound and every queued
// event's references must be released, once.
TEST_F(EventDispatcher, StopWithABusyQueueEndsInTimeAndReleasesTheBacklog) {
    subscribe(first, 1, {10});
    first.on_event_handler = [this](int, int, event_objref*) {
        // Polls is_closed every millisecond for up to 4000 ms, so the first delivery stays busy
        // while the other 999 posts queue up, and it returns as soon as stop closes the queue.
        for (int i = 0; i < 4000 && !events.is_closed(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return 0;
    };
    ASSERT_TRUE(events.start());
    constexpr int posted = 1000;
    for (int i = 0; i < posted; ++i) {
        event_objref pair = new_pair();
        events.dispatch_sys_event(1, 10, i, 0, &pair);
    }
    // stop runs only once the worker is inside the first delivery, so the 999 later events are
    // still waiting in the queue.
    ASSERT_TRUE(journal.wait_for(1));
    EXPECT_EQ(events.stop(), 0);
    // Only the first event is delivered; the backlog is dropped rather than handed to the
    // subscriber.
    EXPECT_EQ(journal.entries().size(), 1u);
    // All 1000 pairs are released: one through the delivery and 999 when the queue is dropped.
    EXPECT_EQ(deletions, 2 * posted);
}

// A delivery that outlasts the bound: stop gives up after it with -1 and leaves the backlog
// queued; the worker itself drops it before it ends, so whoever only waits for the worker (the
// loader, before it unloads the modules the references point into) finds nothing left.
TEST_F(EventDispatcher, StopPastTheBoundReportsTheWorkerStillRunning) {
    subscribe(first, 1, {10});
    platform::event leave(true, false);
    // The handler blocks on leave until the test sets it, holding the worker inside the first
    // delivery.
    first.on_event_handler = [&](int, int, event_objref*) {
        leave.wait(platform::wait_forever);
        return 0;
    };
    ASSERT_TRUE(events.start());
    constexpr int posted = 3;
    for (int i = 0; i < posted; ++i) {
        event_objref pair = new_pair();
        events.dispatch_sys_event(1, 10, i, 0, &pair);
    }
    ASSERT_TRUE(journal.wait_for(1));
    // The delivery is still blocked, so stop gives up after its bound and returns -1.
    EXPECT_EQ(events.stop(), -1);
    EXPECT_EQ(deletions, 0) << "nothing is released under a delivery in progress";
    leave.set();
    // wait returns 0 once the worker has ended, and by then it has released all three pairs, six
    // deletions.
    ASSERT_EQ(events.wait(platform::wait_forever), 0);
    EXPECT_EQ(deletions, 2 * posted);
    // A second stop after the worker has ended returns 0 and releases nothing more.
    EXPECT_EQ(events.stop(), 0);
    EXPECT_EQ(journal.entries().size(), 1u);
    EXPECT_EQ(deletions, 2 * posted);
}

// The lines the dispatcher logs, "<level> <text>", kept apart by the thread that wrote them.
class thread_lines_log final : public vex::tt::ilog {
public:
    bool query_interface(void**, const char*) override { return false; }
    const char* interface_name() override { return "ilog"; }
    // Files each line under the writing thread's id so the test can tell poster lines from worker
    // lines, and reports the whole length as written.
    int write(int level, const char*, int, const char* text, int length) override {
        std::lock_guard lock(mutex_);
        lines_[std::this_thread::get_id()].push_back(
            std::to_string(level) + " " + std::string(text, static_cast<std::size_t>(length)));
        return length;
    }
    bool is_enabled(int) override { return true; }
    void set_module(const char*, int) override {}
    void load_config(const char*, const char*) override {}

    std::vector<std::string> lines_of(std::thread::id thread) {
        std::lock_guard lock(mutex_);
        return lines_[thread];
    }
    // The lines of every thread but `thread`: here, those of the one worker.
    std::vector<std::string> lines_besides(std::thread::id thread) {
        std::lock_guard lock(mutex_);
        std::vector<std::string> all;
        for (const auto& [id, lines] : lines_) {
            if (id != thread) {
                all.insert(all.end(), lines.begin(), lines.end());
            }
        }
        return all;
    }

private:
    std::mutex mutex_;
    // Ordered by thread id, so lines_besides joins the lines of different threads in id order, not
    // in the order they were written.
    std::map<std::thread::id, std::vector<std::string>> lines_;
};

// first returns -1, so the worker logs that (1,10) was not passed on; (1,11) has no subscriber and
// is logged as lost. The loop polls up to 2000 × 5 ms for that last worker line, and the post made
// after stop is logged as lost by the poster itself.
TEST_F(EventDispatcher, LogsPostsDeliveriesAndDropsInItsOwnWords) {
    auto* log = new thread_lines_log;
    vex::tt::get_logger()->attach(log);
    subscribe(first, 1, {10});
    subscribe(second, 1, {10});
    first.on_event_handler = [](int, int, event_objref*) { return -1; };
    ASSERT_TRUE(events.start());
    events.dispatch_sys_event(1, 10, 0, 0, nullptr);
    events.dispatch_sys_event(1, 11, 0, 0, nullptr);
    const std::string dropped = "1034 app lost event: event_type = 1, ev = 11";
    bool seen = false;
    for (int i = 0; i < 2000 && !seen; ++i) {
        const auto lines = log->lines_besides(std::this_thread::get_id());
        seen = std::find(lines.begin(), lines.end(), dropped) != lines.end();
        if (!seen) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    EXPECT_EQ(events.stop(), 0);
    events.dispatch_sys_event(2, 7, 0, 0, nullptr);  // stopped: dropped by the poster
    const std::vector<std::string> poster = log->lines_of(std::this_thread::get_id());
    const std::vector<std::string> worker = log->lines_besides(std::this_thread::get_id());
    // Both line lists are copied before detaching, and detaching keeps later tests from writing
    // into this log.
    vex::tt::get_logger()->detach();
    // Each post logs enter, the event and leaving on the poster thread, with the lost line only
    // for the post made while stopped.
    EXPECT_EQ(poster, (std::vector<std::string>{
                          "4113 enter into sys_event_mgr::dispatch_sys_event()",
                          "1040 event_type = 1, ev = 10",
                          "4113 leaving sys_event_mgr::dispatch_sys_event()",
                          "4113 enter into sys_event_mgr::dispatch_sys_event()",
                          "1040 event_type = 1, ev = 11",
                          "4113 leaving sys_event_mgr::dispatch_sys_event()",
                          "4113 enter into sys_event_mgr::dispatch_sys_event()",
                          "1040 event_type = 2, ev = 7",
                          "1034 app lost event: event_type = 2, ev = 7",
                          "4113 leaving sys_event_mgr::dispatch_sys_event()",
                      }));
    // All worker lines come from one thread: svc wraps both deliveries, each logged inside
    // __dispatch_sys_event.
    EXPECT_EQ(worker, (std::vector<std::string>{
                          "4113 enter into sys_event_mgr::svc()",
                          "4113 enter into sys_event_mgr::__dispatch_sys_event()",
                          "1040 __ event_type = 1, ev = 10",
                          "1034 [idll.first.dll] have been not pass the event to next dll: "
                          "event_type = 1, ev = 10",
                          "4113 leaving sys_event_mgr::__dispatch_sys_event()",
                          "4113 enter into sys_event_mgr::__dispatch_sys_event()",
                          "1040 __ event_type = 1, ev = 11",
                          "1034 app lost event: event_type = 1, ev = 11",
                          "4113 leaving sys_event_mgr::__dispatch_sys_event()",
                          "4113 leaving sys_event_mgr::svc()",
                      }));
}

// The journal ends at 1 + 2 = 3 entries: the first event reaches first once, and the second
// reaches it twice because it subscribed again during the first delivery.
TEST_F(EventDispatcher, SubscriberMaySubscribeAgainDuringDelivery) {
    subscribe(first, 1, {10});
    first.on_event_handler = [this](int, int, event_objref*) {
        subscribe(first, 1, {10});  // takes effect from the next event on
        return 0;
    };
    ASSERT_TRUE(events.start());
    events.dispatch_sys_event(1, 10, 0, 0, nullptr);
    events.dispatch_sys_event(1, 10, 0, 0, nullptr);
    ASSERT_TRUE(journal.wait_for(3));
    EXPECT_EQ(events.stop(), 0);
    EXPECT_EQ(journal.entries().size(), 3u);
}

// A subscriber that posts more than the queue holds must not wait for the worker it runs on.
TEST_F(EventDispatcher, PostFromTheWorkerIntoAFullQueueIsDropped) {
    // Ten more posts than this count overflow the queue while the worker is still busy in this
    // very delivery.
    constexpr int queue_size = 32768;
    subscribe(first, 1, {10});
    event_objref pair{new counted_object(deletions), nullptr};
    first.on_event_handler = [&](int, int, event_objref*) {
        for (int i = 0; i < queue_size + 10; ++i) {
            // Each post carries one added reference, which the dispatcher releases whether it
            // queues the event or drops it as full; number 11 has no subscriber, so queued ones
            // are dropped too.
            pair.first->add_ref();
            events.dispatch_sys_event(1, 11, i, 0, &pair);
        }
        journal.add("posted");
        return 0;
    };
    pair.first->add_ref();  // the test's own, to look at the count afterwards
    ASSERT_TRUE(events.start());
    events.dispatch_sys_event(1, 10, 0, 0, &pair);
    // Two entries, first's delivery and the "posted" marker, show that the posting loop returned
    // instead of blocking on its own worker.
    ASSERT_TRUE(journal.wait_for(2));
    EXPECT_EQ(events.stop(), 0);
    // Every added reference and the delivered event's reference are gone, leaving only the test's
    // own count of 1.
    EXPECT_EQ(static_cast<counted_object*>(pair.first)->current_count(), 1);
    // Releasing the test's own reference deletes the object, one deletion.
    pair.first->release();
    EXPECT_EQ(deletions, 1);
}

// A second start while running returns false, and after stop the dispatcher starts again and
// delivers.
TEST_F(EventDispatcher, StartTwiceStartsOneWorker) {
    ASSERT_TRUE(events.start());
    EXPECT_FALSE(events.start());
    EXPECT_EQ(events.stop(), 0);
    ASSERT_TRUE(events.start());  // a stopped dispatcher starts again
    subscribe(first, 1, {10});
    events.dispatch_sys_event(1, 10, 0, 0, nullptr);
    ASSERT_TRUE(journal.wait_for(1));
    EXPECT_EQ(events.stop(), 0);
}

}  // namespace
}  // namespace component_test
