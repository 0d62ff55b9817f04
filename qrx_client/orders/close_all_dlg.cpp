/*
 * Shows the outcome of a close-all. The first dialog built registers the template, once per
 * process. OnInitDialog then builds a two-column report list and adds one row per entry of
 * results, in order, so results must be filled before DoModal.
 */
#include "qrx_client/orders/close_all_dlg.h"

#include <mutex>

#include "platform/ui/dialogs/dialog_template.h"

namespace {

void register_close_all_dlg_template() {
    static std::once_flag once;
    // call_once keeps dialogs built at the same time, on any threads, from registering the
    // template twice.
    std::call_once(once, [] {
        ui::register_dialog_template(
            {CCloseAllDlg::IDD,
             "全部平仓",
             ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
             0,
             0,
             0,
             263,
             179,
             "宋体",
             9,
             {{"SysListView32", CCloseAllDlg::IDC_RESULT_LIST, "", 0, 0, 263, 179,
               ui::WS_VISIBLE | ui::WS_TABSTOP | ui::LVS_REPORT}}});
    });
}

}  // namespace

CCloseAllDlg::CCloseAllDlg(ui::CWnd* pParent) : ui::CDialog(IDD, pParent) { register_close_all_dlg_template(); }

void CCloseAllDlg::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_RESULT_LIST, m_resultList);
}

ui::BOOL CCloseAllDlg::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    m_resultList.SetExtendedStyle(m_resultList.GetExtendedStyle() | ui::LVS_EX_UNDERLINEHOT |
                                  ui::LVS_EX_FLATSB | ui::LVS_EX_FULLROWSELECT |
                                  ui::LVS_EX_TRACKSELECT | ui::LVS_EX_GRIDLINES);
    m_resultList.SetHoverTime(500);
    ui::CRect list;
    m_resultList.GetWindowRect(&list);
    // Each column takes half the list's screen width less 10 pixels; a 300-pixel list gives two
    // 140-pixel columns.
    const int column_width = list.Width() / 2 - 10;
    m_resultList.InsertColumn(0, "合约号", ui::LVCFMT_LEFT, column_width);
    m_resultList.InsertColumn(1, "状态", ui::LVCFMT_LEFT, column_width);
    for (int i = 0; i < static_cast<int>(results.size()); ++i) {
        m_resultList.InsertItem(i, results[i].first);
        m_resultList.SetItemText(i, 0, results[i].first);
        m_resultList.SetItemText(i, 1, results[i].second);
    }
    return ui::TRUE;
}
