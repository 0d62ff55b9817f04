#pragma once

// The list pages that the bottom view shows under its tabs, as the view sees them. The pages
// themselves (holdings, pending orders, history, activity log, deliveries) are dialogs of the
// query and delivery windows; they implement these interfaces and register their makers with
// the bottom_page_factory. Every operation except create_page may be called from any thread.

#include "platform/ui/core/wnd.h"

class bottom_page {
public:
    virtual ~bottom_page() = default;
    // Creates the page's window from its own dialog resource as a hidden child of `parent`.
    // User-interface thread; false when the window could not be made.
    virtual bool create_page(ui::CWnd& parent) = 0;
    // The page's window (after create_page).
    virtual ui::CWnd& page_window() = 0;
};

// The open positions under the renminbi and the US-dollar account roots.
class hold_list_page : public bottom_page {
public:
    // Queries the holdings again unless the query still runs.
    virtual void refresh() = 0;
    // Whether a row under either account root holds the currency pair.
    virtual bool has_pair(const char* code) = 0;
    // Whether a row's profit converts to dollars at the product's price: its quotes revalue
    // that row and its account as well.
    virtual bool converts_with(const char* code) = 0;
    virtual void update_price(const char* code, double sell, double buy, int decimals) = 0;
    virtual int count_usd_rows() = 0;
    virtual int count_cny_rows() = 0;
    virtual void start_close_all_usd() = 0;
    virtual void start_close_all_cny() = 0;
};

// The pending open orders.
class order_list_page : public bottom_page {
public:
    // Loads the first page of orders unless that load still runs.
    virtual void refresh() = 0;
    virtual void update_price(const char* code, double sell, double buy, int decimals) = 0;
};

// The closed positions; the view asks nothing of it but its window.
class history_list_page : public bottom_page {};

// The activity log.
class log_list_page : public bottom_page {
public:
    // A row at the top: the time, the success (kind != 0) or failure icon and the text.
    virtual void add_entry(int kind, const char* text) = 0;
};

// The physical deliveries, in the layout of customers who may deliver.
class barter_list_page : public bottom_page {
public:
    virtual void update_price(const char* code, double sell, double buy, int decimals) = 0;
    // Recomputes the totals line of an open delivery application.
    virtual void update_apply_totals() = 0;
    // Starts a delivery application (the toolbar's button).
    virtual void OnDeliveryApply() = 0;
};
