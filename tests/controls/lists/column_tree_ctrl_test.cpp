// The column tree: row texts by column, hit tests, layout and horizontal scrolling, the
// notifications its parent gets, button cells under the mouse, the rows as drawn, and rows
// refilled by workers while the mouse moves over button cells.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/image_list.h"
#include "platform/gdi/sys_colors.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/desktop/cursor.h"
#include "qrx_client/controls/lists/column_tree_ctrl.h"
#include "tests/controls/control_fixture.h"
#include "tests/controls/lists/list_fixture.h"
#include "tests/platform/ui/paint_counter.h"

namespace {

using namespace ui;
using controls_test::near;

// The host's control ID. The row-click test expects it both as the sender and as the wParam of the
// logged NM_CLICK.
constexpr UINT kHostId = 1200;
// Fill colours of the normal and hot button pictures, so a sampled pixel tells which picture was
// drawn.
const QColor kNormal(0, 160, 0);
const QColor kHot(230, 120, 0);
// "撤销" and "平仓" in GBK.
const std::string kCancel = "\xB3\xB7\xCF\xFA";
const std::string kClose = "\xC6\xBD\xB2\xD6";

class ColumnTree : public ::testing::Test {
protected:
    // Columns 120, 110 and 110 wide, each with minimum 50, put bounds at x 120, 230 and 340 inside
    // the 500-pixel host. No horizontal bar shows until a wider column is added.
    void SetUp() override {
        ASSERT_TRUE(
            parent.CreateEx(0, "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 520, 320), nullptr, 0));
        ASSERT_TRUE(host.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 500, 300), &parent, kHostId));
        host.LoadButtonBitmaps(pictures.bmp("normal.bmp", 60, 22, kNormal),
                               pictures.bmp("hot.bmp", 60, 22, kHot));
        EXPECT_EQ(host.InsertColumn(0, "product", HDF_LEFT, 120, 50, -1), 0);
        EXPECT_EQ(host.InsertColumn(1, "price", HDF_RIGHT, 110, 50, -1), 1);
        EXPECT_EQ(host.InsertColumn(2, "action", HDF_CENTER, 110, 50, -1), 2);
        host.GetTreeCtrl().ModifyStyle(0, TVS_FULLROWSELECT | TVS_LINESATROOT | TVS_HASBUTTONS);
    }
    void TearDown() override {
        parent.DestroyWindow();
        controls_test::settle();
    }
    // Two roots; under the first `children` rows "gold n\t<price>\t平仓\t".
    void fill(int children = 3) {
        // Each call inserts two new roots and new rows, replacing root, second_root and rows.
        // Expanding and settling finish the layout before a test measures rows.
        CCustomTreeChildCtrl& tree = host.GetTreeCtrl();
        root = tree.InsertItem("CNY\t\t\t");
        second_root = tree.InsertItem("USD\t\t\t");
        rows.clear();
        for (int i = 0; i < children; ++i) {
            rows.push_back(tree.InsertItem("gold " + std::to_string(i) + "\t" +
                                               std::to_string(300 + i) + ".5\t" + kClose + "\t",
                                           root));
            host.SetButtonCell(rows.back(), 2, TRUE);
        }
        tree.Expand(root, TVE_EXPAND);
        controls_test::settle();
    }
    // Gives tree client coordinates: dx right of the column's left bound, at the vertical middle
    // of the item's label. A host point adds the header height.
    CPoint tree_point_in(HTREEITEM item, int column, int dx) {
        CRect label;
        host.GetTreeCtrl().GetItemRect(item, &label, TRUE);
        return CPoint(host.GetColumnLeft(column) + dx, (label.top + label.bottom) / 2);
    }
    QImage shot() { return controls_test::shot(host); }

    controls_test::CListParent parent;
    CColumnTreeCtrl host;
    controls_test::picture_folder pictures;
    HTREEITEM root = nullptr;
    HTREEITEM second_root = nullptr;
    std::vector<HTREEITEM> rows;
};

// ---- texts and columns ----

TEST_F(ColumnTree, CellTextsAreTheTabFieldsOfTheRow) {
    // A row with no tab is one field: column 0 gives it all, and any other column, 7 and −1
    // included, gives empty. Setting column 1 pads the text to one tab-ended field per column, and
    // setting column 2 later keeps column 1.
    CCustomTreeChildCtrl& tree = host.GetTreeCtrl();
    HTREEITEM short_row = tree.InsertItem("only");
    struct row {
        int column;
        std::string text;
    };
    for (const row& r : {row{0, "only"}, row{1, ""}, row{2, ""}, row{7, ""}, row{-1, ""}}) {
        EXPECT_EQ(host.GetItemText(short_row, r.column), r.text) << r.column;
    }
    host.SetItemText(short_row, 1, "2.5");
    EXPECT_EQ(tree.GetItemText(short_row), "only\t2.5\t\t") << "every field, each ended by a tab";
    host.SetItemText(short_row, 2, kCancel);
    EXPECT_EQ(host.GetItemText(short_row, 1), "2.5");
    EXPECT_EQ(host.GetItemText(short_row, 2), kCancel);
    EXPECT_EQ(tree.GetItemText(short_row), "only\t2.5\t" + kCancel + "\t");
}

// Insertion refuses indexes 16 and −1 and adds no header item for them. The header's title table
// takes 19 and refuses 20, reading empty for refused or unset indexes.
TEST_F(ColumnTree, AColumnIndexBeyondTheTablesIsRefused) {
    const int before = host.GetHeaderCtrl().GetItemCount();
    EXPECT_EQ(host.InsertColumn(16, "x", HDF_LEFT, 50, 10, -1), -1);
    EXPECT_EQ(host.InsertColumn(-1, "x", HDF_LEFT, 50, 10, -1), -1);
    EXPECT_EQ(host.GetHeaderCtrl().GetItemCount(), before);
    EXPECT_EQ(host.InsertColumn(3, "fee", HDF_LEFT, 50, 10, -1), 3) << "15 and below are fine";
    EXPECT_EQ(host.GetHeaderCtrl().GetColumnTitle(3), "fee");

    CColumnTreeHeaderCtrl& header = host.GetHeaderCtrl();
    EXPECT_EQ(header.SetColumnTitle(19, "last"), 19);
    EXPECT_EQ(header.GetColumnTitle(19), "last");
    EXPECT_EQ(header.SetColumnTitle(20, "x"), -1);
    EXPECT_EQ(header.GetColumnTitle(20), "");
    EXPECT_EQ(header.GetColumnTitle(25), "");
}

// After the widths are read, the first request is dropped and its repeat applied (110 stays, then
// 150 takes), and each applied change re-reads them. With 160 applied (total 120 + 160 + 110 =
// 390), a 30 is dropped by the turn and its repeat by the 50-pixel minimum. A 60 then applies at
// once, so a minimum refusal does not re-arm the turn.
TEST_F(ColumnTree, WidthChangesFromTheHeaderAreRefusedInTurnAndBelowTheMinimum) {
    CColumnTreeHeaderCtrl& header = host.GetHeaderCtrl();
    const auto set_width = [&](int column, int width) {
        HDITEM item;
        item.mask = HDI_WIDTH;
        item.cxy = width;
        header.SetItem(column, &item);
        return host.GetColumnWidth(column);
    };
    EXPECT_EQ(set_width(1, 150), 110) << "the first request after the widths were read";
    EXPECT_EQ(set_width(1, 150), 150);
    EXPECT_EQ(set_width(1, 160), 150) << "the change re-read the widths";
    EXPECT_EQ(set_width(1, 160), 160);
    EXPECT_EQ(host.GetTotalWidth(), 120 + 160 + 110);
    set_width(1, 30);
    EXPECT_EQ(set_width(1, 30), 160) << "below the minimum of 50";
    EXPECT_EQ(set_width(1, 60), 60);
}

// ---- hit tests ----

TEST_F(ColumnTree, HitTestsFindTheColumnByItsInclusiveSpan) {
    // y is host coordinates: the row's middle plus the header height. Spans include their right
    // bound: x 120 hits column 0, 121 column 1 and 340 column 2. At 345 no column is hit: null
    // item, column 0, TVHT_NOWHERE.
    fill();
    CRect label;
    host.GetTreeCtrl().GetItemRect(rows[0], &label, TRUE);
    const int y = host.GetHeaderHeight() + (label.top + label.bottom) / 2;
    struct row {
        const char* where;
        int x;
        HTREEITEM item;
        int column;
        UINT flags;
    };
    const std::vector<row> table = {
        {"first column's text", label.left + 2, rows[0], 0, TVHT_ONITEMLABEL},
        {"first column's right bound", 120, rows[0], 0, TVHT_ONITEMLABEL},
        {"second column", 121, rows[0], 1, TVHT_ONITEMLABEL},
        {"last column's right bound", 340, rows[0], 2, TVHT_ONITEMLABEL},
        {"right of every column", 345, nullptr, 0, TVHT_NOWHERE},
    };
    for (const row& r : table) {
        column_tree_hit_info info;
        info.x = r.x;
        info.y = y;
        EXPECT_EQ(host.HitTestCell(&info, TRUE), r.item) << r.where;
        EXPECT_EQ(info.item, r.item) << r.where;
        EXPECT_EQ(info.column, r.column) << r.where;
        EXPECT_EQ(info.flags, r.flags) << r.where;
        EXPECT_EQ(info.y, y - host.GetHeaderHeight()) << "the point is written back";
    }
    // With FALSE the point is taken as the tree's own, without the header height, and left
    // unchanged.
    column_tree_hit_info unadjusted;
    unadjusted.x = 130;
    unadjusted.y = (label.top + label.bottom) / 2;
    EXPECT_EQ(host.HitTestCell(&unadjusted, FALSE), rows[0]) << "y taken as the tree's";
    EXPECT_EQ(unadjusted.x, 130) << "the point is not written back";
    EXPECT_EQ(unadjusted.column, 1);

    UINT flags = 0;
    EXPECT_EQ(host.HitTest(130, 290, &flags), nullptr) << "below the rows";
    EXPECT_EQ(flags, TVHT_NOWHERE);
    EXPECT_EQ(host.HitTest(135, y, &flags), rows[0]);
    EXPECT_EQ(flags, TVHT_ONITEMLABEL);
}

// ---- layout ----

TEST_F(ColumnTree, WideColumnsScrollHeaderAndTreeTogether) {
    // A 400-pixel column makes the total 120 + 110 + 110 + 400 = 740, past the 500-pixel host. The
    // bar shows, and the range is 740 − 500 = 240. After each step the header and tree must both
    // sit left by exactly the offset.
    fill();
    CWnd* bar = host.GetDlgItem(CColumnTreeCtrl::kScrollBarId);
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->IsWindowVisible()) << "the columns fit";
    host.InsertColumn(3, "fee", HDF_LEFT, 400, 50, -1);
    EXPECT_TRUE(bar->IsWindowVisible());
    const int total = host.GetTotalWidth();
    ASSERT_EQ(total, 740);
    const auto left_of = [&](UINT id) {
        CRect r;
        host.GetDlgItem(static_cast<int>(id))->GetWindowRect(&r);
        host.ScreenToClient(&r);
        return r.left;
    };
    struct step {
        UINT code;
        UINT pos;
        int offset;
    };
    const int range = total - 500;
    // Line steps move 15. A page right from 15 reaches 240 and a page left 0. Thumb 77 stays 77
    // and 9999 clamps to 240. Steps past either end clamp, and SB_ENDSCROLL leaves the offset.
    const std::vector<step> steps = {
        {SB_LINERIGHT, 0, 15},    {SB_LINERIGHT, 0, 30},    {SB_LINELEFT, 0, 15},
        {SB_PAGERIGHT, 0, range}, {SB_PAGELEFT, 0, 0},      {SB_THUMBTRACK, 77, 77},
        {SB_RIGHT, 0, range},     {SB_LINERIGHT, 0, range}, {SB_ENDSCROLL, 0, range},
        {SB_LEFT, 0, 0},          {SB_LINELEFT, 0, 0},      {SB_THUMBTRACK, 9999, range},
    };
    for (const step& s : steps) {
        host.SendMessage(WM_HSCROLL, MAKEWPARAM(s.code, s.pos),
                         static_cast<LPARAM>(bar->GetSafeHwnd()));
        EXPECT_EQ(host.GetHorizontalOffset(), s.offset) << s.code;
        EXPECT_EQ(left_of(CColumnTreeCtrl::kHeaderId), -s.offset) << s.code;
        EXPECT_EQ(left_of(CColumnTreeCtrl::kTreeId), -s.offset) << s.code;
        EXPECT_EQ(host.GetTreeCtrl().GetHostOffset(), s.offset);
    }
    host.MoveWindow(0, 0, 500, 40);
    EXPECT_FALSE(bar->IsWindowVisible()) << "no room for the bar under the header";
}

// With two rows the filler stays hidden. After 30 more rows and a layout update it shows at 500
// minus the vertical bar's width, exactly the header's height.
TEST_F(ColumnTree, TheFillerShowsOnlyWithAVerticalScrollBar) {
    fill(2);
    CWnd* filler = host.GetDlgItem(CColumnTreeCtrl::kFillerId);
    EXPECT_FALSE(filler->IsWindowVisible());
    fill(30);
    host.UpdateLayout();
    EXPECT_TRUE(filler->IsWindowVisible());
    CRect r;
    filler->GetWindowRect(&r);
    host.ScreenToClient(&r);
    EXPECT_EQ(r.left, 500 - GetSystemMetrics(SM_CXVSCROLL));
    EXPECT_EQ(r.Height(), host.GetHeaderHeight());
}

// ---- notifications ----

TEST_F(ColumnTree, AHeaderClickReachesTheParentWithTheHeadersIdAndColumn) {
    // Clicks 20 pixels into section 1 in viewport coordinates. The parent must log exactly this
    // one entry.
    auto* header = static_cast<QHeaderView*>(host.GetHeaderCtrl().GetQWidget());
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 20, 10));
    EXPECT_EQ(parent.log, (std::vector<std::string>{"header click 1 1"}));
}

TEST_F(ColumnTree, ARowClickReachesTheParentAsTheHostsOwn) {
    // A click on row 1's label is logged with the host's ID, handle and ID as wParam, so the
    // parent sees the host as sender. The row is selected too.
    fill();
    CRect label;
    host.GetTreeCtrl().GetItemRect(rows[1], &label, TRUE);
    controls_test::view_click(host.GetTreeCtrl(),
                              QPoint(label.left + 5, (label.top + label.bottom) / 2));
    ASSERT_EQ(parent.log.size(), 1u);
    EXPECT_EQ(parent.log[0], "NM_CLICK from " + std::to_string(kHostId) + " hwnd " +
                                 std::to_string(host.GetSafeHwnd()) + " wParam " +
                                 std::to_string(kHostId));
    EXPECT_EQ(host.GetTreeCtrl().GetSelectedItem(), rows[1]);
}

TEST_F(ColumnTree, APartlyVisibleBottomRowIsScrolledInBeforeItIsClicked) {
    // Thirty rows overflow the tree, so a row straddles the client bottom; the loop keeps the last
    // such row. A click 2 pixels above the bottom selects it and scrolls it in unreported. A click
    // at its new middle is reported.
    fill(30);
    CCustomTreeChildCtrl& tree = host.GetTreeCtrl();
    CRect client;
    tree.GetClientRect(&client);
    HTREEITEM cut = nullptr;
    for (HTREEITEM item : rows) {
        CRect row;
        tree.GetItemRect(item, &row, FALSE);
        if (row.top < client.bottom && row.bottom > client.bottom) {
            cut = item;
        }
    }
    ASSERT_NE(cut, nullptr) << "the rows leave one cut off at the bottom";
    CRect before;
    tree.GetItemRect(cut, &before, FALSE);
    CRect cut_label;
    tree.GetItemRect(cut, &cut_label, TRUE);
    controls_test::view_click(tree, QPoint(cut_label.left + 5, client.bottom - 2));
    EXPECT_TRUE(parent.log.empty()) << "no click for the parent";
    EXPECT_EQ(tree.GetSelectedItem(), cut);
    CRect after;
    tree.GetItemRect(cut, &after, FALSE);
    EXPECT_LE(after.bottom, client.bottom) << "scrolled into view";
    controls_test::view_click(tree, QPoint(cut_label.left + 5, (after.top + after.bottom) / 2));
    EXPECT_EQ(parent.log.size(), 1u) << "the next click is reported";
}

// ---- button cells ----

TEST_F(ColumnTree, AButtonCellIsHotWhileTheMouseIsInsideItsInsets) {
    // Column 2 is 110 wide and its button inset 10: dx 5 is outside, 10, 55 and 99 inside, 101 in
    // the right inset. Each move must set the hot flag and both cursor views, the cursor ID and
    // the viewport's Qt shape, to match.
    fill();
    CCustomTreeChildCtrl& tree = host.GetTreeCtrl();
    QWidget* port = static_cast<QAbstractScrollArea*>(tree.GetQWidget())->viewport();
    struct place {
        const char* where;
        int dx;  // from the action column's left
        bool hot;
    };
    for (const place& p :
         {place{"left inset", 5, false}, place{"inside", 10, true}, place{"middle", 55, true},
          place{"right edge", 99, true}, place{"right inset", 101, false}}) {
        const CPoint at = tree_point_in(rows[0], 2, p.dx);
        controls_test::view_mouse(tree, QEvent::MouseMove, QPoint(at.x, at.y));
        EXPECT_EQ(host.GetCellState(rows[0], 2).hot != 0, p.hot) << p.where;
        EXPECT_EQ(cursor_id(GetCursor()), p.hot ? IDC_HAND : IDC_ARROW) << p.where;
        EXPECT_EQ(port->cursor().shape(), p.hot ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    // Moving onto the price cell clears row 0's hot flag and restores the arrow.
    const CPoint price = tree_point_in(rows[0], 1, 50);
    controls_test::view_mouse(tree, QEvent::MouseMove, QPoint(price.x, price.y));
    EXPECT_EQ(cursor_id(GetCursor()), IDC_ARROW) << "a plain cell";
    EXPECT_EQ(host.GetCellState(rows[0], 2).hot, 0);

    // On row 1's button, pressed is 1 only between press and release.
    const CPoint button = tree_point_in(rows[1], 2, 50);
    controls_test::view_mouse(tree, QEvent::MouseMove, QPoint(button.x, button.y));
    controls_test::view_mouse(tree, QEvent::MouseButtonPress, QPoint(button.x, button.y),
                              Qt::LeftButton);
    EXPECT_EQ(host.GetCellState(rows[1], 2).pressed, 1);
    controls_test::view_mouse(tree, QEvent::MouseButtonRelease, QPoint(button.x, button.y),
                              Qt::LeftButton);
    EXPECT_EQ(host.GetCellState(rows[1], 2).pressed, 0);
    EXPECT_EQ(host.GetCellState(rows[1], 2).hot, 0) << "releasing clears hot too";
}

TEST_F(ColumnTree, CellStatesAndTheirEdges) {
    // A pressed flag on a plain cell makes no state. SetButtonCell with FALSE makes a non-button
    // state that IsButtonCell reports. Hot is refused for it, and TrackButtonCell returns TRUE
    // inside it yet leaves it not hot.
    fill(2);
    EXPECT_TRUE(host.IsButtonCell(rows[0], 2));
    EXPECT_FALSE(host.IsButtonCell(rows[0], 1));
    EXPECT_EQ(host.GetCellState(rows[0], 1).is_button, 0) << "no state: all zero";
    host.SetCellPressed(rows[0], 1, TRUE);
    EXPECT_FALSE(host.IsButtonCell(rows[0], 1)) << "pressing a plain cell makes no state";
    host.SetButtonCell(rows[0], 1, FALSE);
    EXPECT_TRUE(host.IsButtonCell(rows[0], 1)) << "a state, though not a button";
    host.SetCellHot(rows[0], 1, TRUE);
    EXPECT_EQ(host.GetCellState(rows[0], 1).hot, 0) << "only buttons turn hot";
    const CPoint inside = tree_point_in(rows[0], 1, 50);
    EXPECT_TRUE(host.TrackButtonCell(inside, rows[0], 1)) << "inside a cell with a state";
    EXPECT_EQ(host.GetCellState(rows[0], 1).hot, 0);
    host.SetCellHot(rows[0], 2, TRUE);
    host.SetCellHot(rows[1], 2, TRUE);
    host.SetCellHot(nullptr, 0, FALSE);
    EXPECT_EQ(host.GetCellState(rows[1], 2).hot, 0) << "row 1's cells are all buttons";
    EXPECT_EQ(host.GetCellState(rows[0], 2).hot, 1)
        << "clearing a row stops at its first cell that is no button (row 0's column 1)";
}

TEST_F(ColumnTree, DeletingARowWithItsChildrenLeavesNoCells) {
    // Four child buttons plus the root's cell give five rows with cells. Deleting only the
    // children keeps the root's. Deleting the root too leaves none, and the second root becomes
    // first.
    fill(4);
    host.SetButtonCell(root, 1, TRUE);
    EXPECT_EQ(host.CellRowCount(), 5u);
    host.DeleteChildItems(root, FALSE);
    EXPECT_EQ(host.CellRowCount(), 1u) << "the children's cells went with them";
    EXPECT_EQ(host.GetTreeCtrl().GetChildItem(root), nullptr);
    host.DeleteChildItems(root, TRUE);
    EXPECT_EQ(host.CellRowCount(), 0u) << "the row's own cells too";
    EXPECT_EQ(host.GetTreeCtrl().GetRootItem(), second_root);
}

TEST_F(ColumnTree, DeletingChildrenClearsTheCellsOfEveryDescendant) {
    // Three children, three details and three notes, each with a button, plus the root's cell make
    // ten. Deleting the root's children must clear all nine descendants.
    fill(3);
    CCustomTreeChildCtrl& tree = host.GetTreeCtrl();
    // A third level: a detail row under each row, with a button of its own.
    std::vector<HTREEITEM> gone = rows;
    for (HTREEITEM row : rows) {
        const HTREEITEM detail = tree.InsertItem("detail\t\t" + std::string(kClose) + "\t", row);
        host.SetButtonCell(detail, 2, TRUE);
        const HTREEITEM note = tree.InsertItem("note\t\t" + std::string(kClose) + "\t", detail);
        host.SetButtonCell(note, 2, TRUE);
        gone.push_back(detail);
        gone.push_back(note);
    }
    host.SetButtonCell(root, 1, TRUE);
    ASSERT_EQ(host.CellRowCount(), 10u);
    host.DeleteChildItems(root, FALSE);
    EXPECT_EQ(host.CellRowCount(), 1u) << "only the kept row's own cells";

    // New rows never take over a deleted row's handle, and with it its cells or its text.
    std::vector<HTREEITEM> fresh;
    // Each of 400 new handles is checked against every deleted one. A deleted handle reads empty,
    // and writing to it must not touch any new row's column 1.
    for (int i = 0; i < 400; ++i) {
        fresh.push_back(tree.InsertItem("new " + std::to_string(i) + "\t1\t\t", root));
    }
    for (HTREEITEM row : fresh) {
        EXPECT_EQ(std::count(gone.begin(), gone.end(), row), 0);
        EXPECT_FALSE(host.IsButtonCell(row, 2));
    }
    for (HTREEITEM old : gone) {
        EXPECT_EQ(tree.GetItemText(old), "");
        host.SetItemText(old, 1, "stale");
    }
    for (int i = 0; i < 400; ++i) {
        EXPECT_EQ(host.GetItemText(fresh[static_cast<size_t>(i)], 1), "1");
    }
}

// Two workers write different columns of one row at once: neither write is lost.
TEST_F(ColumnTree, WritesOfTwoColumnsOfOneRowFromTwoWorkersBothStay) {
    fill(1);
    const HTREEITEM row = rows[0];
    // Each of 200 trials starts two writers that spin until both have checked in, so the writes
    // overlap closely. Each column must read back its own writer's text.
    for (int trial = 0; trial < 200; ++trial) {
        SCOPED_TRACE(trial);
        const std::string price = std::to_string(trial) + ".5";
        const std::string action = "act " + std::to_string(trial);
        std::atomic<int> ready{0};
        const auto write = [&](int column, const std::string& text) {
            // column and text are copied into the thread, since write's parameters end when write
            // returns while the thread runs on.
            return std::thread([&, column, text] {
                ++ready;
                while (ready < 2) {
                    std::this_thread::yield();
                }
                host.SetItemText(row, column, text);
            });
        };
        std::thread first = write(1, price);
        std::thread second = write(2, action);
        ui::join_serving(first);
        ui::join_serving(second);
        ASSERT_EQ(host.GetItemText(row, 1), price);
        ASSERT_EQ(host.GetItemText(row, 2), action);
    }
}

// ---- pictures ----

// The text pixels of a dark colour inside `r`: their left and right ends.
std::pair<int, int> ink_span(const QImage& image, const CRect& r) {
    // Scans columns from the left, stopping at each column's first pixel darker than grey 60.
    // first is the leftmost inked column and last the rightmost, both −1 when there is no ink.
    int first = -1;
    int last = -1;
    for (int x = r.left; x < r.right; ++x) {
        for (int y = r.top; y < r.bottom; ++y) {
            if (qGray(image.pixel(x, y)) < 60) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

TEST_F(ColumnTree, ButtonCellsShowTheirPictureAndPlaceTheirText) {
    // Row 1's button text changes, and row 0's button is hovered so it draws with the hot picture.
    // Button rectangles are host coordinates: 10 in from column 2's sides, 1 in from the row's top
    // and bottom, moved down by the header height.
    fill(2);
    host.SetItemText(rows[1], 2, kCancel);
    const CPoint hot_point = tree_point_in(rows[0], 2, 50);
    controls_test::view_mouse(host.GetTreeCtrl(), QEvent::MouseMove,
                              QPoint(hot_point.x, hot_point.y));
    const QImage image = shot();
    const int top = host.GetHeaderHeight();
    for (size_t i = 0; i < 2; ++i) {
        CRect label;
        host.GetTreeCtrl().GetItemRect(rows[i], &label, TRUE);
        const int left = host.GetColumnLeft(2);
        const CRect button(left + 10, top + label.top + 1, left + 110 - 10, top + label.bottom - 1);
        const QColor fill = i == 0 ? kHot : kNormal;
        EXPECT_TRUE(near(image.pixel(button.left + 1, button.top + 1), fill))
            << i << ": " << controls_test::describe(image.pixel(button.left + 1, button.top + 1));
        EXPECT_TRUE(near(image.pixel(button.right - 1, button.bottom - 1), fill)) << i;
        EXPECT_FALSE(near(image.pixel(button.left - 2, button.top + 3), fill)) << "10-px inset";
        EXPECT_FALSE(near(image.pixel(button.right + 1, button.top + 3), fill));
        const auto [first, last] = ink_span(image, button);
        ASSERT_GE(first, 0) << "the text shows, row " << i;
        if (i == 0) {
            EXPECT_NEAR(last, button.right - 10, 2) << "right-aligned 10 pixels in";
        } else {
            EXPECT_NEAR((first + last) / 2, (button.left + button.right) / 2, 2) << "centred";
        }
    }
}

TEST_F(ColumnTree, ButtonTextSitsAlikeForNegativeAndPositiveFontHeights) {
    // Draws with SimSun at heights −14 then +14, restoring the default font after each. Each pass
    // finds the first dark row inside the button at x 240–330. The two rows must be within 2
    // pixels.
    fill(1);
    CRect label;
    host.GetTreeCtrl().GetItemRect(rows[0], &label, TRUE);
    const int top = host.GetHeaderHeight();
    const CRect button(240, top + label.top + 1, 330, top + label.bottom - 1);
    std::vector<int> ink_rows;
    for (int height : {-14, 14}) {
        CFont font;
        font.CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "SimSun");
        host.ApplyFont(&font, TRUE);
        const QImage image = shot();
        int first_row = -1;
        for (int y = button.top; y < button.bottom && first_row < 0; ++y) {
            for (int x = button.left; x < button.right; ++x) {
                if (qGray(image.pixel(x, y)) < 60) {
                    first_row = y;
                    break;
                }
            }
        }
        ASSERT_GE(first_row, 0) << "text inside the button, height " << height;
        ink_rows.push_back(first_row);
        host.ApplyFont(nullptr, TRUE);
    }
    EXPECT_NEAR(ink_rows[0], ink_rows[1], 2);
}

TEST_F(ColumnTree, HeaderGridSelectionAndGlyphsAsDrawn) {
    // The header is 25 high. Its grey starts at 242 and falls 2 a row, so y 5 gives 232 and y 20
    // gives 202, with 242 separators at x 119 and 120. Column 1's title centre must be 175, the
    // middle of 120–230.
    fill(2);
    host.GetTreeCtrl().SelectItem(rows[1]);
    host.GetTreeCtrl().SetFocus();
    const QImage image = shot();
    const int top = host.GetHeaderHeight();
    ASSERT_EQ(top, 25);
    // Header: 242 less 2 a row, with 242 separators at the column bounds.
    for (int y : {0, 5, 20}) {
        EXPECT_TRUE(near(image.pixel(60, y), QColor(242 - 2 * y, 242 - 2 * y, 242 - 2 * y), 0))
            << y << " " << controls_test::describe(image.pixel(60, y));
        EXPECT_TRUE(near(image.pixel(120, y), QColor(242, 242, 242), 0)) << "separator " << y;
        EXPECT_TRUE(near(image.pixel(119, y), QColor(242, 242, 242), 0)) << "separator " << y;
    }
    const auto [title_first, title_last] = ink_span(image, CRect(120, 0, 230, top));
    ASSERT_GE(title_first, 0);
    EXPECT_NEAR((title_first + title_last) / 2, 175, 2) << "titles centred";

    CCustomTreeChildCtrl& tree = host.GetTreeCtrl();
    CRect row0;
    tree.GetItemRect(rows[0], &row0, FALSE);
    const int y0 = top + (row0.top + row0.bottom) / 2;
    // Grid: the sunken edge one pixel left of each column bound, and along the row's bottom.
    const QColor edge = qcolor(GetSysColor(COLOR_3DLIGHT));
    // The grid edge is sampled at 118, 228 and 338 on row 0's middle. Row 0's bottom line is
    // sampled at x 160.
    for (int x : {120, 230, 340}) {
        EXPECT_TRUE(near(image.pixel(x - 2, y0), edge, 0))
            << x << " " << controls_test::describe(image.pixel(x - 2, y0));
    }
    EXPECT_TRUE(near(image.pixel(160, top + row0.bottom - 1), edge, 0));

    // The selected row is filled across, with a focus rectangle.
    CRect row1;
    // The selection fill is sampled at x 200 and 330, within the last bound of 340, and at 360
    // beyond it.
    tree.GetItemRect(rows[1], &row1, FALSE);
    const QColor highlight = qcolor(GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_TRUE(near(image.pixel(200, top + row1.top + 4), highlight, 0))
        << controls_test::describe(image.pixel(200, top + row1.top + 4));
    EXPECT_TRUE(near(image.pixel(330, top + row1.top + 4), highlight, 0));
    EXPECT_FALSE(near(image.pixel(360, top + row1.top + 4), highlight, 0)) << "not past the grid";
    // The focus rectangle: every second pixel of the selection's outline inverted.
    CRect label1;
    tree.GetItemRect(rows[1], &label1, TRUE);
    // Of 20 pixels on the top edge, about half, 10, should differ from the highlight. The 8–12
    // band allows for where the pattern starts.
    int dotted = 0;
    for (int x = 150; x < 170; ++x) {
        dotted += near(image.pixel(x, top + label1.top), highlight, 0) ? 0 : 1;
    }
    EXPECT_GE(dotted, 8) << "the focus rectangle's top edge";
    EXPECT_LE(dotted, 12);

    // The price right-aligned in its cell, 2 pixels in from the right.
    const auto [price_first, price_last] =
        ink_span(image, CRect(121, top + row0.top + 1, 230, top + row0.bottom - 1));
    // 230 − 1 − 2 = 227. A start past 170 shows the short price is right-aligned, not left.
    EXPECT_NEAR(price_last, 230 - 1 - 2, 2);
    EXPECT_GT(price_first, 170);

    // The root's expand glyph: a minus (expanded) at (x - 6, centre - 4), corners unpainted.
    CRect root_label;
    tree.GetItemRect(root, &root_label, TRUE);
    // The glyph box starts 9 left of the root's label and 4 above its middle. So (gx + 4, gy + 4)
    // is its centre, (gx + 4, gy) its top edge and (gx, gy) a corner.
    const int gx = root_label.left - 3 - 6;
    const int gy = top + (root_label.top + root_label.bottom) / 2 - 4;
    EXPECT_TRUE(near(image.pixel(gx + 4, gy + 4), Qt::black, 10)) << "the minus's middle";
    EXPECT_TRUE(near(image.pixel(gx + 4, gy + 2), Qt::white, 10)) << "no vertical bar";
    EXPECT_TRUE(near(image.pixel(gx + 4, gy), QColor(128, 128, 128), 10)) << "the box";
    EXPECT_TRUE(near(image.pixel(gx, gy), Qt::white, 0))
        << "the mask colour is not painted: " << controls_test::describe(image.pixel(gx, gy));
    CRect second_label;
    tree.GetItemRect(second_root, &second_label, TRUE);
    EXPECT_FALSE(
        near(image.pixel(second_label.left - 5, top + (second_label.top + second_label.bottom) / 2),
             QColor(128, 128, 128), 10))
        << "no glyph for a row without children";

    // Collapsing brings back the vertical bar at (gx + 4, gy + 2), making the minus a plus.
    tree.Expand(root, TVE_COLLAPSE);
    const QImage collapsed = shot();
    EXPECT_TRUE(near(collapsed.pixel(gx + 4, gy + 2), Qt::black, 10)) << "the plus's bar";
}

TEST_F(ColumnTree, PlainCellsEndTheirTextWithAnEllipsisInsideTheCell) {
    // The 43-character value overflows column 1. Its ink must start at or after 120 + 1 + 9 = 130
    // and end by 227, so the text is cut inside the cell.
    fill(1);
    host.SetItemText(rows[0], 1, "1234567890123456789012345678901234567890.25");
    const QImage image = shot();
    CRect label;
    host.GetTreeCtrl().GetItemRect(rows[0], &label, TRUE);
    const int top = host.GetHeaderHeight();
    const auto [first, last] =
        ink_span(image, CRect(121, top + label.top + 1, 230, top + label.bottom - 1));
    ASSERT_GE(first, 0);
    EXPECT_GE(first, 120 + 1 + host.GetTextIndent()) << "inside the cell's text indent";
    EXPECT_LE(last, 230 - 1 - 2);
    EXPECT_EQ(host.GetTextIndent(), 9);
}

TEST_F(ColumnTree, AnInvalidatedTreeRepaintsItsRows) {
    fill(3);
    auto* view = static_cast<QAbstractScrollArea*>(host.GetTreeCtrl().GetQWidget());
    // Zeroed after a settle, so only paints caused by each invalidation count. This local rows
    // shadows the fixture member, reached as this->rows.
    ui_test::paint_counter rows(view->viewport());
    controls_test::settle();
    rows.paints = 0;
    host.GetTreeCtrl().Invalidate();
    controls_test::settle();
    EXPECT_GT(rows.paints, 0) << "the whole client area";
    rows.paints = 0;
    CRect first;
    host.GetTreeCtrl().GetItemRect(this->rows.front(), &first, FALSE);
    host.GetTreeCtrl().InvalidateRect(&first);
    controls_test::settle();
    EXPECT_GT(rows.paints, 0) << "a row's rectangle";
}

TEST_F(ColumnTree, PicturesFromAnAttachedListStandBeforeTheLabel) {
    // A 16×16 picture filled with RGB(200, 0, 0) is added with RGB(255, 0, 255) as mask colour. It
    // ends 3 pixels before the label and its middle is 8 in, so label.left − 11 must match and
    // label.left − 1 must not.
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 1, 0));
    CBitmap picture;
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        picture.CreateCompatibleBitmap(&dc, 16, 16);
        CBitmap* old = dc.SelectObject(&picture);
        dc.FillSolidRect(0, 0, 16, 16, RGB(200, 0, 0));
        dc.SelectObject(old);
    }
    images.Add(&picture, RGB(255, 0, 255));
    host.GetTreeCtrl().SetImageList(&images, TVSIL_NORMAL);
    fill(1);
    const QImage image = shot();
    CRect label;
    host.GetTreeCtrl().GetItemRect(rows[0], &label, TRUE);
    const int y = host.GetHeaderHeight() + (label.top + label.bottom) / 2;
    EXPECT_TRUE(near(image.pixel(label.left - 3 - 8, y), QColor(200, 0, 0), 0))
        << controls_test::describe(image.pixel(label.left - 3 - 8, y));
    EXPECT_FALSE(near(image.pixel(label.left - 1, y), QColor(200, 0, 0), 0)) << "3 pixels gap";
    // Detaches the list before the local images object is destroyed at the end of the body.
    host.GetTreeCtrl().SetImageList(nullptr, TVSIL_NORMAL);
}

TEST_F(ColumnTree, ADisabledTreeDrawsInTheDisabledColours) {
    // Disabled, the row background must be the button-face colour. The darkest pixel of the first
    // column's text, searched from the label to x 120, must be within 40 of the grey-text colour.
    fill(1);
    host.EnableWindow(FALSE);
    const QImage image = shot();
    const int top = host.GetHeaderHeight();
    CRect row;
    host.GetTreeCtrl().GetItemRect(rows[0], &row, FALSE);
    EXPECT_TRUE(near(image.pixel(200, top + row.top + 3), qcolor(GetSysColor(COLOR_BTNFACE)), 0))
        << controls_test::describe(image.pixel(200, top + row.top + 3));
    const QColor gray = qcolor(GetSysColor(COLOR_GRAYTEXT));
    CRect label;
    host.GetTreeCtrl().GetItemRect(rows[0], &label, TRUE);
    // The text's darkest pixel: the grey text colour, where the glyphs are solid.
    QRgb darkest = qRgb(255, 255, 255);
    for (int x = label.left; x < 120; ++x) {
        for (int y = top + label.top; y < top + label.bottom; ++y) {
            if (qGray(image.pixel(x, y)) < qGray(darkest)) {
                darkest = image.pixel(x, y);
            }
        }
    }
    const bool gray_text = near(darkest, gray, 40);
    EXPECT_TRUE(gray_text) << "the first column's text in the grey text colour: "
                           << controls_test::describe(darkest);
}

// ---- threads ----

// A worker refills the rows (locking window updates around it) while a price worker writes
// prices into the rows it finds and the user-interface thread moves the mouse over the
// button cells. Nothing deadlocks, and the last price written to each row is what it shows.
TEST_F(ColumnTree, WorkersRefillAndWritePricesWhileTheMouseTracksButtons) {
    // fill(0) leaves the roots childless. In each of four rounds the refill worker deletes the
    // children and inserts 12 rows with a button and price, between LockWindowUpdate and
    // UnlockWindowUpdate, then expands and counts the round.
    fill(0);
    CCustomTreeChildCtrl& tree = host.GetTreeCtrl();
    std::atomic<bool> refilling{true};
    std::atomic<int> rounds{0};
    std::thread refill([&] {
        for (int round = 0; round < 4; ++round) {
            tree.LockWindowUpdate();
            host.DeleteChildItems(root, FALSE);
            for (int i = 0; i < 12; ++i) {
                HTREEITEM row =
                    tree.InsertItem("gold " + std::to_string(i) + "\t0\t" + kClose + "\t", root);
                host.SetButtonCell(row, 2, TRUE);
                host.SetItemText(row, 1, "1." + std::to_string(round));
            }
            tree.UnlockWindowUpdate();
            tree.Expand(root, TVE_EXPAND);
            ++rounds;
        }
        refilling = false;
    });
    // Writes a rising tick into the current children's column 1 until refilling ends, racing the
    // deletes and inserts.
    std::thread prices([&] {
        int tick = 0;
        while (refilling) {
            for (HTREEITEM row = tree.GetChildItem(root); row != nullptr;
                 row = tree.GetNextSiblingItem(row)) {
                host.SetItemText(row, 1, "2." + std::to_string(++tick));
            }
        }
    });
    // Each check moves the mouse to x 300, inside column 2's button, at y 20, 27, 34, 41 or 48 for
    // rounds 0 to 4, and reports whether refilling has ended. ui::wait_serving is given 20000 ms.
    const bool done = ui::wait_serving(
        [&] {
            const CPoint at(300, 20 + (rounds * 7) % 200);
            controls_test::view_mouse(tree, QEvent::MouseMove, QPoint(at.x, at.y));
            return !refilling.load();
        },
        20000);
    ui::join_serving(refill);
    ui::join_serving(prices);
    ASSERT_TRUE(done) << "the workers finished";
    // A last round of prices from a worker, with the mouse over a button: every row keeps it.
    std::vector<HTREEITEM> children;
    for (HTREEITEM row = tree.GetChildItem(root); row != nullptr;
         row = tree.GetNextSiblingItem(row)) {
        children.push_back(row);
    }
    // Only the last round's 12 rows remain.
    ASSERT_EQ(children.size(), 12u);
    // A last worker writes 9.i into each row while the interface thread hovers the buttons 20
    // times with a settle after each move. Every row must end with its own 9.i and unchanged
    // button text.
    std::thread last([&] {
        for (size_t i = 0; i < children.size(); ++i) {
            host.SetItemText(children[i], 1, "9." + std::to_string(i));
        }
    });
    for (int i = 0; i < 20; ++i) {
        const CPoint at = tree_point_in(children[static_cast<size_t>(i) % children.size()], 2, 50);
        controls_test::view_mouse(tree, QEvent::MouseMove, QPoint(at.x, at.y));
        controls_test::settle();
    }
    ui::join_serving(last);
    for (size_t i = 0; i < children.size(); ++i) {
        EXPECT_EQ(host.GetItemText(children[i], 1), "9." + std::to_string(i));
        EXPECT_EQ(host.GetItemText(children[i], 2), kClose);
    }
}

// The host made by its class's name: the same control, with its header, tree and columns.
TEST(ColumnTreeClass, IsMadeByItsClassName) {
    // Made from the class name alone and owned by a unique_ptr. It must be a CColumnTreeCtrl and a
    // CStatic, and its window must bring a child tree and header. A single-field row reads back.
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CColumnTreeCtrl"));
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->IsKindOf(RUNTIME_CLASS(CColumnTreeCtrl)));
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CStatic)));
    auto& host = static_cast<CColumnTreeCtrl&>(*made);
    controls_test::CListParent parent;
    ASSERT_TRUE(
        parent.CreateEx(0, "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 200), nullptr, 0));
    ASSERT_TRUE(host.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 180), &parent, kHostId));
    EXPECT_NE(host.GetTreeCtrl().GetSafeHwnd(), 0u);
    EXPECT_NE(host.GetHeaderCtrl().GetSafeHwnd(), 0u);
    EXPECT_EQ(host.InsertColumn(0, "product", HDF_LEFT, 120, 50, -1), 0);
    HTREEITEM row = host.GetTreeCtrl().InsertItem("gold\t");
    EXPECT_EQ(host.GetItemText(row, 0), "gold");
    parent.DestroyWindow();
    controls_test::settle();
}

}  // namespace
