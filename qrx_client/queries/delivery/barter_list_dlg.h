#pragma once

// CBarterListDlg: "实物交割查询" (dialog 180), the bottom view's page of the customer's
// physical deliveries of gold in a date range, 20 a page, in the layout of customers who may
// deliver. Nothing is asked until 查询, which takes the two pickers' dates (today at first);
// the paging controls then page through that result only while the pickers show its dates.
// Each row's "查看明细" fetches the delivery's contracts, products and pick-up data in turn on
// a worker of its own and shows them in the detail dialog, which that worker runs. 导出 writes
// the rows as they stand to a CSV file. The toolbar's delivery button (command 1008) fetches
// the deliverable contracts, the pick-up person's data and the outlets on a worker of its own
// and runs the application dialog there; while that dialog runs, pushed prices and the
// account panels' recomputations are forwarded to it.
//
// Threads: the page worker, the detail worker, the apply worker and export threads may run at
// once; a second page request, detail click or application while its worker runs is dropped.
// The open application dialog is reached only under a small lock, which its worker takes to
// set and clear it. The destructor ends the page's load and window first, then an open
// detail or application dialog, and waits for them all.

#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/thread.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/ui/controls/combo_box.h"
#include "qrx_client/frame/bottom_page.h"
#include "qrx_client/queries/common/kept_threads.h"
#include "qrx_client/queries/common/list_page.h"

class CBarterApplyDlg;
class CBarterDetailDlg;

class CBarterListDlg : public list_page, public barter_list_page {
public:
    enum { IDD = 180 };
    static constexpr int IDC_QUERY = 1009;
    static constexpr int IDC_TREE = 1139;
    static constexpr int IDC_BEGIN_DATE = 1049;
    static constexpr int IDC_END_DATE = 1050;
    static constexpr int IDC_FIRST = 1053;
    static constexpr int IDC_PREVIOUS = 1054;
    static constexpr int IDC_NEXT = 1055;
    static constexpr int IDC_LAST = 1056;
    static constexpr int IDC_EXPORT = 1025;
    static constexpr int IDC_PAGE_BOX = 1006;
    static constexpr int IDC_PAGE_COUNT = 1030;
    static constexpr int IDC_PAGE_BEFORE = 1032;
    static constexpr int IDC_PAGE_AFTER = 1033;
    static constexpr int IDC_BEGIN_LABEL = 1174;
    static constexpr int IDC_END_LABEL = 1175;
    static constexpr int page_size = 20;
    static constexpr int detail_column = 11;
    static constexpr int ID_DELIVERY_APPLY = 1008;

    CBarterListDlg();
    ~CBarterListDlg() override;

    // barter_list_page.
    bool create_page(ui::CWnd& parent) override;
    ui::CWnd& page_window() override { return *this; }
    // Forwarded to the application dialog while it runs; otherwise nothing happens.
    void update_price(const char* code, double sell, double buy, int decimals) override;
    void update_apply_totals() override;
    void OnDeliveryApply() override;

    // Starts the load of `page` of the shown dates unless a load runs.
    void load_page(int page) { start_load(page); }
    // Enables the paging controls by the paging state while the pickers show the shown dates.
    void update_paging();
    // True while the detail worker has not returned.
    bool is_showing_detail() const;
    // True while an export thread has not returned.
    bool is_exporting() const;
    // True while the apply worker has not returned.
    bool is_applying() const;
    // True while the application dialog runs.
    bool has_open_application() const;

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    bool query(int page, Json::Value& reply) override;
    bool make_row(const Json::Value& record, list_row& row, int& root) override;
    bool ready_to_load(std::string& refusal) override;
    void show_paging(const paging_view& view) override;

    void OnBnClickedQuery();
    void OnFirstPage();
    void OnPrevPage();
    void OnNextPage();
    void OnLastPage();
    void OnSelChangePage();
    void OnCloseUpBeginDate(ui::NMHDR* pNMHDR, ui::LRESULT* pResult);
    void OnCloseUpEndDate(ui::NMHDR* pNMHDR, ui::LRESULT* pResult);
    void OnClickList(ui::NMHDR* pNMHDR, ui::LRESULT* pResult);
    void OnBnClickedExport();
    void OnSize(ui::UINT nType, int cx, int cy);
    ui::CBrush* OnCtlColor(ui::CDC* pDC, ui::CWnd* pWnd, ui::UINT nCtlColor);
    DECLARE_MESSAGE_MAP()

private:
    // Detail worker: the three requests in turn, then the detail dialog.
    void show_detail(const std::string& number, const std::string& time);
    // Apply worker: the three requests in turn, then the application dialog.
    void run_apply();
    // Export thread.
    void export_csv();
    // The query gate; false, with its text shown, while the trade connection is down.
    bool gate_or_tell();
    // The pickers' dates as "%Y%m%d".
    std::pair<std::string, std::string> picker_texts();

    std::time_t m_begin;
    std::time_t m_end;
    mutable std::mutex m_shown_lock;  // guards the shown texts
    std::string m_shownBegin;
    std::string m_shownEnd;
    ui::CComboBox m_pageBox;
    mutable std::mutex m_thread_lock;  // guards the two workers, m_openDetail and m_closing
    platform::thread_handle m_detail_worker;
    CBarterDetailDlg* m_openDetail = nullptr;  // while the detail worker runs it
    bool m_closing = false;                    // the page is going: no dialog opens
    platform::thread_handle m_apply_worker;
    mutable std::mutex m_apply_lock;          // guards m_openApply
    CBarterApplyDlg* m_openApply = nullptr;  // while the apply worker runs it
    kept_threads m_exports{*this};
    ui::CBrush m_background;
};
