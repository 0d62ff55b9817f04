#pragma once

// Where the bottom view gets its list pages: each kind of page registers a maker once, before
// the view is built; a kind without a maker leaves its tab without a page, and the view's
// relays then do what they do for a missing page. Any thread.

#include <functional>
#include <memory>
#include <mutex>

#include "qrx_client/frame/bottom_page.h"

class bottom_page_factory {
public:
    template <class Page>
    using maker = std::function<std::unique_ptr<Page>()>;

    // A null maker removes the kind's registration.
    void register_hold_list(maker<hold_list_page> make);
    void register_order_list(maker<order_list_page> make);
    void register_history_list(maker<history_list_page> make);
    void register_log_list(maker<log_list_page> make);
    void register_barter_list(maker<barter_list_page> make);

    // A new page of the kind; null without a maker or when the maker made none.
    std::unique_ptr<hold_list_page> make_hold_list() const;
    std::unique_ptr<order_list_page> make_order_list() const;
    std::unique_ptr<history_list_page> make_history_list() const;
    std::unique_ptr<log_list_page> make_log_list() const;
    std::unique_ptr<barter_list_page> make_barter_list() const;

private:
    template <class Page>
    void replace(maker<Page>& slot, maker<Page> make);
    template <class Page>
    std::unique_ptr<Page> make(const maker<Page>& make) const;

    mutable std::mutex mutex_;
    maker<hold_list_page> hold_list_;
    maker<order_list_page> order_list_;
    maker<history_list_page> history_list_;
    maker<log_list_page> log_list_;
    maker<barter_list_page> barter_list_;
};

// The process-wide factory, built empty on first use.
bottom_page_factory& get_bottom_page_factory();
