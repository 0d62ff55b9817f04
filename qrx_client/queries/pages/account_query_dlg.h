#pragma once

// dlg_account_query: "账户流水查询" (template 172), the fund movements of the customer's
// accounts, either of the current day (当日) or of a range of past days (历史), at most the
// first 50. The main frame runs it modally from its menu once the trade connection is up.
//
// A query runs on a worker thread of the dialog between begin_wait and end_wait; the mode box,
// the date pickers and the query button stay disabled from the click until the worker ends,
// so one click sends one request. The worker reads every movement before the list changes and
// hands the list its rows in one step on the user-interface thread; a reply it cannot read
// leaves the list as it was.

#include <atomic>
#include <ctime>
#include <string>
#include <vector>

#include <json/value.h>

#include "platform/base/thread.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/list_ctrl.h"
#include "platform/ui/dialogs/dialog.h"

class dlg_account_query : public ui::CDialog {
public:
    enum { IDD = 172 };
    static constexpr int IDC_MODE = 1006;
    static constexpr int IDC_BEGIN_LABEL = 1174;
    static constexpr int IDC_END_LABEL = 1175;
    static constexpr int IDC_BEGIN_DATE = 1049;
    static constexpr int IDC_END_DATE = 1050;
    static constexpr int IDC_QUERY = 1001;
    static constexpr int IDC_LIST = 1048;
    static constexpr int max_movements = 50;

    // Both dates are the current time until OnInitDialog sets them.
    explicit dlg_account_query(ui::CWnd* pParent = nullptr);
    // Waits, serving the user-interface thread, for a worker that is still finishing.
    ~dlg_account_query() override;

    // True while the worker of the last query has not returned.
    bool is_working() const;

    ui::CListCtrl& movement_list() { return m_list; }

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    void OnModeChange();
    void OnQuery();
    ui::LRESULT OnShowMovements(ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnQueryEnded(ui::WPARAM wParam, ui::LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    using movement = std::vector<std::string>;  // BZ, CHBZ, JYJE, JYZL, ZHJYSJ
    // The dates' checks of 历史; false with the message shown.
    bool dates_accepted();
    void enable_controls(bool enable);
    // Worker.
    void query(std::time_t begin, std::time_t end, bool today);
    // The movements of a reply's "array"; false when a member is no text.
    static bool read_movements(const Json::Value& array, std::vector<movement>& rows);

    std::time_t m_begin;
    int m_mode = 0;  // 0 当日, 1 历史
    std::time_t m_end;
    std::string m_amount;
    ui::CListCtrl m_list;
    ui::CComboBox m_modeBox;
    platform::thread_handle m_worker;
};

// Runs the dialog modally without a parent: the main frame's menu command.
void run_account_query();
