#pragma once

// The quote parser: the queue of texts that the push channel hands over, and the thread that
// takes them one by one, splits them into records and writes each product's prices into its
// market-data store, moving them by the product's spread. Updated prices go on to the
// windows through a listener.
//
// The road of a quote: the push channel hands each text to CMainFrame::enqueue_pushed_message,
// which queues it here (enqueue_pushed_message); the parser thread (run_message_parser) takes
// the texts one by one and parse_pushed_message applies each.
//
// Threads: enqueue_pushed_message is called on the push channel's thread; the parser thread
// is the only writer of prices, each record written whole under its store's lock; start, stop
// and the destructor belong to the owner's thread. Lock order: a store's lock, then the
// settings' and the map's; the parser holds no store's lock while it calls anything that may
// wait. The queue may fill before start: the owner starts the parser once the product table
// stands, so no early quote is lost.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "qrx_client/prices/pushed_text_frames.h"
#include "qrx_client/session/product_stores.h"

class cfg_mgr;

// Where the parser sends what it changed; called on the parser thread with no store locked
// (they may wait for the user-interface thread, which copies records under their stores'
// locks).
class pushed_quote_listener {
public:
    // The open instant-open dialog's rates, when its product is `code`: the customer's sell
    // and buy prices as texts with the product's decimals. Here and in on_bottom_quote both
    // prices are 0 when the bank pushed no price (its bid or its ask not above 0, empty, or its
    // bid above its ask): no price to deal at.
    virtual void on_instant_rates(const std::string& code, const std::string& sell,
                                  const std::string& buy) = 0;
    // The bottom view's lists.
    virtual void on_bottom_quote(const std::string& code, double sell, double buy,
                                 int decimals) = 0;
    // The codes of the known products that one text updated, in order.
    virtual void on_quotes_updated(const std::vector<std::string>& codes) = 0;
    // A quote carried a trading date newer than the stored one, which now holds it.
    virtual void on_trading_date_moved_on(int date) = 0;

protected:
    ~pushed_quote_listener() = default;
};

class pushed_quote_parser {
public:
    // The default number of texts the queue keeps before it drops the oldest.
    static constexpr std::size_t default_queue_limit = 10000;
    // The points a product's minute series holds before it starts again.
    static constexpr unsigned minute_cap = 1000;

    // Texts are queued and parsed only while `logged_in` holds. Every reference must outlive
    // this object.
    pushed_quote_parser(product_stores& stores, market_data_factory create, cfg_mgr& settings,
                        pushed_quote_listener& listener, const std::atomic<bool>& logged_in,
                        std::size_t queue_limit = default_queue_limit);
    pushed_quote_parser(const pushed_quote_parser&) = delete;
    pushed_quote_parser& operator=(const pushed_quote_parser&) = delete;
    // Stops the parser thread and waits for it.
    ~pushed_quote_parser();

    // Queues one received text; when the queue is full the oldest text is dropped and logged.
    void enqueue_pushed_message(std::string text);
    // Starts the parser thread (once; a second call does nothing).
    void start();
    // Asks the parser thread to end and waits for it, serving the user-interface thread's
    // queued calls meanwhile when called there. Texts still queued are dropped.
    void stop();

    // Parses one text and applies its records; false when it was dropped (no frame, not
    // logged in, or the market-data module failed). Called by the parser thread; public for
    // the owner's tests.
    bool parse_pushed_message(const std::string& text);

    std::size_t queued() const;

private:
    void run_message_parser();
    // Applies one record of a known product; false when the market-data module failed.
    bool update_known(vex::mkst::istock_mgr* store, const pushed_record& record, double spread,
                      bool& date_moved_on);
    // Applies a record of a known product whose bid or ask was pushed empty or negative: the
    // bank has no price for it. The record keeps what it holds and is marked no price until a
    // push with both prices; the windows are handed no prices.
    void mark_unpriced(vex::mkst::istock_mgr* store, const pushed_record& record,
                       bool& date_moved_on);
    // Hands the windows a product's customer prices (0 and 0 for no price), the store free.
    void hand_on(const std::string& code, double sell, double buy, int decimals);
    // Creates the store of a product first seen in a push; false when it could not.
    bool add_new(const pushed_record& record, double spread, bool& date_moved_on);
    // Logs the first dropped record of each kind of fault.
    void note_dropped(pushed_record_fault fault);
    // Applies the trading-date rule; true when the date moved on.
    bool note_trading_date(int date);

    product_stores& stores_;
    const market_data_factory create_;
    cfg_mgr& settings_;
    pushed_quote_listener& listener_;
    const std::atomic<bool>& logged_in_;
    const std::size_t queue_limit_;

    mutable std::mutex mutex_;  // guards the queue and running_'s changes
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    bool running_ = false;
    std::thread worker_;
    // The parser thread's own: which kinds of spoiled records were logged.
    std::array<bool, 4> dropped_logged_{};
};
