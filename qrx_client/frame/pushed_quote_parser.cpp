/*
 * Turns texts from the quote push channel into product price stores. enqueue, on the channel's
 * thread, appends each text to a bounded queue under mutex_ and wakes the worker that start
 * launches. run takes one text at a time and passes it to parse, which splits it into records and
 * either updates a known store or creates and inserts a new one. Each price is shifted by the
 * product's configured spread on a 1/10000 integer grid. Listeners hear of new rates, bottom
 * quotes, a moved trading date and, once per text, the codes that were updated.
 */
#include "qrx_client/frame/pushed_quote_parser.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <utility>

#include "platform/ui/ui_thread.h"
#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/util/string_util.h"

using vex::mkst::iminute_t;
using vex::mkst::istock_mgr;
using vex::mkst::istock_t;
using namespace vex::tt;

namespace {

// Prices are computed on a grid of 1/10000 in 64-bit integers, truncated toward zero.
constexpr double price_grid = 10000.0;

// Truncates toward zero: 1.23456 becomes 12345.6, then 12345; the rounded form adds 0.5 first, so
// a non-negative 1.23456 gives 12346.
int64_t on_grid(double value) { return static_cast<int64_t>(price_grid * value); }
int64_t on_grid_rounded(double value) { return static_cast<int64_t>(price_grid * value + 0.5); }
double off_grid(int64_t units) { return static_cast<double>(units) / price_grid; }

// The value is printed with exactly `decimals` places, so fixed_text(7.5, 3) gives "7.500".
std::string fixed_text(double value, int decimals) {
    return string_format("%.*f", decimals, value);
}

}  // namespace

// queue_limit caps the number of waiting texts; longest_wait is the longest the worker sleeps
// before it checks running_ and the queue again.
pushed_quote_parser::pushed_quote_parser(product_stores& stores, market_data_factory create,
                                         cfg_mgr& settings, pushed_quote_listener& listener,
                                         const std::atomic<bool>& logged_in,
                                         std::size_t queue_limit,
                                         std::chrono::milliseconds longest_wait)
    : stores_(stores),
      create_(std::move(create)),
      settings_(settings),
      listener_(listener),
      logged_in_(logged_in),
      queue_limit_(queue_limit),
      longest_wait_(longest_wait) {}

pushed_quote_parser::~pushed_quote_parser() { stop(); }

// A text that arrives while logged out is discarded. With a full queue the oldest text gives way:
// at limit 3 with three texts waiting, the front one is popped and the size stays 3. The worker is
// notified after the lock is released, and the warning is written outside the lock.
void pushed_quote_parser::enqueue(std::string text) {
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

// running_ is set under the lock before the thread exists, so run's first check already sees it; a
// second start while a worker exists does nothing.
void pushed_quote_parser::start() {
    std::lock_guard lock(mutex_);
    if (running_ || worker_.joinable())
        return;
    running_ = true;
    worker_ = std::thread([this] { run(); });
}

// Clearing the queue discards every text not yet parsed; the worker is woken after the lock is
// released so it can see running_ false and return.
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

// wait_for also returns on timeout, which leaves an empty queue and simply loops. running_ is
// checked first, so a stop ends the loop even with texts still waiting. parse runs outside the
// lock, so enqueue is never held up by parsing, and an exception costs only the one text.
void pushed_quote_parser::run() {
    for (;;) {
        std::string text;
        {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, longest_wait_, [this] { return !running_ || !queue_.empty(); });
            if (!running_)
                return;
            if (queue_.empty())
                continue;
            text = std::move(queue_.front());
            queue_.pop_front();
        }
        try {
            parse(text);
        } catch (const std::exception& e) {
            log_write(get_logger(), LOG_LEVEL_ERROR, __FILE__, __LINE__,
                      "pushed quote text dropped: %s", e.what());
        } catch (...) {
            log_write(get_logger(), LOG_LEVEL_ERROR, __FILE__, __LINE__,
                      "pushed quote text dropped");
        }
    }
}

// Returns false when logged out, when the text holds no record, or when a market-data module gives
// no object. That last case stops at that record, so later records are skipped and the earlier
// updates are not announced. A record that throws is only logged, because module_ok is still true.
// A moved date is announced even if the record threw after noting it. Codes added by add_new never
// enter `updated`.
bool pushed_quote_parser::parse(const std::string& text) {
    if (!logged_in_)
        return false;
    const std::vector<pushed_record> records = split_pushed_text(text);
    if (records.empty())
        return false;

    std::vector<std::string> updated;
    for (const pushed_record& record : records) {
        const double spread = settings_.get_product_spread(record.code.c_str());
        bool date_moved_on = false;
        bool module_ok = true;
        try {
            istock_mgr* store = stores_.find(record.code.c_str());
            if (store != nullptr) {
                module_ok = update_known(store, record, spread, date_moved_on);
                if (module_ok)
                    updated.push_back(record.code);
            } else {
                module_ok = add_new(record, spread, date_moved_on);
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

// With stored 0 (no date yet) the date D is stored and false returned, so the first date is not a
// move. Stored S below D stores D and returns true. When S is D or later nothing is written.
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

// store_lock lives to the end, so the listeners and the minute append run under it. Example: buy
// "1.5", sell "1.3", spread 0.25 give 15000 + 2500 and 13000 - 2500 on the grid, so buy 1.75 and
// sell 1.05. Decimals come from the sell text.
bool pushed_quote_parser::update_known(istock_mgr* store, const pushed_record& record,
                                       double spread, bool& date_moved_on) {
    store_lock locked(store);
    date_moved_on = note_trading_date(record.date);

    istock_t* stock = store->get_stock();
    stock->priceDecimal = price_text_decimals(record.sell);
    stock->buy_price[0] =
        off_grid(on_grid_rounded(std::atof(record.buy.c_str())) + on_grid(spread));
    stock->sell_price[0] =
        off_grid(on_grid_rounded(std::atof(record.sell.c_str())) - on_grid(spread));
    stock->hasprice = 1;
    stock->new_price = static_cast<float>(stock->sell_price[0]);
    stock->high = std::atof(record.high.c_str());
    stock->low = std::atof(record.low.c_str());
    stock->quote_date = record.date;
    stock->trend = std::atoi(record.trend.c_str());

    const int decimals = stock->priceDecimal;
    listener_.on_instant_rates(record.code, fixed_text(stock->sell_price[0], decimals),
                               fixed_text(stock->buy_price[0], decimals));
    listener_.on_bottom_quote(record.code, stock->sell_price[0], stock->buy_price[0], decimals);

    // When create_ gives null, the prices above are already written but no minute point is added.
    auto* point = static_cast<iminute_t*>(create_(vex::mkst::MKST_TYPE_MINUTE));
    if (point == nullptr)
        return false;
    point->code->assign(record.code.c_str());
    point->price = stock->new_price;
    // At minute_cap the list is cleared before the append, so it grows to the cap and then
    // restarts from one point.
    if (store->get_minute_list()->size() == minute_cap)
        store->clear_minutes(false);
    store->get_minute_list()->push_back(point);
    return true;
}

// The new store's first set_code argument is the current store count. Its prices use plain
// truncation on both sides. It is inserted only after its lock is released, and it is not reported
// to on_quotes_updated.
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
        stock->priceDecimal = price_text_decimals(record.sell);
        stock->buy_price[0] = off_grid(on_grid(spread) + on_grid(std::atof(record.buy.c_str())));
        stock->sell_price[0] = off_grid(on_grid(std::atof(record.sell.c_str())) - on_grid(spread));
        stock->hasprice = 1;
        stock->new_price = static_cast<float>(stock->sell_price[0]);
        stock->high = std::atof(record.high.c_str());
        stock->low = std::atof(record.low.c_str());
    } catch (...) {
        // Any failure while filling the store releases it and rethrows, so a half-filled store is
        // never inserted; parse logs the error.
        store->release();
        throw;
    }
    stores_.insert(record.code, store);
    return true;
}
