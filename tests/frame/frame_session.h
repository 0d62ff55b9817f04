#pragma once

// What the frame tests start a main frame's session from: the plug-ins, the local database
// as the login leaves it, the frame's timers and the push channel's waits at test speed, and
// the restart for a new login recorded instead of started.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/frame/main_frame.h"
#include "qrx_client/session/sqlite_holders.h"
#include "tests/frame/frame_test_support.h"
#include "tests/platform/base/test_folder.h"

namespace frame_test {

// Loads the plug-ins, opens the local database in the user's folders into `db`, and forgets
// the trading date, which the frame's session check sets. Fails the test when the database
// cannot be opened.
inline void prepare_frame_session(const user_folders& folders, sqlite_db_holder& db) {
    load_plugins_once();
    create_private_directories(folders.data_folder());
    ASSERT_TRUE(acquire_local_db(db));
    ASSERT_TRUE(db->open(folders.database().c_str()));
    get_cfg_mgr().update([](cfg_values& v) { v.trading_date = 0; });
}

// The restarts the frame asked for, by their argument.
struct restart_log {
    std::mutex mutex;
    std::vector<std::string> arguments;
    std::size_t count() {
        std::lock_guard lock(mutex);
        return arguments.size();
    }
    std::vector<std::string> copy() {
        std::lock_guard lock(mutex);
        return arguments;
    }
};

// The start-up timer after `start_delay_ms`, the notice poll every 200 ms (100 ms after a
// failure), the restarts into `restarts`, which must outlive the frame.
inline main_frame_options fast_frame_options(restart_log& restarts, int start_delay_ms = 10) {
    main_frame_options o;
    o.start_session_delay_ms = start_delay_ms;
    o.notice_poll_ms = 200;
    o.notice_retry_ms = 100;
    o.push_waits = {std::chrono::milliseconds(50), std::chrono::milliseconds(100)};
    o.start_process = [&restarts](const std::string&, const std::optional<std::string>& argument) {
        std::lock_guard lock(restarts.mutex);
        restarts.arguments.push_back(argument.value_or(""));
        platform::start_result started;
        started.pid = 1;  // as if started
        return started;
    };
    return o;
}

}  // namespace frame_test
