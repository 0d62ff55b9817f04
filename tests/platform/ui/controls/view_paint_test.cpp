// Windows made of scrolling views (trees, headers) that paint themselves through WM_PAINT,
// the scroll range of a view's own bar, and the cursors a window shows.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QImage>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QTreeView>
#include <string>

#include "platform/gdi/dc.h"
#include "platform/gdi/window_dc.h"
#include "platform/ui/controls/header_ctrl.h"
#include "platform/ui/controls/tree_ctrl.h"
#include "platform/ui/desktop/cursor.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

// A tree that paints its whole client area itself: blue, with a red square at client
// (10, 10) and a green one at the bottom-right corner of the client area.
class CSelfPaintedTree : public CTreeCtrl {
public:
    // Counts OnPaint calls; the test only needs at least one.
    int paints = 0;

protected:
    void OnPaint() {
        // The whole client area is filled blue. The red square covers client (10,10) to (14,14)
        // and the green one the last 5 by 5 pixels, which the test samples at (12,12) and 2 pixels
        // in from the bottom-right corner.
        CPaintDC dc(this);
        ++paints;
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, RGB(0, 0, 255));
        dc.FillSolidRect(10, 10, 5, 5, RGB(255, 0, 0));
        dc.FillSolidRect(client.right - 5, client.bottom - 5, 5, 5, RGB(0, 255, 0));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSelfPaintedTree, CTreeCtrl)
ON_WM_PAINT()
END_MESSAGE_MAP()

class CSelfPaintedHeader : public CHeaderCtrl {
protected:
    void OnPaint() {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        // Fills the whole client area with one colour and draws no items. The sample inside the
        // 80-pixel item (x 40) and the one past it (x 150) both show that colour.
        dc.FillSolidRect(&client, RGB(200, 100, 0));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSelfPaintedHeader, CHeaderCtrl)
ON_WM_PAINT()
END_MESSAGE_MAP()

class CCursorTree : public CTreeCtrl {
public:
    int hand_from_x = 100;

protected:
    // Picks the cursor on every move. x 150 is at least hand_from_x and gives the hand; x 20 gives
    // the arrow.
    void OnMouseMove(UINT, CPoint point) {
        SetCursor(LoadCursor(nullptr, point.x >= hand_from_x ? IDC_HAND : IDC_ARROW));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CCursorTree, CTreeCtrl)
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

class ViewPaint : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            parent.CreateEx(0, "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 320, 240), nullptr, 0));
    }
    void TearDown() override {
        parent.DestroyWindow();
        ui_test::flush_deferred();
    }
    CWnd parent;
};

TEST_F(ViewPaint, ATreeThatHandlesPaintDrawsItsViewportInClientCoordinates) {
    CSelfPaintedTree tree;
    ASSERT_TRUE(tree.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 120), &parent, 2));
    tree.InsertItem("row");
    const QImage shot = tree.GetQWidget()->grab().toImage();
    EXPECT_GT(tree.paints, 0);
    CRect client;
    tree.GetClientRect(&client);
    EXPECT_EQ(shot.pixelColor(12, 12), QColor(255, 0, 0));
    EXPECT_EQ(shot.pixelColor(client.right - 2, client.bottom - 2), QColor(0, 255, 0));
    // The centre shows the handler's blue, so the tree's own painting of "row" does not draw over
    // it.
    EXPECT_EQ(shot.pixelColor(client.Width() / 2, client.Height() / 2), QColor(0, 0, 255))
        << "nothing of the tree's own row drawing shows";
}

TEST_F(ViewPaint, AHeaderThatHandlesPaintDrawsItself) {
    CSelfPaintedHeader header;
    ASSERT_TRUE(header.CreateEx(0, "", WS_CHILD | WS_VISIBLE | HDS_BUTTONS, CRect(0, 0, 200, 25),
                                &parent, 1));
    HDITEM item;
    item.mask = HDI_WIDTH | HDI_TEXT;
    item.cxy = 80;
    char title[] = "title";
    item.pszText = title;
    header.InsertItem(0, &item);
    const QImage shot = header.GetQWidget()->grab().toImage();
    EXPECT_EQ(shot.pixelColor(40, 12), QColor(200, 100, 0));
    EXPECT_EQ(shot.pixelColor(150, 20), QColor(200, 100, 0));
}

TEST_F(ViewPaint, ATreeScrollsVerticallyOnlyWithMoreRowsThanItShows) {
    CTreeCtrl tree;
    ASSERT_TRUE(tree.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &parent, 2));
    // Rows of 20 in a 100-pixel-high tree leave room for about five, so 30 rows need a scroll
    // range.
    tree.SetItemHeight(20);
    int low = -1, high = -1;
    tree.GetScrollRange(SB_VERT, &low, &high);
    // Equal low and high mean no vertical range.
    EXPECT_EQ(low, high) << "an empty tree";
    for (int i = 0; i < 30; ++i) {
        tree.InsertItem("row " + std::to_string(i));
    }
    // The range is updated later through the event loop, so the loop runs until it appears.
    ui_test::serve_until([&] {
        tree.GetScrollRange(SB_VERT, &low, &high);
        return low != high;
    });
    EXPECT_EQ(low, 0);
    // With 30 rows the range reaches at least 29, the index of the last row.
    EXPECT_GE(high, 29) << "the range ends with the last row";
    tree.GetScrollRange(SB_HORZ, &low, &high);
    EXPECT_EQ(low, high);
    tree.DeleteAllItems();
    // Clearing the rows collapses the range again, once the event loop has run.
    ui_test::serve_until([&] {
        tree.GetScrollRange(SB_VERT, &low, &high);
        return low == high;
    });
    EXPECT_EQ(low, high);

    CWnd plain;
    ASSERT_TRUE(plain.Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 3));
    plain.GetScrollRange(SB_VERT, &low, &high);
    EXPECT_EQ(high, 0) << "a window that does not scroll";
}

TEST(Cursor, SystemCursorsByIdAndUnknownIds) {
    // cursor_id maps a loaded system cursor back to its ID. Loading the same ID twice gives the
    // same handle, and an ID not recognised, such as 1, gives null.
    EXPECT_EQ(cursor_id(LoadCursor(nullptr, IDC_HAND)), IDC_HAND);
    EXPECT_EQ(cursor_id(LoadCursor(nullptr, IDC_ARROW)), IDC_ARROW);
    EXPECT_EQ(LoadCursor(nullptr, IDC_HAND), LoadCursor(nullptr, IDC_HAND));
    EXPECT_EQ(LoadCursor(nullptr, 1), nullptr);
}

TEST_F(ViewPaint, TheCursorSetWhileTheMouseMovesIsTheOneTheViewShows) {
    CCursorTree tree;
    ASSERT_TRUE(tree.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &parent, 2));
    QWidget* port = static_cast<QAbstractScrollArea*>(tree.GetQWidget())->viewport();
    // Sends a move with no button held, straight and synchronously to the viewport. The tree's
    // handler receives it as a client point.
    const auto move = [port](QPoint at) {
        QMouseEvent e(QEvent::MouseMove, at, port->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(port, &e);
    };
    move(QPoint(150, 20));
    EXPECT_EQ(cursor_id(GetCursor()), IDC_HAND);
    EXPECT_EQ(port->cursor().shape(), Qt::PointingHandCursor);
    move(QPoint(20, 20));
    EXPECT_EQ(cursor_id(GetCursor()), IDC_ARROW);
    EXPECT_EQ(port->cursor().shape(), Qt::ArrowCursor);
    // SetCursor returns the cursor shown before the call, here the arrow from the last move.
    const HCURSOR before = SetCursor(LoadCursor(nullptr, IDC_HAND));
    EXPECT_EQ(cursor_id(before), IDC_ARROW) << "SetCursor answers the cursor before";
}

}  // namespace
