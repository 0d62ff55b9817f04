#pragma once

// CHoldListDlg: the first page of the bottom view, "持仓管理" (template 151): the customer's
// open positions, one row per contract under 人民币账户 and 美元账户, with each row's close
// rate and floating profit or loss kept live while quotes arrive. A click on a row's close
// rate opens the instant close of that position, its stop-loss or take-profit rate the
// take-profit / stop-loss order of it; 导出 writes the rows to a CSV file; 刷新 asks the server
// again. Every refill hands each position's figures to the account panels, and the
// page runs the close-all of one account's positions. When a contract's close reply was lost
// (it may be closed already), the page reloads as soon as the run has sent its last request,
// so its row is not left to be closed again while the result list shows.
//
// Threads: the refill runs on the list page's load worker, the quotes on one price worker of
// the page (price_tick_worker), the close-all and each export on threads of their own. The
// rows' model lives under the list page's row lock; the pairs and the root counts the quote
// parser and the toolbar ask about come from a copy each refill publishes, so those questions
// never wait for a refill. The trade dialog opened from a row is reached by the price worker
// under a small lock the row click holds while it sets or clears the dialog. The
// destructor stops the workers, closing a close-all result list still open, before the
// members go.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/thread.h"
#include "qrx_client/frame/bottom_page.h"
#include "qrx_client/queries/common/kept_threads.h"
#include "qrx_client/queries/common/list_page.h"
#include "qrx_client/queries/common/price_ticks.h"

class CInstantCloseDlg;
class CCloseAllDlg;
class CCloseOrderDlg;

// One contract of a close-all: what its request and its log line need.
struct close_all_item {
    std::string contract;
    std::string direct;  // "B" closes a bought position by selling, "O" a sold one by buying
    double profit = 0;   // the shown floating profit or loss
    std::string pair;
};

// True when a's profit or loss is greater than b's: the close-all sends the best first.
bool close_all_item_greater(const close_all_item& a, const close_all_item& b);

class CHoldListDlg : public list_page, public hold_list_page {
    DECLARE_DYNAMIC(CHoldListDlg)

public:
    enum { IDD = 151 };
    static constexpr int IDC_EXPORT = 1025;
    static constexpr int IDC_TREE = 1138;
    static constexpr int IDC_REFRESH = 1198;
    static constexpr int column_count = 13;
    static constexpr int rate_column = 5;
    static constexpr int stop_loss_column = 6;
    static constexpr int take_profit_column = 7;
    static constexpr int profit_column = 8;

    CHoldListDlg();
    ~CHoldListDlg() override;

    bool create_page(ui::CWnd& parent) override;
    ui::CWnd& page_window() override { return *this; }

    // Queries the positions again unless that query still runs.
    void refresh() override;
    // Whether a row holds the pair (trimmed, in upper case), by the last refill's rows.
    bool has_pair(const char* code) override;
    // Whether a row's profit converts at the product's price, by the last refill's rows.
    bool converts_with(const char* code) override;
    // Hands a quote to the page's price worker and returns at once.
    void update_price(const char* code, double sell, double buy, int decimals) override;
    int count_usd_rows() override;
    int count_cny_rows() override;
    // Start the close-all of the account's rows unless a close-all of either account runs.
    void start_close_all_usd() override;
    void start_close_all_cny() override;

    // The floating profit or loss of a position at the client's live prices; not a number
    // while a price it needs has not arrived.
    static double calc_floating_pl(const std::string& code, double open_rate, int lots,
                                   const std::string& side);

    bool is_closing_all() const;
    bool is_exporting() const;
    // The kernel's id of the price worker; 0 before the first quote.
    pid_t price_thread_id() const { return m_prices.thread_id(); }
    // The export file of `rows`: both sections always, 人民币账户 first.
    static std::string export_bytes(const root_rows& rows);

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    void OnSize(ui::UINT nType, int cx, int cy);
    void OnNMClickList(ui::NMHDR* pNMHDR, ui::LRESULT* pResult);
    void OnExport();
    void OnRefresh();
    DECLARE_MESSAGE_MAP()

    bool query(int page, Json::Value& reply) override;
    bool make_row(const Json::Value& record, list_row& row, int& root) override;
    bool rows_readable(const root_rows& rows) override;
    bool ready_to_load(std::string& refusal) override;
    void load_ended() override;
    void rows_replaced(const root_rows& rows) override;
    std::string refused_text(const Json::Value& reply, const std::string& info) override;
    void reply_unreadable() override;
    void show_failure(const std::string& text) override;

private:
    // What the quote parser and the toolbar ask about, as the last refill left the rows.
    struct row_summary {
        std::set<std::string> pairs;        // trimmed, in upper case
        std::set<std::string> conversions;  // what the rows' profits convert at, alike
        int usd_rows = 0;
        int cny_rows = 0;
    };

    // Whether the last refill's `codes` name the product (trimmed, in upper case).
    bool summary_names(std::set<std::string> row_summary::*codes, const char* code) const;
    // The price worker's round: the quotes to an open dialog, then the rows and the panels.
    void apply_prices(const std::vector<price_tick>& ticks);
    // Opens the instant close of the row (user-interface thread).
    void open_instant_close(ui::HTREEITEM item);
    // Opens the take-profit / stop-loss order of the row from the clicked rate's column and
    // refreshes after it ended with OK (user-interface thread).
    void open_close_order(ui::HTREEITEM item, int column);
    void start_close_all(int root);
    void close_all_run(int root, ui::CWnd* owner);

    std::atomic<bool> m_refreshing{false};
    std::atomic<bool> m_closing{false};
    mutable std::mutex m_summary_lock;  // guards m_summary
    row_summary m_summary;
    // Guards the dialog pointers (and the close-all result list) that workers reach.
    std::mutex m_dialog_lock;
    CInstantCloseDlg* m_openInstantClose = nullptr;
    CCloseOrderDlg* m_openCloseOrder = nullptr;
    CCloseAllDlg* m_openCloseAll = nullptr;
    mutable std::mutex m_thread_lock;  // guards m_closeAllWorker
    platform::thread_handle m_closeAllWorker;
    kept_threads m_exports{*this};
    // Under the list page's row lock (edit_rows), for one generation of the rows: the profit
    // or loss each row's cell was last written with (none before a round has valued it).
    std::uint64_t m_profits_generation = 0;
    std::array<std::vector<std::optional<double>>, 2> m_profits;
    price_tick_worker m_prices;
};
