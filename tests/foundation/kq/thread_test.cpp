/*
 * Exercises the kq threading pieces. thread_base runs a subclass's run() until stop() and reports
 * through wait(). spawn_thread starts a plain function with one argument, hands back a platform
 * handle and the thread id, and maps a priority code to the new thread's nice value. thread_svc
 * runs a pool of worker threads over a bounded queue: open() starts them and close() ends them.
 * The service tests check that open() starts workers once per open, that a closed and stopped
 * service opens again, and that close ends the workers in each queue state tried.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "qrx_client/foundation/kq/spawn_thread.h"
#include "qrx_client/foundation/kq/thread_base.h"
#include "qrx_client/foundation/kq/thread_svc.h"

namespace {

// Counts loop rounds until it sees the stop flag; the 1 ms sleep keeps the loop from spinning
// while the test waits on it.
class stoppable : public kq::thread_base {
public:
    std::atomic<int> rounds{0};
    void run() override {
        while (!is_stopped()) {
            ++rounds;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// wait returns -2 when there is no thread, -1 on time-out and 0 once the thread has ended; before
// start, is_stopped already reads true.
TEST(KqThreadBase, WaitReportsRunningThenEnded) {
    stoppable t;
    EXPECT_EQ(t.wait(0), -2) << "no thread was started";
    EXPECT_TRUE(t.is_stopped());
    ASSERT_TRUE(t.start());
    EXPECT_FALSE(t.is_stopped());
    EXPECT_EQ(t.wait(20), -1);
    EXPECT_EQ(t.wait(20), -1) << "a timed-out wait can be repeated";
    t.stop();
    EXPECT_EQ(t.wait(-1), 0);
    // A nonzero count shows run() really executed before stop() ended it.
    EXPECT_GT(t.rounds, 0);
    EXPECT_EQ(t.wait(0), -2) << "the ended thread's handle is given up";
}

struct spawn_probe {
    pid_t id = 0;
    int nice = 0;
};

// Thread entry for spawn_thread: records the thread's own id and the nice value it sees from
// inside, and returns 7 so the test can check that the exit code comes back through the handle.
unsigned probe(void* object) {
    auto* p = static_cast<spawn_probe*>(object);
    p->id = gettid();
    // getpriority may return -1 as a real nice value, so errno is cleared first to tell an error
    // apart from it.
    errno = 0;
    p->nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return 7;
}

TEST(KqSpawnThread, HandsOutHandleAndIdAndAppliesThePriorityCode) {
    errno = 0;
    // The caller's own nice value is the baseline for the rows below; errno must stay 0 for it to
    // count.
    const int own = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    ASSERT_EQ(errno, 0);
    struct row {
        int code;
        int nice;
    };
    // Each row pairs a priority code with the nice value the new thread should see: codes 1 and 5
    // keep the caller's value, code 0 raises it by one, so own 0 gives 1.
    for (const row& r : {row{1, own}, row{0, own + 1}, row{5, own}}) {
        spawn_probe p;
        platform::thread_handle handle;
        pid_t id = 0;
        ASSERT_TRUE(kq::spawn_thread(&probe, &p, &handle, &id, 0, r.code));
        ASSERT_EQ(handle.wait(-1), platform::wait_result::signaled);
        EXPECT_EQ(handle.exit_code(), 7u);
        // The id handed out must equal the one the thread reads for itself with gettid.
        EXPECT_EQ(id, p.id);
        EXPECT_EQ(p.nice, r.nice) << "priority code " << r.code;
    }
}

TEST(KqSpawnThread, RefusesCreationFlagsAndMissingFunction) {
    spawn_probe p;
    // A nonzero creation flag (4) and a null function each make spawn_thread fail; null handle and
    // id pointers are passed.
    EXPECT_FALSE(kq::spawn_thread(&probe, &p, nullptr, nullptr, 4, 1));
    EXPECT_FALSE(kq::spawn_thread(nullptr, &p, nullptr, nullptr, 0, 1));
}

// A service whose workers drain the queue the way the event dispatcher does: blocking gets,
// or gets with a time-out in a loop that also watches a stop flag.
class counting_svc : public kq::thread_svc<kq::MT_SYN_TRAITS, int*> {
public:
    // A get_timeout of -1 makes each get block; a positive value makes the worker poll and recheck
    // stopped between time-outs.
    explicit counting_svc(int get_timeout) : get_timeout_(get_timeout) {}
    std::atomic<int> handled{0};
    std::atomic<bool> stopped{false};
    using thread_svc::queue;

    int svc() override {
        while (!stopped) {
            int* element = nullptr;
            const int r = queue().get(element, get_timeout_);
            // Here -3 from get is taken as the queue being closed, which ends the worker; any
            // other nonzero result, such as a time-out, loops back to recheck stopped.
            if (r == -3)
                break;
            if (r == 0)
                ++handled;
        }
        return 0;
    }

private:
    int get_timeout_;
};

// Only its address is queued; the workers never read through it.
int element;

TEST(KqThreadSvc, OpenStartsWorkersOnceAndTheyDrainTheQueue) {
    counting_svc svc(-1);
    EXPECT_TRUE(svc.is_closed());
    EXPECT_EQ(svc.wait(0), 0) << "nothing was started";
    // The first argument is the worker count that open() reports. The second is the queue bound,
    // which makes putters block once reached.
    ASSERT_TRUE(svc.set_params(3, 100, 0, 1));
    EXPECT_EQ(svc.open(), 3);
    // While open, a second open starts no more workers, and both set_params and can_open refuse.
    EXPECT_EQ(svc.open(), 0) << "still open";
    EXPECT_FALSE(svc.set_params(1, 100, 0, 1));
    EXPECT_FALSE(svc.can_open());
    // The bound of 100 leaves room for all 50, so each blocking put returns at once.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(svc.queue().put(&element, -1), 0);
    while (svc.handled < 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    svc.close();
    EXPECT_TRUE(svc.is_closed());
    EXPECT_EQ(svc.wait(-1), 0);
    EXPECT_TRUE(svc.can_open());
    // The parameters are kept, so reopening starts 3 workers again.
    EXPECT_EQ(svc.open(), 3) << "a closed and stopped service opens again";
    ASSERT_EQ(svc.queue().put(&element, -1), 0);
    while (svc.handled < 51)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    svc.close();
    EXPECT_EQ(svc.wait(-1), 0);
}

// Closing must end the service whatever the queue holds and whoever waits on it. The bounded
// wait turns a hang into a failure.
TEST(KqThreadSvc, ShutdownNeverHangsWhateverTheQueueState) {
    // The states are: workers idle on an empty queue, a full queue with putters blocked on it,
    // elements left with no worker taking them, and workers polling with a time-out.
    enum class state { idle_workers, full_queue_with_blocked_putters, elements_left, polling };
    for (const state s : {state::idle_workers, state::full_queue_with_blocked_putters,
                          state::elements_left, state::polling}) {
        // Only the polling state uses a 1 ms get time-out; the others block in get.
        counting_svc svc(s == state::polling ? 1 : -1);
        const bool full = s == state::full_queue_with_blocked_putters;
        // In the full state a bound of 2 lets the 8 putters overflow it. Elsewhere 1000 is used,
        // which 10 elements never fill.
        ASSERT_TRUE(svc.set_params(2, full ? 2 : 1000, 0, 1));
        if (s == state::elements_left)
            svc.stopped = true;  // workers leave, elements stay
        ASSERT_EQ(svc.open(), 2);
        std::vector<std::thread> putters;
        if (full) {
            // Setting the flag after open lets the workers leave while the putters fill the queue.
            svc.stopped = true;
            // Workers may still take a few before they see the flag; enough putters stay blocked.
            for (int i = 0; i < 8; ++i)
                putters.emplace_back([&] { svc.queue().put(&element, -1); });
        }
        if (s == state::elements_left) {
            for (int i = 0; i < 10; ++i)
                ASSERT_EQ(svc.queue().put(&element, 0), 0);
        }
        // The 20 ms gives workers time to reach their wait and putters time to block before close
        // runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        svc.close();
        // A result of 0 within 10 s means every worker ended; a hang shows up as -1. The joins
        // below also need close to wake the putters still blocked on the full queue.
        EXPECT_EQ(svc.wait(10000), 0) << "state " << static_cast<int>(s);
        for (auto& t : putters)
            t.join();
    }
}

}  // namespace
