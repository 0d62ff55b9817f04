// The close-all result list: a row per (contract, status) pair in order, its columns and list
// styles, and its ends, run from a worker as the close-all runs it.

#include "qrx_client/orders/close_all_dlg.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>
#include <string>
#include <vector>

#include "tests/orders/receipt_test_support.h"

namespace {

using namespace orders_test;

// Holds what look_at read from the result list while the dialog ran: the first two cells of each
// row, the column headers and widths, the list and client rectangles, the extended style and the
// hover time.
struct list_seen {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> headers;
    std::vector<int> widths;
    int list_width = 0;
    ui::DWORD ex_style = 0;
    ui::DWORD hover = 0;
    ui::CRect list_rect, client;
};

// Finds the list by its control id. If that control is not a CListCtrl, the failure is recorded
// and an empty record is returned, so the later size checks fail instead of dereferencing null.
list_seen look_at(CCloseAllDlg& dlg) {
    list_seen seen;
    auto* list = dynamic_cast<ui::CListCtrl*>(dlg.GetDlgItem(CCloseAllDlg::IDC_RESULT_LIST));
    EXPECT_NE(list, nullptr);
    if (list == nullptr) {
        return seen;
    }
    for (int row = 0; row < list->GetItemCount(); ++row) {
        seen.rows.push_back({list->GetItemText(row, 0), list->GetItemText(row, 1)});
    }
    ui::CHeaderCtrl* header = list->GetHeaderCtrl();
    for (int column = 0; column < header->GetItemCount(); ++column) {
        // GetColumn writes the header text into this buffer, at most its 64 bytes.
        char text[64] = {};
        ui::LVCOLUMN c;
        c.mask = ui::LVCF_TEXT | ui::LVCF_WIDTH;
        c.pszText = text;
        c.cchTextMax = sizeof text;
        EXPECT_TRUE(list->GetColumn(column, &c));
        seen.headers.push_back(text);
        seen.widths.push_back(list->GetColumnWidth(column));
    }
    list->GetWindowRect(&seen.list_rect);
    // The list's screen rectangle is turned into dialog client coordinates so that it can be
    // compared with the client rectangle.
    dlg.ScreenToClient(&seen.list_rect);
    dlg.GetClientRect(&seen.client);
    seen.list_width = seen.list_rect.Width();
    seen.ex_style = list->GetExtendedStyle();
    seen.hover = list->GetHoverTime();
    return seen;
}

TEST(CloseAllDialog, ShowsOneRowPerPairInOrderWithItsColumns) {
    const std::vector<std::vector<std::pair<std::string, std::string>>> cases = {
        {{"H1003", "平仓成功"}, {"H1001", "合约不存在：H1001"}, {"H1002", "平仓成功"}},
        {},
    };
    // The three-row case and the empty list run the same checks, so headers, widths and styles are
    // proven to be set even when there are no rows.
    for (const auto& results : cases) {
        CCloseAllDlg dlg(nullptr);
        dlg.results = results;
        list_seen seen;
        // The dialog runs modally. The lambda runs while it is open, reads the list and ends it
        // with Escape, which yields IDCANCEL.
        const ui::INT_PTR result = run_from_worker(dlg, [&] {
            seen = look_at(dlg);
            QTest::keyClick(item(dlg, CCloseAllDlg::IDC_RESULT_LIST), Qt::Key_Escape);
        });
        EXPECT_EQ(result, ui::IDCANCEL);
        ASSERT_EQ(seen.rows.size(), results.size());
        for (std::size_t i = 0; i < results.size(); ++i) {
            EXPECT_EQ(seen.rows[i],
                      (std::vector<std::string>{results[i].first, results[i].second}));
        }
        EXPECT_EQ(seen.headers, (std::vector<std::string>{"合约号", "状态"}));
        ASSERT_GT(seen.list_width, 100);
        // Each column is half the list width less 10, so a 300-pixel list gives two columns of
        // 140.
        EXPECT_EQ(seen.widths,
                  (std::vector<int>{seen.list_width / 2 - 10, seen.list_width / 2 - 10}));
        // The list fills the dialog.
        EXPECT_EQ(seen.list_rect, seen.client);
        EXPECT_EQ(seen.ex_style, ui::LVS_EX_UNDERLINEHOT | ui::LVS_EX_FLATSB |
                                     ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_TRACKSELECT |
                                     ui::LVS_EX_GRIDLINES);
        EXPECT_EQ(seen.hover, 500u);
    }
}

TEST(CloseAllDialog, HasNoButtonsAndTheCloseBoxEndsIt) {
    CCloseAllDlg dlg(nullptr);
    dlg.results = {{"H1", "平仓成功"}};
    std::string caption;
    bool has_ok = true, has_cancel = true;
    const ui::INT_PTR result = run_from_worker(dlg, [&] {
        caption = dlg.GetWindowText();
        has_ok = dlg.GetDlgItem(ui::IDOK) != nullptr;
        has_cancel = dlg.GetDlgItem(ui::IDCANCEL) != nullptr;
        // The dialog has neither OK nor Cancel, so closing the window itself is the way out, and
        // that ends it with IDCANCEL.
        dlg.GetQWidget()->close();
    });
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_EQ(caption, "全部平仓");
    EXPECT_FALSE(has_ok);
    EXPECT_FALSE(has_cancel);
}

}  // namespace
