#pragma once

// COrderListDlg: the page "开仓挂单管理" of the bottom view (template 159), the customer's pending
// orders of the three kinds (开仓挂单, 平仓挂单, 组合挂单) under the two account roots. Every load
// asks for the first 100 orders; the page offers no way to the others. A click on a rate cell
// opens the modify dialog of the order's kind, a click on 撤销 cancels the order after a
// question; header clicks sort, 导出 writes both sections to a CSV file. A cancel whose reply was
// lost (it may have been carried out) reloads the page after its message; no row click is taken
// while a cancel runs or the page loads, so one intended cancel is sent once.
//
// Threads: clicks, the modify dialogs (modal) and the starts of the export and the cancel run on
// the user-interface thread; the load and the sort run on the list page's workers, the export
// and each cancel on threads of their own. update_price comes from the quote parser's thread
// and reaches the open close-order dialog through a pointer kept under a small lock, which the
// user-interface thread clears when that dialog has ended. The destructor waits for every
// thread of the page.

#include <mutex>
#include <string>
#include <vector>

#include "qrx_client/frame/bottom_page.h"
#include "qrx_client/queries/common/kept_threads.h"
#include "qrx_client/queries/common/list_page.h"

class CCloseOrederUpdateDlg;

class COrderListDlg : public list_page, public order_list_page {
public:
    enum { IDD = 159 };
    static constexpr int IDC_EXPORT = 1025;
    static constexpr int IDC_LAST = 1029;
    static constexpr int IDC_TREE = 1138;
    static constexpr int IDC_FIRST = 1140;
    static constexpr int IDC_PREVIOUS = 1141;
    static constexpr int IDC_NEXT = 1142;
    static constexpr int IDC_REFRESH = 1198;
    static constexpr int page_size = 100;
    // Columns of the rate cells and of 撤销.
    static constexpr int open_rate_column = 6;
    static constexpr int stop_loss_column = 7;
    static constexpr int take_profit_column = 8;
    static constexpr int cancel_column = 9;

    COrderListDlg();
    ~COrderListDlg() override;

    bool create_page(ui::CWnd& parent) override;
    ui::CWnd& page_window() override { return *this; }
    void refresh() override;
    void update_price(const char* code, double sell, double buy, int decimals) override;

    // True while an export or a cancel started from the page has not returned.
    bool is_exporting() const;
    bool is_cancelling() const;

    // The row of one order as the page shows it: cells 0 to 8, "撤销" in cell 9, the rate cells
    // of its kind emptied and its button cells marked. `decimals` of the pair's prices, none
    // when the product table has no record of it (the rate cells stay empty).
    static list_row order_row(const std::string& number, const std::string& time,
                              const std::string& kind, const std::string& pair,
                              const std::string& direction, const std::string& lots,
                              const std::string& open_rate, const std::string& stop_loss,
                              const std::string& take_profit, const std::string& format);
    // The export file of `rows`: both sections, cells 0 to 8 of each row.
    static std::string export_bytes(const root_rows& rows);

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    void OnNMClickList(ui::NMHDR* pNMHDR, ui::LRESULT* pResult);
    void OnBnClickedExport();
    void OnBnClickedRefresh();
    void OnSize(ui::UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    bool query(int page, Json::Value& reply) override;
    bool make_row(const Json::Value& record, list_row& row, int& root) override;
    bool ready_to_load(std::string& refusal) override;

private:
    // The modify dialog of the row's kind for a click on rate column `column`.
    void open_modify_dialog(const std::vector<std::string>& cells, int column);
    // The close-order dialog, kept for pushed prices while it runs; how it ended.
    ui::INT_PTR run_close_order_dialog(const std::vector<std::string>& cells, int column);
    // The question, then the cancel on a thread of its own.
    void ask_cancel(const std::string& order_no);
    // The cancel worker: its receipt and the reload, or why nothing was done, or, when its
    // outcome is unknown, the transport message and the reload.
    void cancel_order(const std::string& order_no);

    std::mutex m_dialog_lock;  // guards m_close_dialog, held for a moment only
    CCloseOrederUpdateDlg* m_close_dialog = nullptr;
    kept_threads m_exports{*this};
    kept_threads m_cancels{*this};
};
