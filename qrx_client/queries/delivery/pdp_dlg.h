#pragma once

// CPdpDlg: "实物金产品列表" (dialog 184), where a customer applying for delivery picks the
// products of gold to receive. It pages through the server's catalogue, 20 products a page;
// the customer ticks products and types a quantity for each, sees their costs and a running
// total of the whole application, and hands the ticked products to the application with 增加,
// which merges them into its product grid while the picker stays open.
//
// The application dialog runs it modally from its 增加 button. A page loads on a worker of the
// picker's (one at a time; a request while it runs is dropped), which fills the list and the
// paging controls through the window layer and writes the page's base price into the
// application. The destructor waits for that worker.

#include <atomic>
#include <string>

#include <json/value.h>

#include "platform/base/thread.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/dialogs/dialog.h"
#include "qrx_client/controls/inputs/num_edit.h"
#include "qrx_client/controls/lists/sort_list_ctrl.h"

class CBarterApplyDlg;

class CPdpDlg : public ui::CDialog {
public:
    enum { IDD = 184 };
    static constexpr int IDC_EDITOR = 1004;
    static constexpr int IDC_PAGE_BOX = 1006;
    static constexpr int IDC_LIST = 1011;
    static constexpr int IDC_TOTALS = 1012;
    static constexpr int IDC_ADD = 1028;
    static constexpr int IDC_BACK = 1029;
    static constexpr int IDC_PAGE_COUNT = 1030;
    static constexpr int IDC_FIRST = 1053;
    static constexpr int IDC_PREVIOUS = 1054;
    static constexpr int IDC_NEXT = 1055;
    static constexpr int IDC_LAST = 1056;
    static constexpr int page_size = 20;
    static constexpr int QUANTITY_COLUMN = 5;
    // Products one application may hold.
    static constexpr int most_products = 50;

    explicit CPdpDlg(CBarterApplyDlg* parent);
    ~CPdpDlg() override;

    // Asks for page `page` (user-interface thread): "2618" first while rows are ticked; a
    // request while a page loads is dropped.
    void load_page(int page);
    // Rebuilds the totals line from the application's totals, with the ticked rows' when
    // `include_ticked`. Any thread.
    void update_totals(bool include_ticked);

    // True while the page worker last started has not returned. Any thread.
    bool is_loading() const;
    int current_page() const { return m_currentPage; }
    int last_page() const { return m_lastPage; }
    CSortListCtrl& product_list() { return m_productList; }
    CNumEdit& quantity_edit() { return m_quantityEdit; }

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    void OnBnClickedAdd();
    void OnFirstPage();
    void OnPrevPage();
    void OnNextPage();
    void OnLastPage();
    void OnSelChangePage();
    void OnItemChangedList(ui::NMHDR* pNMHDR, ui::LRESULT* pResult);
    void OnClickList(ui::NMHDR* pNMHDR, ui::LRESULT* pResult);
    void OnChangeQuantity();
    void OnKillFocusQuantity();
    void OnLButtonDown(ui::UINT nFlags, ui::CPoint point);
    void OnBnClickedBack();
    void OnClose();
    DECLARE_MESSAGE_MAP()

private:
    // The page worker's body, the request and the fill.
    void query_page(int page);
    bool fetch_products(std::string& text);
    void fill_products(const Json::Value& reply, int total);
    // True when a row of the list is ticked.
    bool any_ticked();
    // Opens the quantity editor on `row`.
    void open_editor(int row);
    // The warning or hint balloon at the quantity cell of `row`.
    void show_balloon(int row, const char* title, ui::UINT icon);

    platform::thread_handle m_worker;
    std::atomic<int> m_currentPage{0};
    std::atomic<int> m_lastPage{0};
    int m_editableColumn = -1;
    int m_editRow = -1;
    int m_editColumn = -1;
    CBarterApplyDlg* m_parent;
    CSortListCtrl m_productList;
    CNumEdit m_quantityEdit;
    ui::CComboBox m_pageBox;
};
