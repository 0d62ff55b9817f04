#pragma once

// The tab layout of the bottom view and its pages, and the relays through which the rest of
// the client reaches the pages. Customers who may deliver get five tabs, the others four:
//
//   index  five tabs        four tabs
//   0      "持仓管理"       "持仓管理"
//   1      "实物交割查询"   "开仓挂单管理"
//   2      "开仓挂单管理"   "平仓历史"
//   3      "平仓历史"       "活动日志"
//   4      "活动日志"       (none)
//
// The pages are made once by the registered makers (bottom_page_factory) on the
// user-interface thread and live until destroy(). The relays may be called from any thread;
// they add no lock of their own (the pages guard themselves) and do nothing, or answer -1,
// for a page that does not exist.

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "qrx_client/frame/bottom_page.h"

// The tab captions, which workers also post to ask for a tab (WM_SELECT_BOTTOM_TAB).
inline constexpr const char* BOTTOM_TAB_HOLDINGS = "持仓管理";
inline constexpr const char* BOTTOM_TAB_DELIVERY = "实物交割查询";
inline constexpr const char* BOTTOM_TAB_PENDING_ORDERS = "开仓挂单管理";
inline constexpr const char* BOTTOM_TAB_HISTORY = "平仓历史";
inline constexpr const char* BOTTOM_TAB_LOG = "活动日志";

class bottom_pages {
public:
    static constexpr int max_tabs = 5;

    explicit bottom_pages(bool delivery_enabled);
    bottom_pages(const bottom_pages&) = delete;
    bottom_pages& operator=(const bottom_pages&) = delete;
    ~bottom_pages();

    int tab_count() const { return tab_count_; }
    // The tab's caption; empty beyond the layout.
    const std::string& caption(int tab) const;
    // The first tab with this caption; -1 when none carries it.
    int tab_of(const std::string& caption) const;
    // The tab of the pending orders: the third from the end.
    int pending_order_tab() const { return tab_count_ - 3; }
    // The holdings and the pending-order tab, which selecting queries again.
    bool is_refreshable(int tab) const;

    // Makes and creates the layout's pages as hidden children of `parent`; a page whose maker
    // is missing, or whose window cannot be made, is left out. User-interface thread, once.
    void create(ui::CWnd& parent);
    // Destroys every page's window and deletes the pages. User-interface thread.
    void destroy();
    // The tab's page window; null without a page.
    ui::CWnd* window(int tab) const;

    // What selecting a tab queries: the holdings on tab 0, the pending orders on their tab.
    void refresh(int tab);

    void add_log(int kind, const char* text);
    // Invalidates each page that is visible.
    void invalidate_visible(bool erase);
    void requery_holdings();
    int count_usd_positions();
    int count_rmb_positions();
    void close_all_usd();
    void close_all_rmb();
    void apply_delivery();
    void update_quote(const char* code, double sell, double buy, int decimals);
    // The renminbi account was recomputed: the delivery application's totals follow.
    void account_recomputed();

private:
    hold_list_page* holdings() const;
    order_list_page* pending_orders() const;
    barter_list_page* deliveries() const;
    log_list_page* activity_log() const;

    const int tab_count_;
    std::array<std::string, max_tabs> captions_;
    std::array<std::unique_ptr<bottom_page>, max_tabs> pages_;
    // The typed pages, published once they are all created.
    hold_list_page* holdings_ = nullptr;
    order_list_page* pending_orders_ = nullptr;
    barter_list_page* deliveries_ = nullptr;
    log_list_page* activity_log_ = nullptr;
    std::atomic<bool> ready_{false};
};
