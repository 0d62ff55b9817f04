#pragma once

// CBarterApplyDlg: "黄金实物交割申请" (dialog 181), the customer's application for the
// physical delivery of gold. The customer ticks the deliverable gold contracts to hand in,
// gathers the products to receive in the product grid (through the picker CPdpDlg), checks the
// pick-up data, picks the outlet and submits. 提交 sends "/phyDev.do" on a worker of the
// dialog's; an accepted application is logged, the dialog hides, the receipt shows, and then
// the dialog ends with OK and the holdings are queried again. A submission whose reply was lost
// after it began to travel may have been accepted: after its message the dialog ends cancelled
// and the holdings are queried again, so it is never sent a second time from this dialog.
//
// The delivery list page makes the dialog on its apply worker with the three replies it
// fetched and runs it there; while it runs, the page forwards pushed prices (update_price)
// and the account panels' recomputations (update_contract_totals).
//
// Threads: the dialog's handlers run on the user-interface thread. Pushed prices join one
// coalescing tick worker (the newest price of each pair waits for it), which revalues the
// contract rows of that pair; it stops when the dialog's window goes. The submit worker reads
// the controls through the window layer. The base price (written by the picker's worker) and
// the totals (read by the picker's and the submit worker) are kept under a small lock. The
// object is destroyed only after its submit worker has returned.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <json/value.h>

#include "platform/base/thread.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/dialogs/dialog.h"
#include "qrx_client/controls/inputs/num_edit.h"
#include "qrx_client/controls/lists/link_list_ctrl.h"
#include "qrx_client/controls/lists/sort_list_ctrl.h"
#include "qrx_client/queries/common/price_ticks.h"

class pl_price_source;

// A deliverable contract of a "/ctrQuery.do" reply as the application lists and computes with
// it, read as the list pages read their records: the texts as their cells show them.
struct deliverable_contract {
    std::string time;       // "CJSJ", only shown
    std::string number;     // "HYH", the key the application sends back in "conList"
    std::string weight;     // "HYZL", grams as a whole number; "0" when left blank
    std::string lots;       // "JYSL"
    std::string open_rate;  // "HYJG", above 0: the floating profit is computed from it
    std::string margin;     // "ZYBZJ", added to the expected funds; "0" when left blank
    std::string interest;   // "GYLX", only shown
    std::string pair;       // "DYHB" + "DEHB"
    std::string side;       // "MMFX": 买 or 卖
};

// The contracts of the reply's "array", none without one. A weight or a margin left blank or
// out reads 0. A contract whose number could not travel back in the application's "conList"
// (a control byte, a text that is not GBK, or the "#" that list joins its numbers with) is left
// out of the offer; the others are offered. False, with `out` emptied, when a record cannot be
// read (its number missing or blank, or a figure the dialog computes with missing or
// malformed, list_page.h), or when the weights of the offered contracts together leave the int
// the totals line adds them up in: the reply is then refused whole, as a list page refuses one.
bool read_deliverable_contracts(const Json::Value& reply, std::vector<deliverable_contract>& out);

// A product as the picker hands it over: "CPBH", "CPMC", "CPGG", "JCJJ", "JGF", "SHUL",
// "SWJFY", "ZJGF", "ZJE" and "JJZL" to their cell texts.
using product_map = std::map<std::string, std::string>;

class CBarterApplyDlg : public ui::CDialog {
    DECLARE_DYNAMIC(CBarterApplyDlg)

public:
    enum { IDD = 181 };
    static constexpr int IDC_EDITOR = 1004;
    static constexpr int IDC_CONTRACT_TOTALS = 1010;
    static constexpr int IDC_PRODUCT_GRID = 1011;
    static constexpr int IDC_PRODUCT_TOTALS = 1012;
    static constexpr int IDC_PICKER_NAME = 1013;
    static constexpr int IDC_ID_TYPE = 1014;
    static constexpr int IDC_ID_NUMBER = 1015;
    static constexpr int IDC_ADDRESS = 1017;
    static constexpr int IDC_OUTLET_PHONE = 1018;
    static constexpr int IDC_CONTACT = 1026;
    static constexpr int IDC_OUTLET = 1027;
    static constexpr int IDC_ADD = 1028;
    static constexpr int IDC_CONTRACT_LIST = 1117;
    // Product grid columns.
    static constexpr int QUANTITY_COLUMN = 4;
    static constexpr int WEIGHT_COLUMN = 8;
    static constexpr int LINK_COLUMN = 9;
    static constexpr int CODE_COLUMN = 10;
    // Contract list columns.
    static constexpr int PL_COLUMN = 8;
    // More products than this many rows need room for the scroll bar.
    static constexpr int rows_without_scroll_bar = 7;
    static constexpr int scroll_bar_room = 18;

    explicit CBarterApplyDlg(ui::CWnd* pParent = nullptr);
    ~CBarterApplyDlg() override;

    // Set by the creator before DoModal.
    Json::Value contracts_reply;
    Json::Value base_info_reply;
    Json::Value outlets_reply;
    // Where the contracts are valued; the client's product records unless a test sets another.
    const pl_price_source* prices;

    // A pushed price of `code`: the rows of that pair are revalued by the tick worker. Any
    // thread; returns at once.
    void update_price(const char* code, double sell, double buy, int decimals);
    // Recomputes the contract totals line. User-interface thread.
    void update_contract_totals();
    // The floating profit or loss of a contract of the list, at the live prices; not a number,
    // shown as "--", while a price it needs has not arrived.
    double calc_floating_pl(const std::string& code, double open_rate, int lots,
                            const std::string& side) const;

    // The product grid (user-interface thread): merges products in, their codes in row order,
    // a row's quantity with its weight and amounts, and the product totals line.
    void add_products(std::vector<product_map> products);
    std::vector<std::string> get_product_codes();
    void set_product_quantity(int quantity, int row);
    void update_product_totals();

    // What the picker reads and writes. Any thread.
    std::string base_price() const;
    void set_base_price(const std::string& price);
    double product_amount() const;
    int product_weight() const;
    // The contract line's figures. Any thread.
    double expected_funds() const;
    int contract_weight() const;

    // True while the submit worker last started has not returned. Any thread.
    bool is_submitting() const;

    CSortListCtrl& contract_list() { return m_contractList; }
    CLinkListCtrl& product_grid() { return m_productGrid; }
    CNumEdit& quantity_edit() { return m_quantityEdit; }
    int edit_row() const { return m_editRow; }
    int edit_column() const { return m_editColumn; }

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    void OnSubmit();
    void OnSelChangeOutlet();
    ui::LRESULT OnWorkerDone(ui::WPARAM wParam, ui::LPARAM lParam);
    void OnItemChangedContracts(ui::NMHDR* pNMHDR, ui::LRESULT* pResult);
    void OnClickProducts(ui::NMHDR* pNMHDR, ui::LRESULT* pResult);
    void OnKillFocusQuantity();
    void OnLButtonDown(ui::UINT nFlags, ui::CPoint point);
    void OnBnClickedAdd();
    void OnChangeQuantity();
    ui::LRESULT OnLinkClick(ui::WPARAM wParam, ui::LPARAM lParam);
    void OnDestroy();
    // Asked to end while a submission runs, the dialog ends once that has returned: its
    // outcome is told first, and nothing more is sent.
    void OnDismiss() override;
    DECLARE_MESSAGE_MAP()

private:
    // The submit worker's road.
    void submit();
    // After a submission: the holdings show whether the contracts were handed in. Submit
    // worker.
    void requery_holdings();
    // One pair's revaluation, on the tick worker.
    void apply_price(const std::string& code);
    void stop_ticks();
    // Shows the member texts in their controls. The contact is the only text the customer
    // types: it is read back first, so that a recomputation never undoes typing.
    void write_texts();
    // Writes the contract line from the figures.
    void show_contract_totals();
    // Lays the quantity editor over the cell (edit row, quantity column), 1 pixel inside it
    // when `inset`.
    void open_editor(bool inset);
    // The outlet record named `name`; null when none is.
    const Json::Value* find_outlet(const std::string& name) const;

    platform::thread_handle m_worker;  // the submit worker last started
    CSortListCtrl m_contractList;
    CLinkListCtrl m_productGrid;
    std::string m_pickerName;        // shown: a lone lead byte at its end closed
    std::string m_pickerNameAsSent;  // sent back as "pickerName", as the server sent it
    std::string m_contact;
    std::string m_idType;
    std::string m_idNumber;
    ui::CComboBox m_outletBox;
    std::string m_outletAddress;
    std::string m_outletPhone;
    std::string m_contractTotalsText;
    std::string m_productTotalsText;
    CNumEdit m_quantityEdit;
    int m_editRow = -1;
    int m_editColumn = -1;
    int m_quantityColumn = QUANTITY_COLUMN;
    bool m_textsShown = false;
    // Set by the worker once its road ends the dialog (a receipt, an unknown outcome): 提交
    // starts nothing more.
    std::atomic<bool> m_ending{false};
    std::mutex m_dismissLock;  // guards the two flags below
    bool m_submitRuns = false;  // from the start of a submission until its worker is done
    bool m_dismissed = false;   // asked to end while it ran

    mutable std::mutex m_valueLock;  // guards the figures below
    std::string m_basePrice;
    double m_expectedFunds = 0;
    double m_baseFunds = 0;
    int m_contractWeight = 0;
    double m_productAmount = 0;
    int m_productWeight = 0;

    std::atomic<bool> m_ticksStopped{false};
    price_tick_worker m_ticks;
};
