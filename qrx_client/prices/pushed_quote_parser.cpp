#include "qrx_client/prices/pushed_quote_parser.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <utility>

#include "platform/ui/core/ui_thread.h"
#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/config/price_text.h"

using vex::mkst::iminute_t;
using vex::mkst::istock_mgr;
using vex::mkst::istock_t;
using namespace vex::tt;

namespace {

// Prices are computed on a grid of 1/10000 in 64-bit integers. A pushed price and the spread
// are rounded to the nearest unit, as 10000 times a price such as 1.2650 or a spread such as
// 0.0003 lies just below a whole number in binary floating point.
constexpr double price_grid = 10000.0;

int64_t on_grid_rounded(double value) { return static_cast<int64_t>(price_grid * value + 0.5); }
int64_t spread_units(double spread) { return std::llround(price_grid * spread); }
double off_grid(int64_t units) { return static_cast<double>(units) / price_grid; }

// Whether the bank's own two prices, as the grid holds them, are a price: both above 0, and
// its bid not above its ask, as no dealer quotes. Judged before the spread: it would lift an
// ask pushed at 0 into a customer buy price above 0, and can put a crossed pair back in order.
bool pushed_a_price(int64_t sell_units, int64_t buy_units) {
    return quote_is_price(off_grid(sell_units), off_grid(buy_units)) && sell_units <= buy_units;
}

// Writes a record's priced push into its product's record, moved by the spread: the same on a
// product's first quote as on every later one.
void write_pushed_prices(istock_t* stock, const pushed_record& record, double spread) {
    const pushed_prices prices = prices_of(record);
    stock->priceDecimal = price_text_decimals(record.sell);
    const int64_t pushed_buy = on_grid_rounded(prices.buy);
    const int64_t pushed_sell = on_grid_rounded(prices.sell);
    stock->buy_price[0] = off_grid(pushed_buy + spread_units(spread));
    stock->sell_price[0] = off_grid(pushed_sell - spread_units(spread));
    stock->wrong_price_pushed = !pushed_a_price(pushed_sell, pushed_buy);
    stock->hasprice = 1;
    stock->new_price = static_cast<float>(stock->sell_price[0]);
    stock->high = prices.high;
    stock->low = prices.low;
}

// A spread the grid can hold: the settings come from the server.
bool is_grid_spread(double spread) {
    return std::isfinite(spread) && std::fabs(spread) < largest_pushed_price;
}

const char* fault_name(pushed_record_fault fault) {
    switch (fault) {
        case pushed_record_fault::date: return "a malformed trading date";
        case pushed_record_fault::code: return "a malformed product code";
        default: return "a price outside the price grid";
    }
}

}  // namespace

pushed_quote_parser::pushed_quote_parser(product_stores& stores, market_data_factory create,
                                         cfg_mgr& settings, pushed_quote_listener& listener,
                                         const std::atomic<bool>& logged_in,
                                         std::size_t queue_limit)
    : stores_(stores),
      create_(std::move(create)),
      settings_(settings),
      listener_(listener),
      logged_in_(logged_in),
      queue_limit_(queue_limit) {}

pushed_quote_parser::~pushed_quote_parser() { stop(); }

void pushed_quote_parser::enqueue_pushed_message(std::string text) {
    try {
        log_write(get_logger(), LOG_LEVEL_INFO, __FILE__, __LINE__, "update price");
        if (!logged_in_)
            return;
        bool dropped = false;
        {
            std::lock_guard lock(mutex_);
            if (queue_.size() >= queue_limit_) {
                queue_.pop_front();
                dropped = true;
            }
            queue_.push_back(std::move(text));
        }
        wake_.notify_one();
        if (dropped) {
            log_write(get_logger(), LOG_LEVEL_WARNING, __FILE__, __LINE__,
                      "pushed quote queue full (%zu texts): the oldest text was dropped",
                      queue_limit_);
        }
    } catch (...) {
        // The push channel's thread must go on receiving; the text is lost.
    }
}

void pushed_quote_parser::start() {
    std::lock_guard lock(mutex_);
    if (running_ || worker_.joinable())
        return;
    running_ = true;
    worker_ = std::thread([this] { run_message_parser(); });
}

void pushed_quote_parser::stop() {
    {
        std::lock_guard lock(mutex_);
        running_ = false;
        queue_.clear();
    }
    wake_.notify_all();
    if (worker_.joinable())
        ui::join_serving(worker_);
}

std::size_t pushed_quote_parser::queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void pushed_quote_parser::run_message_parser() {
    for (;;) {
        std::string text;
        {
            std::unique_lock lock(mutex_);
            // A queued text and a stop each wake the thread; with neither it has nothing to
            // look at, so it sleeps without a deadline instead of waking ten times a second
            // while the client rests.
            wake_.wait(lock, [this] { return !running_ || !queue_.empty(); });
            if (!running_)
                return;
            text = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            parse_pushed_message(text);
        } catch (const std::exception& e) {
            log_write(get_logger(), LOG_LEVEL_ERROR, __FILE__, __LINE__,
                      "pushed quote text dropped: %s", e.what());
        } catch (...) {
            log_write(get_logger(), LOG_LEVEL_ERROR, __FILE__, __LINE__,
                      "pushed quote text dropped");
        }
    }
}

bool pushed_quote_parser::parse_pushed_message(const std::string& text) {
    if (!logged_in_)
        return false;
    const std::vector<pushed_record> records = split_pushed_text(text);
    if (records.empty())
        return false;

    std::vector<std::string> updated;
    for (const pushed_record& record : records) {
        const double spread = settings_.get_product_spread(record.code.c_str());
        pushed_record_fault fault = fault_of(record);
        if (fault == pushed_record_fault::none && !is_grid_spread(spread))
            fault = pushed_record_fault::price;
        if (fault != pushed_record_fault::none) {
            note_dropped(fault);
            continue;
        }
        bool date_moved_on = false;
        bool module_ok = true;
        try {
            istock_mgr* store = stores_.find(record.code.c_str());
            if (store != nullptr) {
                if (pushed_sides_priced(record))
                    module_ok = update_known(store, record, spread, date_moved_on);
                else
                    mark_unpriced(store, record, date_moved_on);
                if (module_ok)
                    updated.push_back(record.code);
            } else if (pushed_sides_priced(record)) {
                module_ok = add_new(record, spread, date_moved_on);
            } else {
                // A product the client does not know gets no store from a record without
                // prices to fill it.
                note_dropped(pushed_record_fault::price);
            }
        } catch (const std::exception& e) {
            log_write(get_logger(), LOG_LEVEL_ERROR, __FILE__, __LINE__,
                      "pushed quote of %s skipped: %s", record.code.c_str(), e.what());
        } catch (...) {
            // A market-data module may throw what it likes: the other records still count.
            log_write(get_logger(), LOG_LEVEL_ERROR, __FILE__, __LINE__,
                      "pushed quote of %s skipped", record.code.c_str());
        }
        if (date_moved_on)
            listener_.on_trading_date_moved_on(record.date);
        if (!module_ok)
            return false;
    }
    if (!updated.empty())
        listener_.on_quotes_updated(updated);
    return true;
}

void pushed_quote_parser::note_dropped(pushed_record_fault fault) {
    // A server that sends one spoiled record usually sends it with every quote: the first of
    // each kind is logged, the rest dropped quietly.
    bool& logged = dropped_logged_[static_cast<std::size_t>(fault)];
    if (logged)
        return;
    logged = true;
    log_write(get_logger(), LOG_LEVEL_WARNING, __FILE__, __LINE__,
              "pushed quote record with %s dropped (further ones are dropped unlogged)",
              fault_name(fault));
}

bool pushed_quote_parser::note_trading_date(int date) {
    const int stored = settings_.values()->trading_date;
    if (stored != 0 && stored >= date)
        return false;
    settings_.update([date](cfg_values& values) { values.trading_date = date; });
    if (stored == 0)
        return false;
    log_write(get_logger(), LOG_LEVEL_INFO, __FILE__, __LINE__, "date & param & userinfo update");
    return true;
}

bool pushed_quote_parser::update_known(istock_mgr* store, const pushed_record& record,
                                       double spread, bool& date_moved_on) {
    double sell = 0;
    double buy = 0;
    int decimals = 0;
    bool minute_made = false;
    {
        // Held only while the record changes: readers on every thread copy the record under
        // it, so nothing that may wait for another thread (the windows the prices go to) runs
        // while it is held.
        store_lock locked(store);
        date_moved_on = note_trading_date(record.date);

        istock_t* stock = store->get_stock();
        write_pushed_prices(stock, record, spread);
        stock->quote_date = record.date;
        stock->trend = std::atoi(record.trend.c_str());
        // The windows' ticks carry what the client may deal and value at: a push that is no
        // price carries none. The tiles read the record and show what was pushed.
        if (!stock->wrong_price_pushed) {
            sell = stock->sell_price[0];
            buy = stock->buy_price[0];
        }
        decimals = stock->priceDecimal;

        if (auto* point = static_cast<iminute_t*>(create_(vex::mkst::MKST_TYPE_MINUTE))) {
            point->code->assign(record.code.c_str());
            point->price = stock->new_price;
            if (store->get_minute_list()->size() == minute_cap)
                store->clear_minutes(false);
            store->get_minute_list()->push_back(point);
            minute_made = true;
        }
    }
    hand_on(record.code, sell, buy, decimals);
    return minute_made;
}

void pushed_quote_parser::mark_unpriced(istock_mgr* store, const pushed_record& record,
                                        bool& date_moved_on) {
    int decimals = 0;
    {
        store_lock locked(store);
        date_moved_on = note_trading_date(record.date);
        istock_t* stock = store->get_stock();
        stock->wrong_price_pushed = true;
        decimals = stock->priceDecimal;
    }
    // The windows hold the last price they were handed until told there is none.
    hand_on(record.code, 0, 0, decimals);
}

void pushed_quote_parser::hand_on(const std::string& code, double sell, double buy, int decimals) {
    const int shown = rate_decimals(decimals);
    listener_.on_instant_rates(code, fixed_point_text(sell, shown), fixed_point_text(buy, shown));
    listener_.on_bottom_quote(code, sell, buy, decimals);
}

bool pushed_quote_parser::add_new(const pushed_record& record, double spread, bool& date_moved_on) {
    auto* store = static_cast<istock_mgr*>(create_(vex::mkst::MKST_TYPE_STOCK_MGR));
    if (store == nullptr)
        return false;
    try {
        store_lock locked(store);
        store->set_code(stores_.size(), record.code.c_str());
        istock_t* stock = store->get_stock();
        stock->type = 0;
        stock->showorder = 0;
        date_moved_on = note_trading_date(record.date);
        stock->quote_date = record.date;
        stock->listed = settings_.is_listed_product(record.code.c_str());
        write_pushed_prices(stock, record, spread);
    } catch (...) {
        store->release();
        throw;
    }
    stores_.insert(record.code, store);
    return true;
}
