// The list view, the header and the tree view: notifications from simulated input, the sort
// callback, width vetoes, check boxes, owner-drawn rows, custom draw and hit tests.

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QTest>
#include <QTreeView>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/ui/controls/header_ctrl.h"
#include "platform/ui/controls/list_ctrl.h"
#include "platform/ui/controls/tree_ctrl.h"
#include "platform/ui/core/view_widget.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;
using log_t = std::vector<std::string>;

constexpr UINT kViewList = 200, kViewHeader = 201, kViewTree = 202;

// CViewsParent handles these IDs, so each test must create its control with the matching one.
// NM_CLICK and NM_CUSTOMDRAW are mapped for both kViewList and kViewTree, so the ID alone decides
// which handler runs.
class CViewsParent : public CWnd {
public:
    // Handlers append in arrival order, and the tests compare the whole vector, so both the order
    // and the count of notifications matter.
    log_t log;
    LRESULT width_answer = 0;  // HDN_ITEMCHANGING: nonzero refuses
    int width_override = -1;   // HDN_ITEMCHANGING: a width to put in the request
    // Returned from TVN_ITEMEXPANDING. The tree test sets it to 1 and expects the item to stay
    // collapsed with no TVN_ITEMEXPANDED.
    LRESULT expand_answer = 0;
    LRESULT custom_answer = CDRF_DODEFAULT;

protected:
    // Logs the row and the column of the click. A click in the middle of column 1 of row 1 gives
    // "NM_CLICK 1 1".
    void OnListClick(NMHDR* h, LRESULT*) {
        auto* nm = reinterpret_cast<NMITEMACTIVATE*>(h);
        log.push_back("NM_CLICK " + std::to_string(nm->iItem) + " " + std::to_string(nm->iSubItem));
    }
    void OnItemChanged(NMHDR* h, LRESULT*) {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
        // XOR keeps only the bits that changed, and the mask drops all but the state-image bits,
        // so selection and focus changes are never logged. The state image index sits in bits 12
        // to 15, so shifting by 12 gives 1 for an unchecked box and 2 for a checked one, which the
        // log shows as "1->2".
        if ((nm->uOldState ^ nm->uNewState) & LVIS_STATEIMAGEMASK) {
            log.push_back("LVN_ITEMCHANGED " + std::to_string(nm->iItem) + " image " +
                          std::to_string(nm->uOldState >> 12) + "->" +
                          std::to_string(nm->uNewState >> 12));
        }
    }
    void OnColumnClick(NMHDR* h, LRESULT*) {
        log.push_back("LVN_COLUMNCLICK " +
                      std::to_string(reinterpret_cast<NMLISTVIEW*>(h)->iSubItem));
    }
    // Logs the width the header asked for before any override. The override is written into the
    // request itself, so the header applies the parent's width rather than its own. A nonzero
    // width_answer refuses the change altogether.
    void OnHeaderChanging(NMHDR* h, LRESULT* result) {
        auto* nm = reinterpret_cast<NMHEADER*>(h);
        log.push_back("HDN_ITEMCHANGING " + std::to_string(nm->iItem) + " " +
                      std::to_string(nm->pitem->cxy));
        // The default of -1 leaves the request untouched.
        if (width_override >= 0) {
            nm->pitem->cxy = width_override;
        }
        *result = width_answer;
    }
    void OnHeaderChanged(NMHDR* h, LRESULT*) {
        auto* nm = reinterpret_cast<NMHEADER*>(h);
        log.push_back("HDN_ITEMCHANGED " + std::to_string(nm->iItem) + " " +
                      std::to_string(nm->pitem->cxy));
    }
    void OnHeaderClick(NMHDR* h, LRESULT*) {
        log.push_back("HDN_ITEMCLICK " + std::to_string(reinterpret_cast<NMHEADER*>(h)->iItem));
    }
    // The action is logged as a number. An expand shows as 2, the value of TVE_EXPAND.
    void OnExpanding(NMHDR* h, LRESULT* result) {
        log.push_back("TVN_ITEMEXPANDING " +
                      std::to_string(reinterpret_cast<NMTREEVIEW*>(h)->action));
        *result = expand_answer;
    }
    void OnExpanded(NMHDR* h, LRESULT*) {
        log.push_back("TVN_ITEMEXPANDED " +
                      std::to_string(reinterpret_cast<NMTREEVIEW*>(h)->action));
    }
    void OnTreeClick(NMHDR*, LRESULT*) { log.push_back("NM_CLICK tree"); }
    // Asks for item notifications at prepaint, then for a post-paint notice for each item. At
    // post-paint it draws a 4-pixel red bar over the row's left edge and counts the call, so
    // post_paints equals the number of rows painted.
    void OnTreeDraw(NMHDR* h, LRESULT* result) {
        auto* cd = reinterpret_cast<NMTVCUSTOMDRAW*>(h);
        switch (cd->nmcd.dwDrawStage) {
            case CDDS_PREPAINT: *result = CDRF_NOTIFYITEMDRAW; break;
            case CDDS_ITEMPREPAINT: *result = CDRF_NOTIFYPOSTPAINT; break;
            case CDDS_ITEMPOSTPAINT: {
                // The owner draws over the row: a red bar at the row's left.
                CDC dc;
                // The HDC belongs to the control's paint. dc only borrows it between Attach and
                // Detach.
                dc.Attach(cd->nmcd.hdc);
                dc.FillSolidRect(cd->nmcd.rc.left, cd->nmcd.rc.top, 4,
                                 cd->nmcd.rc.bottom - cd->nmcd.rc.top, RGB(255, 0, 0));
                dc.Detach();
                ++post_paints;
                break;
            }
            default: break;
        }
    }
    // Asks for item notifications, then for one notification per cell. It records each column
    // index it is asked about and gives column 1 a blue text background. The custom-draw test
    // reads that blue back from a pixel of the cell.
    void OnListDraw(NMHDR* h, LRESULT* result) {
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(h);
        switch (cd->nmcd.dwDrawStage) {
            case CDDS_PREPAINT: *result = CDRF_NOTIFYITEMDRAW; break;
            case CDDS_ITEMPREPAINT: *result = CDRF_NOTIFYSUBITEMDRAW; break;
            // The cell stage combines both flags, so this case matches only cell notifications,
            // never a plain item prepaint.
            case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
                sub_items.push_back(cd->iSubItem);
                if (cd->iSubItem == 1) {
                    cd->clrTextBk = RGB(0, 0, 255);
                }
                break;
            default: break;
        }
    }

    DECLARE_MESSAGE_MAP()

public:
    int post_paints = 0;
    std::vector<int> sub_items;
};

BEGIN_MESSAGE_MAP(CViewsParent, CWnd)
ON_NOTIFY(NM_CLICK, kViewList, &CViewsParent::OnListClick)
ON_NOTIFY(LVN_ITEMCHANGED, kViewList, &CViewsParent::OnItemChanged)
ON_NOTIFY(LVN_COLUMNCLICK, kViewList, &CViewsParent::OnColumnClick)
ON_NOTIFY(NM_CUSTOMDRAW, kViewList, &CViewsParent::OnListDraw)
ON_NOTIFY(HDN_ITEMCHANGING, kViewHeader, &CViewsParent::OnHeaderChanging)
ON_NOTIFY(HDN_ITEMCHANGED, kViewHeader, &CViewsParent::OnHeaderChanged)
ON_NOTIFY(HDN_ITEMCLICK, kViewHeader, &CViewsParent::OnHeaderClick)
ON_NOTIFY(TVN_ITEMEXPANDING, kViewTree, &CViewsParent::OnExpanding)
ON_NOTIFY(TVN_ITEMEXPANDED, kViewTree, &CViewsParent::OnExpanded)
ON_NOTIFY(NM_CLICK, kViewTree, &CViewsParent::OnTreeClick)
ON_NOTIFY(NM_CUSTOMDRAW, kViewTree, &CViewsParent::OnTreeDraw)
END_MESSAGE_MAP()

// A header 25 pixels high, as the column tree's is.
class CTallHeader : public CHeaderCtrl {
protected:
    LRESULT OnLayout(WPARAM, LPARAM lParam) {
        // The header computes its default layout first. The override then only corrects the
        // height.
        const LRESULT result = Default();
        auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
        // Moves the top of the area left below the header by the difference in height. If the
        // default height were 20, the area would start 5 pixels lower, so the header takes exactly
        // 25.
        layout->prc->top += 25 - layout->pwpos->cy;
        layout->pwpos->cy = 25;
        return result;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTallHeader, CHeaderCtrl)
ON_MESSAGE(HDM_LAYOUT, &CTallHeader::OnLayout)
END_MESSAGE_MAP()

// Owner-drawn rows of 18 pixels; records what it was asked to draw.
class COwnerList : public CListCtrl {
public:
    // One DrawItem call: the item, the owner-draw state flags and the rectangle, in client
    // coordinates.
    struct drawn {
        UINT item;
        UINT state;
        RECT rc;
    };
    std::vector<drawn> rows;
    // Every row is 18 pixels high. The test checks this height and that row 1 starts where row 0
    // ends.
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override { mis->itemHeight = 18; }
    void DrawItem(LPDRAWITEMSTRUCT dis) override {
        // In a void function ASSERT_NE only returns from DrawItem. A call without a DC therefore
        // records no row, and the test's count of 3 fails.
        ASSERT_NE(dis->hDC, nullptr);
        rows.push_back({dis->itemID, dis->itemState, dis->rcItem});
    }
};

class ControlsViews : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            parent.CreateEx(0, "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 400), nullptr, 0));
        // Makes the parent the active window, so focus given to a child is that of the active
        // window. The owner-drawn test reads that focus back as ODS_FOCUS.
        QApplication::setActiveWindow(parent.GetQWidget());
    }
    void TearDown() override {
        // The parent is destroyed first; flush_deferred then runs with no window left.
        parent.DestroyWindow();
        ui_test::flush_deferred();
    }
    // Creates a report-style list with ID kViewList, so its notifications reach the parent's list
    // handlers. Its two columns are each 100 wide. Its ASSERTs return only from this helper, so a
    // failed creation lets the calling test go on.
    void make_list(CListCtrl& list, DWORD style = 0) {
        ASSERT_TRUE(list.CreateEx(0, "", WS_CHILD | WS_VISIBLE | LVS_REPORT | style,
                                  CRect(0, 0, 400, 300), &parent, kViewList));
        ASSERT_EQ(list.InsertColumn(0, "code", LVCFMT_LEFT, 100), 0);
        ASSERT_EQ(list.InsertColumn(1, "price", LVCFMT_RIGHT, 100), 1);
    }
    CViewsParent parent;
};

// Sorts by the item data as numbers, largest first.
int descending(LPARAM a, LPARAM b, LPARAM sign) {
    // sign is the value passed to SortItems. With sign 1, a=10 and b=50 returns 1, so 10 goes
    // after 50 and the order is largest first. With sign -1 every answer flips and the order
    // becomes smallest first.
    return a < b ? static_cast<int>(sign) : a > b ? -static_cast<int>(sign) : 0;
}

TEST_F(ControlsViews, SortThroughTheCallbackFollowsTheComparator) {
    CListCtrl list;
    make_list(list);
    // The comparator receives the item data set below, not the row indexes or the text.
    const int values[] = {30, 10, 50, 20, 40};
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(list.InsertItem(i, "r" + std::to_string(values[i])), i);
        list.SetItemText(i, 1, std::to_string(values[i]));
        list.SetItemData(i, static_cast<DWORD_PTR>(values[i]));
    }
    // Row 2 holds 50. After the descending sort it becomes row 0, which is where the selection is
    // expected.
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);  // the row of 50
    ASSERT_TRUE(list.SortItems(&descending, 1));
    std::vector<std::string> order;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        order.push_back(list.GetItemText(i, 1));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"50", "40", "30", "20", "10"}));
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 0) << "the selection moves with its row";
    // -1 cast to DWORD_PTR reaches the comparator as a sign of -1. The order becomes ascending:
    // r10 comes first and row 4 holds 50.
    ASSERT_TRUE(list.SortItems(&descending, static_cast<DWORD_PTR>(-1)));
    EXPECT_EQ(list.GetItemText(0, 0), "r10");
    EXPECT_EQ(list.GetItemData(4), 50u);
}

TEST_F(ControlsViews, ClicksReportRowColumnCheckBoxesAndTitles) {
    CListCtrl list;
    make_list(list);
    // Check boxes give each row a state image, which starts unchecked (index 1).
    list.SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    list.InsertItem(0, "XAUCNY");
    list.InsertItem(1, "XAGCNY");
    list.SetItemText(1, 1, "5.10");
    EXPECT_FALSE(list.GetCheck(1));

    RECT cell{};
    ASSERT_TRUE(list.GetSubItemRect(1, 1, LVIR_LABEL, cell));
    QWidget* port = static_cast<QTreeView*>(list.GetQWidget())->viewport();
    // GetSubItemRect answers in the list widget's client coordinates, while QTest clicks in
    // viewport coordinates. Subtracting the viewport's position converts one into the other.
    const QPoint offset = port->pos();  // the client point (0, 0) in the list widget
    const QPoint inside((cell.left + cell.right) / 2 - offset.x(),
                        (cell.top + cell.bottom) / 2 - offset.y());
    QTest::mouseClick(port, Qt::LeftButton, {}, inside);
    LVHITTESTINFO hit;
    // SubItemHitTest takes the client point, not the viewport point, so the unconverted centre of
    // the cell is used here.
    hit.pt = POINT{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    EXPECT_EQ(list.SubItemHitTest(&hit), 1);
    EXPECT_EQ(hit.iSubItem, 1);

    // The check box of row 1, at the left of its first cell.
    QStyleOptionViewItem option;
    // Only the width of the indicator rectangle is used, taken from a default style option. The
    // click lands half that width plus 3 pixels inside the left edge of row 1's first cell, which
    // is over the box.
    const QRect first =
        static_cast<QTreeView*>(list.GetQWidget())
            ->visualRect(static_cast<QTreeView*>(list.GetQWidget())->model()->index(1, 0));
    const QRect box =
        list.GetQWidget()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option);
    QTest::mouseClick(port, Qt::LeftButton, {},
                      QPoint(first.left() + box.width() / 2 + 3, first.center().y()));
    // The box click logs "NM_CLICK 1 0" and then the image change "1->2".
    EXPECT_TRUE(list.GetCheck(1));
    // Clearing the check through code also notifies, and logs "2->1".
    list.SetCheck(1, FALSE);

    auto* header = static_cast<QHeaderView*>(list.GetHeaderCtrl()->GetQWidget());
    // Clicks 20 pixels into section 1 of the list's own header. The expected log holds only the
    // list's LVN_COLUMNCLICK 1 and no HDN line.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 20, 5));

    EXPECT_EQ(parent.log, (log_t{"NM_CLICK 1 1", "NM_CLICK 1 0", "LVN_ITEMCHANGED 1 image 1->2",
                                 "LVN_ITEMCHANGED 1 image 2->1", "LVN_COLUMNCLICK 1"}));
}

TEST_F(ControlsViews, OwnerDrawnRowsAreMeasuredAndDrawnWithTheirStates) {
    COwnerList list;
    make_list(list, LVS_OWNERDRAWFIXED | LVS_SINGLESEL);
    for (int i = 0; i < 3; ++i) {
        list.InsertItem(i, "row" + std::to_string(i));
    }
    // LVS_SINGLESEL allows one selected row; row 1 takes both selection and focus.
    list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    list.SetFocus();
    RECT r0{}, r1{};
    list.GetItemRect(0, &r0, LVIR_BOUNDS);
    list.GetItemRect(1, &r1, LVIR_BOUNDS);
    EXPECT_EQ(r0.bottom - r0.top, 18);
    EXPECT_EQ(r1.top, r0.bottom);
    // grab() paints the list offscreen. With the owner-draw style that makes one DrawItem call for
    // each of the three rows, all of which fit in the 300-pixel height.
    list.GetQWidget()->grab();
    ASSERT_EQ(list.rows.size(), 3u);
    EXPECT_EQ(list.rows[0].state, 0u);
    // Selected and focused list states reach DrawItem as the ODS flags. Row 0, with neither, gets
    // 0.
    EXPECT_EQ(list.rows[1].state, ODS_SELECTED | ODS_FOCUS);
    EXPECT_EQ(list.rows[1].rc.top, r1.top) << "drawn where the row is, in client coordinates";
}

TEST_F(ControlsViews, CustomDrawAsksPerCellAndPaintsItsColours) {
    CListCtrl list;
    make_list(list);
    list.InsertItem(0, "a");
    list.SetItemText(0, 1, "1.00");
    const QImage shot = list.GetQWidget()->grab().toImage();
    // One cell notification per column of the single row, in column order.
    EXPECT_EQ(parent.sub_items, (std::vector<int>{0, 1}));
    RECT cell{};
    list.GetSubItemRect(0, 1, LVIR_BOUNDS, cell);
    // Client coordinates are the list widget's own.
    EXPECT_EQ(shot.pixelColor(cell.left + 3, cell.top + 2), QColor(0, 0, 255));
}

TEST_F(ControlsViews, VetoedHeaderDragKeepsTheWidthAndAChangedOneLands) {
    CTallHeader header;
    ASSERT_TRUE(header.CreateEx(0, "", WS_CHILD | WS_VISIBLE | HDS_BUTTONS | HDS_FULLDRAG,
                                CRect(0, 0, 300, 30), &parent, kViewHeader));
    // The same text is written into both columns and read back from column 1 below.
    std::string title = "\xBA\xCF\xD4\xBC\xBA\xC5";  // 合约号
    HDITEM item;
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
    item.pszText = title.data();
    item.cxy = 100;
    item.fmt = HDF_CENTER;
    // Inserting the same item twice makes two 100-pixel columns. The divider between them sits at
    // x 100, which is why the drag starts at 99.
    ASSERT_EQ(header.InsertItem(0, &item), 0);
    ASSERT_EQ(header.InsertItem(1, &item), 1);
    auto* view = static_cast<QHeaderView*>(header.GetQWidget());
    // 25 comes from the HDM_LAYOUT override in CTallHeader.
    EXPECT_EQ(view->sizeHint().height(), 25);
    EXPECT_TRUE(parent.log.empty()) << "inserting does not ask";

    // Dragging the divider between the two columns 30 pixels to the right.
    auto drag = [view](int from, int to) {
        // Press, move and release are sent straight to the viewport with sendEvent, so the whole
        // drag and its notifications finish before the lambda returns. The move carries the left
        // button as held, which makes it a drag.
        QWidget* port = view->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(from, 10),
                          port->mapToGlobal(QPointF(from, 10)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(port, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(to, 10), port->mapToGlobal(QPointF(to, 10)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(port, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to, 10),
                            port->mapToGlobal(QPointF(to, 10)), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(port, &release);
    };
    // The drag asks for 130 (100 plus 30); the parent refuses, so the width stays 100.
    parent.width_answer = 1;
    drag(99, 129);
    HDITEM width;
    width.mask = HDI_WIDTH;
    header.GetItem(0, &width);
    EXPECT_EQ(width.cxy, 100) << "refused";

    parent.width_answer = 0;
    // The drag asks for 130 again. The parent rewrites the request to 150, and the header applies
    // 150.
    parent.width_override = 150;
    drag(99, 129);
    header.GetItem(0, &width);
    EXPECT_EQ(width.cxy, 150) << "changed by the parent";

    char back[32] = {};
    HDITEM text;
    text.mask = HDI_TEXT | HDI_FORMAT;
    text.pszText = back;
    // cchTextMax bounds the copy into back. The text must come back byte for byte, and the format
    // must come back unchanged.
    text.cchTextMax = sizeof back;
    ASSERT_TRUE(header.GetItem(1, &text));
    EXPECT_EQ(std::string(back), title);
    EXPECT_EQ(text.fmt, HDF_CENTER);

    // The drags left HDN_ITEMCHANGING and HDN_ITEMCHANGED lines in the log. Column 0 is now 150
    // wide, so x 200 lies in column 1 (150 to 249).
    parent.log.clear();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(200, 10));
    EXPECT_EQ(parent.log, (log_t{"HDN_ITEMCLICK 1"}));
}

TEST_F(ControlsViews, HeaderDragAsksAndReports) {
    CHeaderCtrl header;
    ASSERT_TRUE(
        header.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 30), &parent, kViewHeader));
    HDITEM item;
    item.mask = HDI_WIDTH;
    item.cxy = 80;
    // Inserting the first item logs nothing. Only the SetItem below asks and reports.
    header.InsertItem(0, &item);
    item.cxy = 120;
    EXPECT_TRUE(header.SetItem(0, &item));
    // A change made through code also asks first and then reports, both with the new width of 120.
    EXPECT_EQ(parent.log, (log_t{"HDN_ITEMCHANGING 0 120", "HDN_ITEMCHANGED 0 120"}));
}

// A known layout: two top-level items, the first with two children.
struct tree_fixture {
    HTREEITEM cny, usd, child1, child2;
};

// Two roots are added in call order. child2 is added after child1 but at TVI_FIRST, so child2
// comes first among cny's children.
tree_fixture fill(CTreeCtrl& tree) {
    tree_fixture f;
    f.cny = tree.InsertItem("\xC8\xCB\xC3\xF1\xB1\xD2\xD5\xCB\xBB\xA7");  // 人民币账户
    f.usd = tree.InsertItem("\xC3\xC0\xD4\xAA\xD5\xCB\xBB\xA7");          // 美元账户
    f.child1 = tree.InsertItem("XAUCNY\t1\t", f.cny);
    f.child2 = tree.InsertItem("XAGCNY\t2\t", f.cny, TVI_FIRST);
    return f;
}

TEST_F(ControlsViews, TreeExpandByClickAsksThenReportsAndCanBeRefused) {
    CTreeCtrl tree;
    ASSERT_TRUE(tree.CreateEx(0, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT,
                              CRect(0, 0, 300, 200), &parent, kViewTree));
    const tree_fixture f = fill(tree);
    EXPECT_EQ(tree.GetChildItem(f.cny), f.child2) << "inserted first";
    EXPECT_EQ(tree.GetNextSiblingItem(f.child2), f.child1);
    EXPECT_EQ(tree.GetParentItem(f.child1), f.cny);
    EXPECT_EQ(tree.GetNextSiblingItem(f.cny), f.usd);
    // The count includes both children, even though cny is collapsed.
    EXPECT_EQ(tree.GetCount(), 4u);

    RECT label{};
    ASSERT_TRUE(tree.GetItemRect(f.cny, &label, TRUE));
    auto* view = static_cast<QTreeView*>(tree.GetQWidget());
    // The point lies half an indent step to the left of the label. That is the centre of the step
    // where TVS_HASBUTTONS with TVS_LINESATROOT puts a root's button, as the hit test below
    // confirms.
    const QPoint button(label.left - view->indentation() / 2, (label.top + label.bottom) / 2);
    UINT flags = 0;
    EXPECT_EQ(tree.HitTest(CPoint(button.x(), button.y()), &flags), f.cny);
    EXPECT_EQ(flags, TVHT_ONITEMBUTTON);

    parent.expand_answer = 1;
    // Refused: TVN_ITEMEXPANDING comes before NM_CLICK, and no TVN_ITEMEXPANDED follows.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button);
    EXPECT_EQ(tree.GetItemState(f.cny, TVIS_EXPANDED), 0u) << "refused";
    parent.expand_answer = 0;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, button);
    EXPECT_EQ(tree.GetItemState(f.cny, TVIS_EXPANDED), TVIS_EXPANDED);
    EXPECT_EQ(parent.log, (log_t{"TVN_ITEMEXPANDING 2", "NM_CLICK tree", "TVN_ITEMEXPANDING 2",
                                 "TVN_ITEMEXPANDED 2", "NM_CLICK tree"}));
    // Once expanded, the next visible row is cny's first child, child2.
    EXPECT_EQ(tree.GetNextVisibleItem(f.cny), f.child2);
}

TEST_F(ControlsViews, TreeHitTestsOnAKnownLayout) {
    CTreeCtrl tree;
    ASSERT_TRUE(tree.CreateEx(
        0, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_FULLROWSELECT,
        CRect(0, 0, 300, 200), &parent, kViewTree));
    const tree_fixture f = fill(tree);
    tree.SetItemHeight(24);
    tree.Expand(f.cny, TVE_EXPAND);
    // Expanding through code sends neither TVN_ITEMEXPANDING nor TVN_ITEMEXPANDED.
    EXPECT_TRUE(parent.log.empty()) << "Expand does not notify";
    EXPECT_EQ(tree.GetItemHeight(), 24);

    RECT root{}, child{};
    ASSERT_TRUE(tree.GetItemRect(f.cny, &root, TRUE));
    ASSERT_TRUE(tree.GetItemRect(f.child2, &child, TRUE));
    EXPECT_EQ(root.bottom - root.top, 24);
    EXPECT_EQ(child.top, root.bottom) << "the first child follows its parent";
    EXPECT_EQ(child.left - root.left, static_cast<int>(tree.GetIndent()))
        << "one indent step deeper";

    struct row {
        const char* where;
        POINT pt;
        HTREEITEM item;
        UINT flags;
    };
    const int y0 = (root.top + root.bottom) / 2;
    const int y1 = (child.top + child.bottom) / 2;
    // The right-of-root row expects TVHT_ONITEMRIGHT because of TVS_FULLROWSELECT. child2 has no
    // children and so no button, which makes 5 pixels left of its label count as indent. Four
    // expanded rows of 24 take 96 pixels, so y 190 lies below every item and gives no item.
    const row rows[] = {
        {"root label", {root.left + 3, y0}, f.cny, TVHT_ONITEMLABEL},
        {"root button", {root.left - 5, y0}, f.cny, TVHT_ONITEMBUTTON},
        {"right of root", {root.right + 20, y0}, f.cny, TVHT_ONITEMRIGHT},
        {"child indent",
         {child.left - static_cast<int>(tree.GetIndent()) - 2, y1},
         f.child2,
         TVHT_ONITEMINDENT},
        {"child without children", {child.left - 5, y1}, f.child2, TVHT_ONITEMINDENT},
        {"child label", {child.left + 2, y1}, f.child2, TVHT_ONITEMLABEL},
        {"below the items", {10, 190}, nullptr, TVHT_NOWHERE},
    };
    for (const row& r : rows) {
        TVHITTESTINFO info;
        info.pt = r.pt;
        EXPECT_EQ(tree.HitTest(&info), r.item) << r.where;
        EXPECT_EQ(info.flags, r.flags) << r.where;
    }
    // After a delete the handle is refused: the text reads back empty and SetItemText fails.
    tree.DeleteItem(f.child1);
    EXPECT_EQ(tree.GetItemText(f.child1), "") << "a deleted item's handle is refused";
    EXPECT_FALSE(tree.SetItemText(f.child1, "x"));
}

// A refill clears thousands of rows at once: the children of an item go in one step (one
// removal the view takes, from a worker one round trip), each shown to the caller while its
// handle still names it; the other rows stay.
TEST_F(ControlsViews, TreeDeletesAnItemsChildrenInOneStep) {
    CTreeCtrl tree;
    ASSERT_TRUE(tree.CreateEx(0, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT,
                              CRect(0, 0, 300, 200), &parent, kViewTree));
    const tree_fixture f = fill(tree);
    // A child under a different root, to show that only cny's children are removed.
    const HTREEITEM usd_child = tree.InsertItem("EURUSD\t3\t", f.usd);
    tree.Expand(f.cny, TVE_EXPAND);
    int removals = 0;
    // rowsRemoved fires once for each removal the model makes. The test expects one signal for
    // both children.
    QObject::connect(static_cast<QTreeView*>(tree.GetQWidget())->model(),
                     &QAbstractItemModel::rowsRemoved, [&] { ++removals; });
    std::vector<std::string> seen;
    // The delete runs on a worker thread. The callback reads each child's text while its handle is
    // still valid, in sibling order, so child2 comes before child1.
    ui_test::run_worker([&] {
        EXPECT_TRUE(tree.DeleteChildItems(
            f.cny, [&](HTREEITEM child) { seen.push_back(tree.GetItemText(child)); }));
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"XAGCNY\t2\t", "XAUCNY\t1\t"}));
    EXPECT_EQ(removals, 1);
    EXPECT_EQ(tree.GetChildItem(f.cny), nullptr);
    EXPECT_EQ(tree.GetItemText(f.child1), "") << "a deleted child's handle is refused";
    // cny, usd and usd_child remain.
    EXPECT_EQ(tree.GetCount(), 3u);
    EXPECT_EQ(tree.GetChildItem(f.usd), usd_child);
    RECT cny_row{}, usd_row{};
    ASSERT_TRUE(tree.GetItemRect(f.cny, &cny_row, FALSE));
    ASSERT_TRUE(tree.GetItemRect(f.usd, &usd_row, FALSE));
    // cny is still expanded but has no children left, so usd's row starts right at cny's bottom.
    EXPECT_EQ(usd_row.top, cny_row.bottom) << "right below the emptied root";

    // Edge cases: an item with no children succeeds, a deleted item fails, and TVI_ROOT removes
    // every item.
    EXPECT_TRUE(tree.DeleteChildItems(f.cny)) << "an item without children";
    EXPECT_FALSE(tree.DeleteChildItems(f.child1)) << "a deleted item";
    EXPECT_TRUE(tree.DeleteChildItems(TVI_ROOT));
    EXPECT_EQ(tree.GetCount(), 0u);
    EXPECT_EQ(tree.GetRootItem(), nullptr);
}

TEST_F(ControlsViews, TreeRowsCanBeDrawnOverByTheOwner) {
    CTreeCtrl tree;
    ASSERT_TRUE(
        tree.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &parent, kViewTree));
    const tree_fixture f = fill(tree);
    const QImage shot = tree.GetQWidget()->grab().toImage();
    // Without TVS_HASBUTTONS, and with cny collapsed, only the two roots are visible, so the
    // owner's post-paint runs twice.
    EXPECT_EQ(parent.post_paints, 2) << "the two visible rows";
    RECT row{};
    tree.GetItemRect(f.usd, &row, FALSE);
    // The bar is 4 pixels wide from the row's left edge, so x 1 is red and x 10 is not.
    EXPECT_EQ(shot.pixelColor(1, (row.top + row.bottom) / 2), QColor(255, 0, 0));
    EXPECT_NE(shot.pixelColor(10, (row.top + row.bottom) / 2), QColor(255, 0, 0));
}

// A worker fills a visible list and tree row by row. The views lay their rows out and
// repaint at most about once per layout pause, not once per row, and whatever asks for the
// rows' places right after the fill (an item's rectangle, a hit test, scrolling) finds every
// row in place. The bound follows the fill's own duration: on a loaded machine a round trip
// may outlast the pause, and a repaint after each such row is what the pause allows.
TEST_F(ControlsViews, RowsFilledFromAWorkerAreInPlaceWithoutARepaintPerRow) {
    CListCtrl list;
    make_list(list);
    CTreeCtrl tree;
    // Placed below the 300-pixel-high list, so both views are visible while they fill.
    ASSERT_TRUE(tree.CreateEx(0, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS,
                              CRect(0, 310, 300, 390), &parent, kViewTree));
    // Counts paint events on each viewport during the fill.
    ui_test::event_counter list_paints(
        static_cast<QAbstractScrollArea*>(list.GetQWidget())->viewport(), &ui_test::is_paint);
    ui_test::event_counter tree_paints(
        static_cast<QAbstractScrollArea*>(tree.GetQWidget())->viewport(), &ui_test::is_paint);
    constexpr int kRows = 400;
    HTREEITEM last = nullptr;
    QElapsedTimer fill;
    fill.start();
    ui_test::run_worker([&] {
        const HTREEITEM root = tree.InsertItem("root");
        for (int i = 0; i < kRows; ++i) {
            list.InsertItem(i, "r" + std::to_string(i));
            list.SetItemText(i, 1, std::to_string(i));
            last = tree.InsertItem("t" + std::to_string(i), root);
            if (i == 0) {
                // Expanding after the first child makes every later child arrive in an expanded
                // root, so each one is a visible row.
                EXPECT_TRUE(tree.Expand(root, TVE_EXPAND));  // the rest arrive in view
            }
        }
    });
    // Two repaints a pause (the layout's and one asked before it was owed), and the last one.
    const auto pauses = fill.elapsed() / ui::wnd_item_view<QTreeView>::layout_pause_ms;
    const qint64 most_paints = 2 * pauses + 4;
    EXPECT_LE(list_paints.count, most_paints) << fill.elapsed() << " ms";
    EXPECT_LE(tree_paints.count, most_paints) << fill.elapsed() << " ms";
    CRect first, end;
    ASSERT_TRUE(list.GetItemRect(0, &first, LVIR_BOUNDS));
    ASSERT_TRUE(list.GetItemRect(kRows - 1, &end, LVIR_BOUNDS));
    // All rows share one height and follow each other without gaps, so the last row starts 399 row
    // heights below the first.
    EXPECT_EQ(end.top - first.top, (kRows - 1) * first.Height());
    // A point one and a half rows below the first row's top falls in row 1.
    EXPECT_EQ(list.HitTest(CPoint(10, first.top + first.Height() * 3 / 2)), 1);
    EXPECT_TRUE(list.EnsureVisible(kRows - 1, FALSE));
    // Scrolling to row 399 puts the top row beyond row 200.
    EXPECT_GT(list.GetTopIndex(), kRows / 2);
    CRect tree_row;
    ASSERT_TRUE(tree.GetItemRect(last, &tree_row, FALSE));
    EXPECT_GT(tree_row.top, 0) << "the last row was laid out below the root";
    // Lets the event loop run for 100 ms, so the paint held back during the fill arrives.
    ui_test::serve_for(100);
    EXPECT_GT(list_paints.count, 0);
}

TEST_F(ControlsViews, ListAndTreeCallsWorkFromAWorker) {
    CListCtrl list;
    make_list(list);
    CTreeCtrl tree;
    ASSERT_TRUE(
        tree.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(0, 310, 300, 390), &parent, kViewTree));
    ui_test::run_worker([&] {
        HTREEITEM top = tree.InsertItem("top");
        for (int i = 0; i < 50; ++i) {
            // Calls made from the worker return real results, just as they do from the GUI thread:
            // each insert answers with its index, and text reads back at once.
            EXPECT_EQ(list.InsertItem(i, std::to_string(i)), i);
            EXPECT_TRUE(list.SetItemText(i, 1, "p" + std::to_string(i)));
            HTREEITEM child = tree.InsertItem("c", top);
            EXPECT_TRUE(tree.SetItemText(child, "c" + std::to_string(i)));
        }
        EXPECT_EQ(list.GetItemText(49, 1), "p49");
        EXPECT_EQ(list.GetItemCount(), 50);
        list.SetCheck(3, TRUE);
        EXPECT_EQ(tree.GetItemText(tree.GetChildItem(top)), "c0");
        // Deleting top also removes its 50 children, so the count drops to 0.
        EXPECT_TRUE(tree.DeleteItem(top));
        EXPECT_EQ(tree.GetCount(), 0u);
        EXPECT_TRUE(list.DeleteAllItems());
    });
    // Read from the main thread after the worker has returned.
    EXPECT_EQ(list.GetItemCount(), 0);
}

}  // namespace
