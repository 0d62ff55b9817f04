// The closed-position history page at a large customer's size: 10,000 closes of the current
// day seeded on a child test server (one for each benchmark that asks it), the customer logged
// in through the client's own sender.
// Printed figures:
//   - 查 询 and 末页: from the button's click to the first paint of the rows of the page asked
//     for (both through the server: the request, the reply of 50 records, the refill);
//   - a refill of a canned reply of 10,000 records (off the user-interface thread), with the
//     longest time the user-interface thread left a prober unanswered meanwhile;
//   - one repaint of the page: with the 50 rows of a page and with the 10,000 rows of the refill.
// Run with QT_QPA_PLATFORM=offscreen on the plain build: build/plain/bin/history_list_bench.
// Targets: the refill below 1 s with no stall over 100 ms, a repaint below 16 ms.

#include <benchmark/benchmark.h>

#include <QAbstractScrollArea>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <json/value.h>

#include "bench/ui/elapsed.h"
#include "bench/ui/paint_probe.h"
#include "bench/ui/percentile.h"
#include "bench/ui/worker_fill_probe.h"
#include "platform/ui/core/ui_thread.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/net/txn/crypt_helper.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "qrx_client/queries/pages/history_list_dlg.h"
#include "qrx_client/session/frame_trade_state.h"
#include "tools/testserver/testserver_support.h"

namespace {

namespace ts = qrx::testserver;
using bench_ui::ms_since;
using clock_type = std::chrono::steady_clock;
using D = CHistoryListDlg;

constexpr int kClosed = 10000;
// The test server's customer who logs in with the communication password.
const char* const kCustomer = "8880001";
const char* const kPassword = "11112222";
const char* const kCommPassword = "135790";

// A text fetch from the test server's trade port with the session's cookie.
bool fetch_text(const std::string& path, std::string& text) {
    const server_address at = get_server_address();
    return get_simple_txn_adapter().get_text(SERVER_SCHEME, at.trade_host, at.trade_port, path,
                                             text);
}

// The login as the login window runs it: the picture opens the session, whose code the test
// server tells; then the public key and the login with both passwords encrypted.
void log_in() {
    const server_address at = get_server_address();
    simple_txn_adapter& adapter = get_simple_txn_adapter();
    std::vector<char> picture;
    std::string text;
    Json::Value reply;
    std::string info;
    if (!adapter.get_bytes(SERVER_SCHEME, at.trade_host, at.trade_port, PATH_ADD_IN_IMAGE, {},
                           picture) ||
        !fetch_text("/testctl/code", text) || !parse_reply(text, reply)) {
        throw std::runtime_error("no verification code: " + adapter.last_error().text);
    }
    std::string code;
    json_member_text(reply, "code", code);
    if (!get_core_txn_sender().get_public_key(reply) || !check_reply(reply, info)) {
        throw std::runtime_error("no public key: " + info);
    }
    std::string modulus;
    json_member_text(reply, "pvk", modulus);
    set_server_rsa_modulus(modulus);
    std::string pwd, comm_pwd;
    if (!crypt_helper().encrypt_pair(modulus, kPassword, "", pwd) ||
        !crypt_helper().encrypt_pair(modulus, kCommPassword, "", comm_pwd)) {
        throw std::runtime_error("the passwords could not be encrypted");
    }
    const txn_fields form{
        {"accountId", kCustomer}, {"addtionCode", code}, {"certLicence", ""},
        {"checkType", MODE_2},    {"commPwd", comm_pwd}, {"pwd", pwd},
        {"type", LOGIN_TYPE_PERSONAL},
    };
    if (!adapter.send(SERVER_SCHEME, at.trade_host, at.trade_port, PATH_LOGIN, form, text) ||
        !parse_reply(text, reply) || !check_reply(reply, info)) {
        throw std::runtime_error("login refused: " + info + adapter.last_error().text);
    }
    json_member_text(reply, "KHHM", get_session_account_info().customer_no);
}

// The child test server with the customer's closes, logged in; the frame's calls say the trade
// connection is up.
class seeded_server {
public:
    seeded_server()
        : folder_(ts::make_temp_dir("qrx-history-bench-")), child_(folder_ / "server") {
        ts::trust_test_ca(child_.endpoints().ca_file);
        server_address address = get_server_address();
        address.trade_host = address.quote_host = "127.0.0.1";
        address.trade_port = std::to_string(child_.endpoints().trade);
        address.quote_port = std::to_string(child_.endpoints().quote);
        set_server_address(address);
        log_in();
        std::string text;
        if (!fetch_text(std::string("/testctl/seed?customer=") + kCustomer +
                            "&kind=closed_today&count=" + std::to_string(kClosed),
                        text) ||
            text.find("\"jsontype\"") == std::string::npos) {
            throw std::runtime_error("the closes were not seeded: " + text);
        }
        auto state = std::make_shared<frame_trade_state>();
        state->is_trade_online = [] { return true; };
        state->check_trade_ready = [](std::string&) { return true; };
        set_frame_trade_state(state);
    }
    ~seeded_server() {
        set_frame_trade_state(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::filesystem::path folder_;
    ts::child_testserver child_;
};

// The seeded server for one benchmark; none, with the benchmark skipped, when it did not start.
std::unique_ptr<seeded_server> start_server(benchmark::State& state) {
    try {
        return std::make_unique<seeded_server>();
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return nullptr;
    }
}

// Pages from the server, or a canned reply for every page; a failure the page would show in a
// message box is kept for the benchmark to report, and so is the time the last request took.
class bench_page final : public CHistoryListDlg {
public:
    explicit bench_page(std::shared_ptr<const Json::Value> canned = nullptr)
        : canned_(std::move(canned)) {}
    std::string failure() {
        std::lock_guard lock(mutex_);
        return failure_;
    }
    double last_request_ms() {
        std::lock_guard lock(mutex_);
        return request_ms_;
    }

protected:
    bool query(int page, Json::Value& reply) override {
        if (canned_ != nullptr) {
            reply = *canned_;
            return true;
        }
        const auto start = clock_type::now();
        const bool answered = CHistoryListDlg::query(page, reply);
        std::lock_guard lock(mutex_);
        request_ms_ = ms_since(start);
        return answered;
    }
    void show_failure(const std::string& text) override {
        std::lock_guard lock(mutex_);
        failure_ = text;
    }

private:
    const std::shared_ptr<const Json::Value> canned_;
    std::mutex mutex_;
    std::string failure_;
    double request_ms_ = 0;
};

// A reply of `records` closes of both accounts' products in turn, as the server sends them.
std::shared_ptr<const Json::Value> canned_reply(int records) {
    static const char* const pairs[][2] = {{"XAU", "CNY"}, {"EUR", "USD"}, {"XAG", "CNY"},
                                           {"GBP", "USD"}};
    static const char* const ways[] = {"市价平仓", "止损平仓", "止盈平仓,部分", "强制平仓"};
    auto reply = std::make_shared<Json::Value>(Json::objectValue);
    (*reply)["jsontype"] = "1";
    (*reply)["ZTS"] = std::to_string(records);
    Json::Value& all = (*reply)["array"];
    all = Json::Value(Json::arrayValue);
    for (int i = 0; i < records; ++i) {
        Json::Value r(Json::objectValue);
        r["HYH"] = "S" + std::to_string(700000 + i);
        r["DYHB"] = pairs[i % 4][0];
        r["DEHB"] = pairs[i % 4][1];
        r["MMFX"] = i % 2 == 0 ? "买" : "卖";
        r["KPSJ"] = "2024-01-05 09:" + std::to_string(10 + i % 50) + ":00";
        r["CJSJ"] = "2024-01-05 10:" + std::to_string(10 + i % 50) + ":00";
        r["HYJG"] = i % 2 == 0 ? "451.20" : "1.0901";
        r["CJJG"] = i % 2 == 0 ? "452.45" : "1.0921";
        r["CJFS"] = ways[i % 4];
        r["JYSL"] = std::to_string(1 + i % 5);
        r["ZQLX"] = "0.00";
        r["YK"] = std::to_string(i % 97) + ".50";
        all.append(r);
    }
    return reply;
}

struct history_window {
    ui::CWnd frame;
    bench_page page;
    explicit history_window(std::shared_ptr<const Json::Value> canned = nullptr)
        : page(std::move(canned)) {
        frame.CreateEx(0, "bench", ui::WS_POPUP | ui::WS_VISIBLE, ui::CRect(0, 0, 1000, 400),
                       nullptr, 0);
        page.create_page(frame);
        page.MoveWindow(0, 0, 1000, 400);
        page.ShowWindow(ui::SW_SHOW);
        bench_ui::show_painted(frame.GetQWidget());
    }
    ~history_window() { ui::wait_serving([this] { return !page.is_loading(); }, 60000); }
    // The contract of the first row under the first root; empty without one.
    std::string first_contract() {
        CCustomTreeChildCtrl& rows = page.tree().GetTreeCtrl();
        const ui::HTREEITEM root = rows.GetRootItem();
        const ui::HTREEITEM first = root != nullptr ? rows.GetChildItem(root) : nullptr;
        return first != nullptr ? page.tree().GetItemText(first, 0) : std::string();
    }
    // Serves until the load ended; false with the failure when it did not end well.
    bool wait_loaded(std::string& failure) {
        ui::wait_serving([this] { return !page.is_loading(); }, 60000);
        failure = page.failure();
        return failure.empty() && !page.is_loading();
    }
};

// Paints of the tree's rows: a paint that begins while the first row is no longer `before`
// draws the page asked for. The flag is read between events, when that paint has ended.
class new_rows_painted final : public QObject {
public:
    new_rows_painted(history_window& w, std::string before)
        : w_(w), before_(std::move(before)), rows_(rows_of(w)) {
        rows_->installEventFilter(this);
    }
    ~new_rows_painted() override { rows_->removeEventFilter(this); }
    bool painted() const { return painted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == rows_ && e->type() == QEvent::Paint && !painted_ &&
            w_.first_contract() != before_) {
            painted_ = true;
        }
        return false;
    }

private:
    // The rows are drawn on the tree's viewport.
    static QWidget* rows_of(history_window& w) {
        QWidget* tree = w.page.tree().GetTreeCtrl().GetQWidget();
        auto* area = qobject_cast<QAbstractScrollArea*>(tree);
        return area != nullptr ? area->viewport() : tree;
    }

    history_window& w_;
    const std::string before_;
    QWidget* const rows_;
    bool painted_ = false;
};

// From a click to the new rows painted, and the part of it the request took (to the server's
// reply); a negative total with `failure` set when the page did not come.
struct click_figures {
    double total_ms = -1;
    double request_ms = 0;
};

// Clicks button `id` and serves until the rows of the page it asks for are painted.
click_figures click_to_painted(history_window& w, int id, std::string& failure) {
    new_rows_painted watch(w, w.first_contract());
    const auto start = clock_type::now();
    QTest::mouseClick(w.page.GetDlgItem(id)->GetQWidget(), Qt::LeftButton);
    ui::wait_serving([&] { return watch.painted() || !w.page.failure().empty(); }, 60000);
    const double ms = ms_since(start);
    if (!w.wait_loaded(failure)) {
        return {};
    }
    if (!watch.painted()) {
        failure = "the page asked for was never painted";
        return {};
    }
    return {ms, w.page.last_request_ms()};
}

void print_figures(const char* what, const std::vector<click_figures>& runs) {
    if (runs.empty()) {
        return;
    }
    std::vector<double> total;
    std::vector<double> request;
    std::vector<double> rest;
    for (const click_figures& f : runs) {
        total.push_back(f.total_ms);
        request.push_back(f.request_ms);
        rest.push_back(f.total_ms - f.request_ms);
    }
    const auto median = [](const std::vector<double>& v) { return bench_ui::percentile(v, 0.5); };
    const auto worst = [](const std::vector<double>& v) {
        return *std::max_element(v.begin(), v.end());
    };
    std::printf("%s, %zu runs: median %.1f ms, worst %.1f ms; the request to the server's reply "
                "median %.1f ms, the rest (click, refill, paint) median %.1f ms, worst %.1f ms\n",
                what, runs.size(), median(total), worst(total), median(request), median(rest),
                worst(rest));
}

// The last page from the first and the query from the last, in turn, through the server.
void BM_QueryAndLastPage(benchmark::State& state) {
    const std::unique_ptr<seeded_server> server = start_server(state);
    if (server == nullptr) {
        return;
    }
    history_window w;
    std::string failure;
    // The first query of the day shows page 1 of 200.
    if (click_to_painted(w, D::IDC_QUERY, failure).total_ms < 0 || w.page.last_page() != 199) {
        state.SkipWithError(("the query did not show 200 pages: " + failure).c_str());
        return;
    }
    std::vector<click_figures> last_page;
    std::vector<click_figures> query;
    for (auto _ : state) {
        const click_figures to_last = click_to_painted(w, D::IDC_LAST, failure);
        if (to_last.total_ms < 0 || w.page.current_page() != 199) {
            state.SkipWithError(("last page: " + failure).c_str());
            break;
        }
        last_page.push_back(to_last);
        const click_figures to_first = click_to_painted(w, D::IDC_QUERY, failure);
        if (to_first.total_ms < 0 || w.page.current_page() != 0) {
            state.SkipWithError(("query: " + failure).c_str());
            break;
        }
        query.push_back(to_first);
    }
    print_figures("query button (from the last page) to page 1 of 200 painted", query);
    print_figures("last-page button (from page 1) to page 200 of 200 painted", last_page);
}
BENCHMARK(BM_QueryAndLastPage)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Refill10000Records(benchmark::State& state) {
    history_window w(canned_reply(kClosed));
    const bench_ui::fill_figures worst =
        bench_ui::worst_fill_from_worker(state, "refill_s", [&](int) {
            w.page.start_load(0);
            while (w.page.is_loading()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    std::string failure;
    if (!w.wait_loaded(failure) || w.page.rows()[0].size() + w.page.rows()[1].size() != kClosed) {
        state.SkipWithError(("the refill did not show every record: " + failure).c_str());
        return;
    }
    std::printf("refill of a %d-record reply: %.3f s, UI thread unserved at most %.1f ms "
                "(targets 1 s, 100 ms)\n",
                kClosed, worst.seconds, worst.longest_wait_ms);
}
BENCHMARK(BM_Refill10000Records)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// One repaint of the page: the first page from the server (Arg 50) or the refill of 10,000.
void BM_PageRepaint(benchmark::State& state) {
    const bool from_server = state.range(0) == 50;
    const std::unique_ptr<seeded_server> server = from_server ? start_server(state) : nullptr;
    if (from_server && server == nullptr) {
        return;
    }
    history_window w(from_server ? nullptr : canned_reply(kClosed));
    std::string failure;
    if (from_server) {
        QTest::mouseClick(w.page.GetDlgItem(D::IDC_QUERY)->GetQWidget(), Qt::LeftButton);
    } else {
        w.page.start_load(0);
    }
    if (!w.wait_loaded(failure)) {
        state.SkipWithError(failure.c_str());
        return;
    }
    bench_ui::paint_probe probe;
    const double worst = probe.worst_paint_ms(state, w.page.GetQWidget());
    std::printf("repaint of the page with %s: worst %.2f ms (target 16 ms)\n",
                from_server ? "a page of 50 rows" : "the 10000 rows of the refill", worst);
}
BENCHMARK(BM_PageRepaint)
    ->Arg(50)
    ->Arg(kClosed)
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
