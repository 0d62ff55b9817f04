#pragma once

// CHistoryListDlg: the page "平仓历史" of the bottom view (template 163), the customer's closed
// positions of the current day (当日) or of a range of past days (历史), all products or those
// of one account, 50 a page under the roots the currency choice shows. Nothing is asked until
// 查 询; the page controls then move through the result while the choices still match the
// query that made it. 导出 writes the page shown to a CSV file.
//
// Threads: the choices, the paging controls and the export's start belong to the
// user-interface thread; a page loads on the list page's worker, which hands the controls their
// figures and its end by messages. The export runs on a thread of its own and writes a copy of
// the rows taken under the lock the refill holds while it replaces them, so a refill beside an
// export never shows it half a page. The destructor waits for the page's workers and exports.

#include <ctime>
#include <string>
#include <vector>

#include "platform/gdi/gdi_objects.h"
#include "platform/ui/controls/combo_box.h"
#include "qrx_client/frame/bottom_page.h"
#include "qrx_client/queries/common/kept_threads.h"
#include "qrx_client/queries/common/list_page.h"

// The query whose result the page shows.
struct history_criteria {
    std::string currency = "ALL";  // "ALL", "USD" or "CNY"
    int mode = 0;                  // 0 当日, 1 历史
    std::string begin;             // beginDate, "%Y%m%d"
    std::string end;               // endDate
};

class CHistoryListDlg : public list_page, public history_list_page {
public:
    enum { IDD = 163 };
    static constexpr int IDC_QUERY = 1001;
    static constexpr int IDC_MODE = 1006;
    static constexpr int IDC_PAGE_BOX = 1007;
    static constexpr int IDC_EXPORT = 1025;
    static constexpr int IDC_PAGE_COUNT = 1030;
    static constexpr int IDC_PAGE_LABEL = 1032;
    static constexpr int IDC_PAGES_LABEL = 1033;
    static constexpr int IDC_BEGIN_DATE = 1049;
    static constexpr int IDC_END_DATE = 1050;
    static constexpr int IDC_FIRST = 1053;
    static constexpr int IDC_PREVIOUS = 1054;
    static constexpr int IDC_NEXT = 1055;
    static constexpr int IDC_LAST = 1056;
    static constexpr int IDC_TREE = 1139;
    static constexpr int IDC_CURRENCY = 1150;
    static constexpr int IDC_BEGIN_LABEL = 1174;
    static constexpr int IDC_END_LABEL = 1175;
    static constexpr int page_size = 50;

    CHistoryListDlg();
    ~CHistoryListDlg() override;

    bool create_page(ui::CWnd& parent) override;
    ui::CWnd& page_window() override { return *this; }

    // The default range again: yesterday and the configured number of days before it.
    void reset_dates();
    history_criteria shown_criteria() const { return m_shown; }
    // True while an export started by 导出 has not returned.
    bool is_exporting() const;

    // The export file of `rows`: a section for each root with rows, 人民币账户 first.
    static std::string export_bytes(const root_rows& rows);

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    void OnBnClickedQuery();
    void OnFirstPage();
    void OnPrevPage();
    void OnNextPage();
    void OnLastPage();
    void OnSelChangePage();
    void OnSelChangeMode();
    void OnSelChangeCurrency();
    void OnCloseUpBeginDate(ui::NMHDR* pNMHDR, ui::LRESULT* pResult);
    void OnCloseUpEndDate(ui::NMHDR* pNMHDR, ui::LRESULT* pResult);
    void OnBnClickedExport();
    void OnSize(ui::UINT nType, int cx, int cy);
    ui::CBrush* OnCtlColor(ui::CDC* pDC, ui::CWnd* pWnd, ui::UINT nCtlColor);
    ui::LRESULT OnShowPaging(ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnPageEnded(ui::WPARAM wParam, ui::LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    bool query(int page, Json::Value& reply) override;
    bool make_row(const Json::Value& record, list_row& row, int& root) override;
    present_roots arrange_rows(root_rows& rows) override;
    void show_paging(const paging_view& view) override;
    void load_ended() override;

private:
    // Starts the load of `page` unless one runs; the controls stay disabled until it ends.
    void load_page(int page);
    void enable_controls();
    // Disables the paging controls while the choices differ from the shown query.
    void check_criteria();
    // The choices' currency code and mode.
    std::string chosen_currency() const;
    int chosen_mode() const;
    // The dates' checks of 历史; false with the message shown.
    bool dates_accepted();

    std::time_t m_begin;
    std::time_t m_end;
    history_criteria m_shown;  // written by 查 询 while no load runs
    ui::CComboBox m_currencyBox;
    ui::CComboBox m_modeBox;
    ui::CComboBox m_pageBox;
    bool m_loading = false;  // user-interface thread: from load_page until the load's end
    ui::CBrush m_static_brush;
    kept_threads m_exports{*this};
};
