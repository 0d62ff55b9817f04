// A dialog's busy state around its worker's request: restored on every way out.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "qrx_client/frame/busy_controls.h"

namespace {

struct failure_case {
    const char* name;
    bool worker_throws;
    bool enabling_throws;  // the controls cannot follow (their window went)
};

TEST(BusyControls, EveryWayOutClearsTheFlagAndEnablesTheControls) {
    // In the third case enable(true) throws while the body's int is already in flight, and only
    // int is caught here. The guard must therefore keep the callback's exception from leaving it.
    const failure_case cases[] = {
        {"returns", false, false},
        {"throws", true, false},
        {"throws and the controls cannot follow", true, true},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> busy{false};
        std::vector<bool> calls;
        bool busy_inside = false;
        // Records each argument, and throws only on re-enabling, so the disabling call at
        // construction succeeds.
        const auto enable = [&](bool on) {
            calls.push_back(on);
            if (on && c.enabling_throws) {
                throw std::runtime_error("no window");
            }
        };
        try {
            busy_controls working(busy, enable);
            busy_inside = busy;
            if (c.worker_throws) {
                throw 7;  // not even a standard exception
            }
        } catch (int) {
        }
        EXPECT_TRUE(busy_inside);
        EXPECT_FALSE(busy);
        // One disable on entry, then one enable on exit, in that order, whichever way the scope
        // ends.
        EXPECT_EQ(calls, (std::vector<bool>{false, true}));
    }
}

TEST(BusyControls, AnEarlyEndEnablesOnce) {
    std::atomic<bool> busy{false};
    int enabled = 0;
    {
        busy_controls working(busy, [&](bool on) { enabled += on ? 1 : 0; });
        // end() clears the flag and re-enables at once. The check after the scope shows that the
        // destructor does not enable a second time.
        working.end();
        EXPECT_FALSE(busy);
        EXPECT_EQ(enabled, 1);
    }
    EXPECT_EQ(enabled, 1);
}

}  // namespace
