#include "tests/frame/page_doubles.h"

#include <algorithm>
#include <memory>

#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/frame/bottom_page_factory.h"

namespace page_doubles {
namespace {

// std::call_once registers the template a single time per process, even when pages are made more
// than once or on several threads.
void register_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        ui::register_dialog_template(
            {page_template, "", ui::WS_CHILD, 0, 0, 0, 100, 60, "宋体", 9, {}});
    });
}

// Building a std::string from a null pointer is undefined, so a null code is recorded as the text
// "(null)"; a test can list "(null)" in the answers to match it.
std::string code_of(const char* code) { return code != nullptr ? code : "(null)"; }

// A child dialog standing for the page `name`.
template <class Page>
class double_page : public Page {
public:
    explicit double_page(std::string name) : name_(std::move(name)) {}
    ~double_page() override { dialog_.DestroyWindow(); }

    bool create_page(ui::CWnd& parent) override {
        register_template();
        // The "create" entry is written before Create runs, so it is in the log even when the
        // dialog cannot be made; the result is whether Create returned nonzero.
        log().add(name_ + " create");
        return dialog_.Create(page_template, &parent) != 0;
    }
    ui::CWnd& page_window() override { return dialog_; }

protected:
    void record(const std::string& what) { log().add(name_ + " " + what); }

private:
    std::string name_;
    ui::CDialog dialog_{page_template};
};

class holdings_double final : public double_page<hold_list_page> {
public:
    holdings_double() : double_page("holdings") {}
    void refresh() override { record("refresh"); }
    // True only when the code, after code_of, appears in answers().pairs; with empty answers every
    // code gives false.
    bool has_pair(const char* code) override {
        const auto& pairs = answers().pairs;
        return std::find(pairs.begin(), pairs.end(), code_of(code)) != pairs.end();
    }
    bool converts_with(const char* code) override {
        const auto& codes = answers().conversions;
        return std::find(codes.begin(), codes.end(), code_of(code)) != codes.end();
    }
    // std::to_string writes six decimals: update_price("EURUSD", 1.25, 1.2502, 4) records
    // "holdings price EURUSD 1.250000 1.250200 4".
    void update_price(const char* code, double sell, double buy, int decimals) override {
        record("price " + code_of(code) + " " + std::to_string(sell) + " " + std::to_string(buy) +
               " " + std::to_string(decimals));
    }
    // Both row counts come straight from answers(), and they are 0 until a test sets them.
    int count_usd_rows() override { return answers().usd_rows; }
    int count_cny_rows() override { return answers().cny_rows; }
    void start_close_all_usd() override { record("close all usd"); }
    void start_close_all_cny() override { record("close all cny"); }
};

class orders_double final : public double_page<order_list_page> {
public:
    orders_double() : double_page("orders") {}
    void refresh() override { record("refresh"); }
    void update_price(const char* code, double, double, int) override {
        record("price " + code_of(code));
    }
};

class history_double final : public double_page<history_list_page> {
public:
    history_double() : double_page("history") {}
};

class log_double final : public double_page<log_list_page> {
public:
    log_double() : double_page("log") {}
    // Records the kind and then the text, e.g. "log 0 text"; a null text is recorded as "(null)".
    void add_entry(int kind, const char* text) override {
        record(std::to_string(kind) + " " + code_of(text));
    }
};

class delivery_double final : public double_page<barter_list_page> {
public:
    delivery_double() : double_page("delivery") {}
    void update_price(const char* code, double, double, int) override {
        record("price " + code_of(code));
    }
    void update_apply_totals() override { record("totals"); }
    void OnDeliveryApply() override { record("apply"); }
};

}  // namespace

void call_log::add(std::string what) {
    // Pages may record from worker threads, so every access to calls_ holds the same mutex, and
    // each entry keeps the id of the thread that added it.
    std::lock_guard guard(mutex_);
    calls_.push_back({std::move(what), std::this_thread::get_id()});
}

// Copies only the texts, in recording order, while holding the lock, so the caller gets a snapshot
// that later adds cannot change.
std::vector<std::string> call_log::calls() const {
    std::lock_guard guard(mutex_);
    std::vector<std::string> out;
    for (const call& c : calls_) {
        out.push_back(c.what);
    }
    return out;
}

std::vector<call> call_log::calls_with_threads() const {
    std::lock_guard guard(mutex_);
    return calls_;
}

void call_log::clear() {
    std::lock_guard guard(mutex_);
    calls_.clear();
}

// A function-local static: one log for every double, alive for the whole process and emptied only
// by clear() or make_bottom_view.
call_log& log() {
    static call_log calls;
    return calls;
}

holdings_answers& answers() {
    static holdings_answers values;
    return values;
}

void register_all() {
    bottom_page_factory& factory = get_bottom_page_factory();
    factory.register_hold_list([] { return std::make_unique<holdings_double>(); });
    factory.register_order_list([] { return std::make_unique<orders_double>(); });
    factory.register_history_list([] { return std::make_unique<history_double>(); });
    factory.register_log_list([] { return std::make_unique<log_double>(); });
    factory.register_barter_list([] { return std::make_unique<delivery_double>(); });
}

// Registering null makers removes each one from the factory.
void clear() {
    bottom_page_factory& factory = get_bottom_page_factory();
    factory.register_hold_list(nullptr);
    factory.register_order_list(nullptr);
    factory.register_history_list(nullptr);
    factory.register_log_list(nullptr);
    factory.register_barter_list(nullptr);
}

CBottomView* make_bottom_view(ui::CWnd& host) {
    register_all();
    log().clear();
    // Back to defaults: no pairs, no conversions, zero rows.
    answers() = {};
    if (!host.CreateEx(0, "", ui::WS_POPUP | ui::WS_VISIBLE, ui::CRect(0, 0, 600, 300), nullptr,
                       0)) {
        return nullptr;
    }
    auto* view = new CBottomView;
    if (!view->Create("", ui::WS_CHILD | ui::WS_VISIBLE, ui::CRect(0, 0, 600, 300), &host, 1)) {
        // The view is deleted only when its Create fails; otherwise the pointer goes to the
        // caller.
        delete view;
        return nullptr;
    }
    // Reaches every child of the host, the view among them, in the way the split layout delivers
    // its initial update.
    host.SendMessageToDescendants(ui::WM_INITIALUPDATE);
    return view;
}

}  // namespace page_doubles
