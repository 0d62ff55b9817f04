// Messages between workers and the user-interface thread: the round trip of a send from a
// worker, and the delivered rate of posted and of coalesced messages.
// Run with QT_QPA_PLATFORM=offscreen on the plain build.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/ui/core/messaging.h"
#include "platform/ui/core/wnd.h"

namespace {

using namespace ui;
using clock_type = std::chrono::steady_clock;

constexpr UINT WM_PING = WM_USER + 1;
constexpr UINT WM_COUNT = WM_USER + 2;
constexpr UINT WM_BATCH = WM_USER + 3;
constexpr std::size_t kProducts = 64;

// Window that receives the three benchmark messages; counted and values_seen are written only by
// its handlers.
class CSink : public CWnd {
public:
    std::int64_t counted = 0;
    std::int64_t values_seen = 0;
    // batch and latest must be set before any WM_BATCH arrives, because OnBatch dereferences both.
    coalesced_post* batch = nullptr;
    std::array<std::atomic<std::int64_t>, kProducts>* latest = nullptr;

protected:
    // Answers i + 1, so each send's result depends on its argument.
    LRESULT OnPing(WPARAM w, LPARAM) { return static_cast<LRESULT>(w + 1); }
    LRESULT OnCount(WPARAM, LPARAM) {
        ++counted;
        return 0;
    }
    LRESULT OnBatch(WPARAM, LPARAM) {
        batch->handled();
        std::int64_t newest = 0;
        // The worker stores rising values 1..kValues across the slots, so the largest slot value
        // is the newest store; once all are stored it equals kValues (2000000 % 64 is 0, so it
        // sits in slot 0).
        for (auto& value : *latest) {
            newest = std::max(newest, value.load(std::memory_order_acquire));
        }
        values_seen = newest;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSink, CWnd)
ON_MESSAGE(WM_PING, &CSink::OnPing)
ON_MESSAGE(WM_COUNT, &CSink::OnCount)
ON_MESSAGE(WM_BATCH, &CSink::OnBatch)
END_MESSAGE_MAP()

std::unique_ptr<CSink> make_sink() {
    auto sink = std::make_unique<CSink>();
    sink->CreateEx(0, "sink", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0);
    return sink;
}

// The worker sends; this (user-interface) thread serves until it is done.
void run_alongside(const std::function<void()>& work) {
    std::thread worker(work);
    join_serving(worker);
}

// Each of 20000 sends is timed on the worker; micros is written only by the worker and read after
// the join, and it is cleared each iteration, so the counters describe the last iteration only.
void BM_SendRoundTripFromWorker(benchmark::State& state) {
    auto sink = make_sink();
    const HWND target = sink->GetSafeHwnd();
    constexpr int kSends = 20000;
    std::vector<double> micros;
    micros.reserve(kSends);
    for (auto _ : state) {
        micros.clear();
        run_alongside([&] {
            for (int i = 0; i < kSends; ++i) {
                const auto start = clock_type::now();
                benchmark::DoNotOptimize(SendMessage(target, WM_PING, static_cast<WPARAM>(i)));
                micros.push_back(
                    std::chrono::duration<double, std::micro>(clock_type::now() - start).count());
            }
        });
    }
    std::sort(micros.begin(), micros.end());
    // Both counters are picked by index in the sorted times: with 20000 entries, the median is
    // index 10000 and p99 is index 19800.
    state.counters["median_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.SetItemsProcessed(state.iterations() * kSends);
}
BENCHMARK(BM_SendRoundTripFromWorker)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PostedDeliveredRate(benchmark::State& state) {
    auto sink = make_sink();
    const HWND target = sink->GetSafeHwnd();
    constexpr int kPosts = 200000;
    for (auto _ : state) {
        sink->counted = 0;
        std::atomic<bool> posted{false};
        std::thread worker([&] {
            for (int i = 0; i < kPosts; ++i) {
                // A full queue (max_posted_messages waiting) refuses the post: try again.
                while (!PostMessage(target, WM_COUNT)) {
                    std::this_thread::yield();
                }
            }
            posted = true;
        });
        // Checking posted alone could stop while posts still wait in the queue; counted == kPosts
        // holds only once every post has been handled.
        wait_serving([&] { return posted && sink->counted == kPosts; }, -1);
        join_serving(worker);
    }
    state.SetItemsProcessed(state.iterations() * kPosts);
}
BENCHMARK(BM_PostedDeliveredRate)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CoalescedValueRate(benchmark::State& state) {
    auto sink = make_sink();
    coalesced_post batch(sink->GetSafeHwnd(), WM_BATCH);
    std::array<std::atomic<std::int64_t>, kProducts> latest{};
    sink->batch = &batch;
    sink->latest = &latest;
    constexpr std::int64_t kValues = 2000000;
    for (auto _ : state) {
        // Slots and values_seen are reset each round, so values from the round before cannot
        // satisfy this round's wait.
        for (auto& v : latest) {
            v = 0;
        }
        sink->values_seen = 0;
        std::atomic<bool> produced{false};
        std::thread worker([&] {
            for (std::int64_t i = 1; i <= kValues; ++i) {
                // i % kProducts spreads the values over the 64 slots; the rate counts values
                // stored, not messages delivered.
                latest[static_cast<std::size_t>(i) % kProducts].store(i, std::memory_order_release);
                batch.post();
            }
            produced = true;
        });
        // produced alone is not enough, because the last batch may still be unhandled; values_seen
        // reaches kValues only after a handler has read the final store.
        wait_serving([&] { return produced && sink->values_seen == kValues; }, -1);
        join_serving(worker);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_CoalescedValueRate)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
