#pragma once

#include <climits>
#include <chrono>
#include <cstddef>
#include <deque>
#include <stdexcept>
#include <type_traits>

#include "qrx_client/foundation/kq/condition.h"
#include "qrx_client/foundation/kq/mutex.h"

namespace kq {

// A bounded blocking queue of pointers. It starts inactive; `activate` opens it and `close`
// wakes every waiter, after which puts and gets return -3 at once. The queue never deletes
// an element.
template <class T>
class msg_queue : private copy_disable {
    static_assert(std::is_pointer_v<T>, "msg_queue holds pointers");

public:
    static constexpr int active = 1;
    static constexpr int inactive = 2;

    // Throws std::runtime_error "msg_queue init error" when a part cannot be made.
    explicit msg_queue(int high_water = INT_MAX, int low_water = 0) try
        : high_water_(high_water), low_water_(low_water), not_full_(lock_), not_empty_(lock_) {
    } catch (...) {
        throw std::runtime_error("msg_queue init error");
    }

    // Appends `element`, waiting at most `ms` (ms < 0: without limit) while the queue holds
    // `high_water` elements or more. 0 when appended, -1 on time-out, -2 on failure, -3 when the
    // queue is (or became) inactive.
    int put(T element, int ms) {
        mutex_guard guard(lock_);
        if (state_ != active)
            return -3;
        const int result =
            wait_while(not_full_, ms, [this] { return items_.size() >= high_mark(); });
        if (state_ != active)
            return -3;
        if (result != 0)
            return result;
        items_.push_back(element);
        not_empty_.signal();
        return 0;
    }

    // Takes the front element into `out`, waiting at most `ms` while the queue holds
    // `low_water` elements or fewer. Results as for `put`.
    int get(T& out, int ms) {
        mutex_guard guard(lock_);
        if (state_ != active)
            return -3;
        const int result =
            wait_while(not_empty_, ms, [this] { return items_.size() <= low_mark(); });
        if (state_ != active)
            return -3;
        if (result != 0)
            return result;
        out = items_.front();
        items_.pop_front();
        not_full_.signal();
        return 0;
    }

    void activate() {
        mutex_guard guard(lock_);
        state_ = active;
    }

    // Makes the queue inactive and wakes every waiter; with `flush` it also forgets the
    // elements (without deleting them). Nothing happens on an inactive queue.
    void close(bool flush) {
        mutex_guard guard(lock_);
        if (state_ != active)
            return;
        state_ = inactive;
        not_full_.broadcast();
        not_empty_.broadcast();
        if (flush)
            items_.clear();
    }

    bool is_active() {
        mutex_guard guard(lock_);
        return state_ == active;
    }

    std::size_t size() {
        mutex_guard guard(lock_);
        return items_.size();
    }

    void set_water_marks(int high_water, int low_water) {
        mutex_guard guard(lock_);
        high_water_ = high_water;
        low_water_ = low_water;
    }

private:
    std::size_t high_mark() const {
        return high_water_ < 0 ? 0 : static_cast<std::size_t>(high_water_);
    }
    std::size_t low_mark() const {
        return low_water_ < 0 ? 0 : static_cast<std::size_t>(low_water_);
    }

    // Waits on `cond` while the queue is active and `blocked` holds, for at most `ms` in all
    // (a wake-up that finds the queue still blocked waits only for the time that is left).
    template <class Blocked>
    int wait_while(condition& cond, int ms, Blocked blocked) {
        using clock = std::chrono::steady_clock;
        const auto deadline = clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms);
        while (state_ == active && blocked()) {
            int wait_ms = -1;
            if (ms >= 0) {
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now()).count();
                if (left <= 0)
                    return -1;
                wait_ms = static_cast<int>(left);
            }
            const int result = cond.wait(wait_ms);
            if (result == -2)
                return result;
        }
        return 0;
    }

    thread_mutex lock_;
    std::deque<T> items_;
    int high_water_;
    int low_water_;
    int state_ = inactive;
    condition not_full_;
    condition not_empty_;
};

}  // namespace kq
