/*
 * Builds the layout for four or five tabs, makes each page through the registered makers and
 * relays calls from other threads to whichever pages exist. create fills pages_ by tab index, sets
 * the typed pointers and then sets ready_. Every relay goes through the accessors, which return
 * null until ready_ is set and again once destroy clears it. destroy frees each page only after
 * its workers stop, and keeps a page whose workers do not stop.
 */
#include "qrx_client/frame/bottom_pages.h"

#include <utility>

#include "platform/ui/core/worker_tie.h"
#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/frame/bottom_page_factory.h"

namespace {

// An empty caption that caption() can return by reference for tabs outside the layout.
const std::string no_caption;

// How long the end of a page waits for its workers, which its end has cut off this thread:
// beyond a request's own time-outs.
constexpr int page_workers_wait_ms = 120000;

}  // namespace

bottom_pages::bottom_pages(bool delivery_enabled) : tab_count_(delivery_enabled ? 5 : 4) {
    if (delivery_enabled) {
        captions_ = {BOTTOM_TAB_HOLDINGS, BOTTOM_TAB_DELIVERY, BOTTOM_TAB_PENDING_ORDERS,
                     BOTTOM_TAB_HISTORY, BOTTOM_TAB_LOG};
    } else {
        // The fifth entry only fills the array: caption and tab_of stop at tab_count_, so index 4
        // of the four-tab layout is never read.
        captions_ = {BOTTOM_TAB_HOLDINGS, BOTTOM_TAB_PENDING_ORDERS, BOTTOM_TAB_HISTORY,
                     BOTTOM_TAB_LOG, ""};
    }
}

bottom_pages::~bottom_pages() { destroy(); }

const std::string& bottom_pages::caption(int tab) const {
    return tab >= 0 && tab < tab_count_ ? captions_[tab] : no_caption;
}

int bottom_pages::tab_of(const std::string& caption) const {
    for (int tab = 0; tab < tab_count_; ++tab) {
        if (captions_[tab] == caption) {
            return tab;
        }
    }
    return -1;
}

// True for tab 0 and for the pending-order tab, which is 2 of five tabs and 1 of four.
bool bottom_pages::is_refreshable(int tab) const { return tab == 0 || tab == pending_order_tab(); }

void bottom_pages::create(ui::CWnd& parent) {
    const bottom_page_factory& factory = get_bottom_page_factory();
    auto keep = [&](int tab, auto page) {
        // The raw pointer is taken before the unique_ptr is moved into pages_; a page that fails
        // is freed when the lambda returns.
        auto* typed = page.get();
        if (page == nullptr || !page->create_page(parent)) {
            return decltype(typed){nullptr};
        }
        page->page_window().ShowWindow(ui::SW_HIDE);
        pages_[tab] = std::move(page);
        return typed;
    };
    holdings_ = keep(0, factory.make_hold_list());
    if (tab_count_ == 5) {
        deliveries_ = keep(1, factory.make_barter_list());
    }
    pending_orders_ = keep(pending_order_tab(), factory.make_order_list());
    // The history page is kept in pages_ only; no relay reaches it.
    keep(tab_count_ - 2, factory.make_history_list());
    activity_log_ = keep(tab_count_ - 1, factory.make_log_list());
    // A release store made after every pointer is written and paired with the accessors' acquire
    // loads, so a thread that sees ready_ set also sees the pointers.
    ready_.store(true, std::memory_order_release);
}

void bottom_pages::destroy() {
    // Cleared first, so relays started from here on find no page.
    ready_.store(false, std::memory_order_release);
    holdings_ = nullptr;
    pending_orders_ = nullptr;
    deliveries_ = nullptr;
    activity_log_ = nullptr;
    for (std::unique_ptr<bottom_page>& page : pages_) {
        if (page == nullptr) {
            continue;
        }
        // Taken while the window still exists, because the wait comes after DestroyWindow; the
        // wait lasts up to 120000 ms, two minutes.
        const ui::worker_tie workers = page->page_window().workers();
        // The window goes first, which cuts its workers off this thread: the wait lasts as
        // long as a request to the server still running.
        page->page_window().DestroyWindow();
        if (!workers.wait_ended(page_workers_wait_ms)) {
            // A worker still runs in the page: the page stays, never freed under it.
            vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_ERROR, __FILE__,
                               __LINE__, "a page's worker still runs at its end: the page is kept");
            static_cast<void>(page.release());
            continue;
        }
        page.reset();
    }
}

ui::CWnd* bottom_pages::window(int tab) const {
    if (!ready_.load(std::memory_order_acquire) || tab < 0 || tab >= tab_count_ ||
        pages_[tab] == nullptr) {
        return nullptr;
    }
    return &pages_[tab]->page_window();
}

hold_list_page* bottom_pages::holdings() const {
    return ready_.load(std::memory_order_acquire) ? holdings_ : nullptr;
}

order_list_page* bottom_pages::pending_orders() const {
    return ready_.load(std::memory_order_acquire) ? pending_orders_ : nullptr;
}

barter_list_page* bottom_pages::deliveries() const {
    return ready_.load(std::memory_order_acquire) ? deliveries_ : nullptr;
}

log_list_page* bottom_pages::activity_log() const {
    return ready_.load(std::memory_order_acquire) ? activity_log_ : nullptr;
}

// Tab 0 queries the holdings again and the pending-order tab reloads its page; any other tab, or a
// missing page, does nothing.
void bottom_pages::refresh(int tab) {
    if (tab == 0) {
        requery_holdings();
    } else if (tab == pending_order_tab()) {
        if (order_list_page* page = pending_orders()) {
            page->refresh();
        }
    }
}

void bottom_pages::add_log(int kind, const char* text) {
    if (log_list_page* page = activity_log()) {
        page->add_entry(kind, text);
    }
}

void bottom_pages::invalidate_visible(bool erase) {
    for (int tab = 0; tab < tab_count_; ++tab) {
        ui::CWnd* page = window(tab);
        // Only visible pages are invalidated, in tab order.
        if (page != nullptr && page->IsWindowVisible()) {
            page->Invalidate(erase);
        }
    }
}

void bottom_pages::requery_holdings() {
    if (hold_list_page* page = holdings()) {
        page->refresh();
    }
}

int bottom_pages::count_usd_positions() {
    hold_list_page* page = holdings();
    // Answering -1 tells a missing page apart from zero rows.
    return page != nullptr ? page->count_usd_rows() : -1;
}

int bottom_pages::count_rmb_positions() {
    hold_list_page* page = holdings();
    return page != nullptr ? page->count_cny_rows() : -1;
}

void bottom_pages::close_all_usd() {
    if (hold_list_page* page = holdings()) {
        page->start_close_all_usd();
    }
}

void bottom_pages::close_all_rmb() {
    if (hold_list_page* page = holdings()) {
        page->start_close_all_cny();
    }
}

void bottom_pages::apply_delivery() {
    if (barter_list_page* page = deliveries()) {
        page->OnDeliveryApply();
    }
}

void bottom_pages::update_quote(const char* code, double sell, double buy, int decimals) {
    if (hold_list_page* page = holdings();
        page != nullptr && (page->has_pair(code) || page->converts_with(code))) {
        page->update_price(code, sell, buy, decimals);
    }
    if (barter_list_page* page = deliveries()) {
        page->update_price(code, sell, buy, decimals);
    }
    if (order_list_page* page = pending_orders()) {
        page->update_price(code, sell, buy, decimals);
    }
}

void bottom_pages::account_recomputed() {
    // The four-tab layout has no delivery page, so nothing follows there.
    if (barter_list_page* page = deliveries()) {
        page->update_apply_totals();
    }
}
