// The flat splitter: the main window's layout of three rows, the middle one split in two
// columns, keeps its fixed heights and widths when the window changes size.

#include <gtest/gtest.h>

#include <QWidget>

#include "platform/kits/flat_splitter_wnd.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

// The thickness between adjacent panes. Every expected position below adds one bar for each pane
// boundary it crosses.
constexpr int bar = CFlatSplitterWnd::bar_size;

class FlatSplitter : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            frame.CreateEx(0, "frame", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1400, 800), nullptr, 0));
        ASSERT_TRUE(outer.CreateStatic(&frame, 3, 1));
        ASSERT_TRUE(
            inner.CreateStatic(&outer, 1, 2, WS_CHILD | WS_VISIBLE, outer.IdFromRowCol(1, 0)));
        const int W = 1400, H = 800;
        ASSERT_TRUE(outer.CreateView(0, 0, &toolbar, CSize(W, 50)));
        ASSERT_TRUE(outer.CreateView(2, 0, &bottom, CSize(W, H - 368)));
        ASSERT_TRUE(inner.CreateView(0, 0, &prices, CSize(825, 368)));
        ASSERT_TRUE(inner.CreateView(0, 1, &accounts, CSize(W - 825, 184)));
        // The heights fixed here are 38, 368 and the rest. The CSize given to CreateView is only a
        // starting size: the toolbar ends up 38 high, not 50.
        outer.SetRowInfo(0, 38, 0);
        outer.SetRowInfo(1, 368, 0);
        outer.SetRowInfo(2, H - 368 - 38, 0);
        inner.SetColumnInfo(0, 825, 0);
        outer.RecalcLayout();
        inner.RecalcLayout();
    }
    void TearDown() override {
        frame.DestroyWindow();
        ui_test::flush_deferred();
    }
    // The Qt geometry is relative to the parent widget, so inner panes are checked against the
    // inner splitter's origin.
    static QRect place(const CWnd& w) { return w.GetQWidget()->geometry(); }

    CWnd frame, toolbar, bottom, prices, accounts;
    CFlatSplitterWnd outer, inner;
};

TEST_F(FlatSplitter, RowsAndColumnsKeepTheirSizesThroughResizes) {
    struct row {
        int width, height;
        int bottom_height, accounts_width;
    };
    // At 1400 by 800 the bottom row gets 800 - 38 - 368 - 2 * bar, what is left after the two
    // fixed rows and two bars. The accounts column gets 1400 - 825 - bar.
    const row rows[] = {
        {1400, 800, 800 - 38 - 368 - 2 * bar, 1400 - 825 - bar},
        {1600, 900, 900 - 38 - 368 - 2 * bar, 1600 - 825 - bar},
        {1300, 700, 700 - 38 - 368 - 2 * bar, 1300 - 825 - bar},
    };
    for (const row& r : rows) {
        outer.MoveWindow(0, 0, r.width, r.height);
        EXPECT_EQ(place(toolbar), QRect(0, 0, r.width, 38));
        EXPECT_EQ(place(inner), QRect(0, 38 + bar, r.width, 368));
        EXPECT_EQ(place(bottom), QRect(0, 38 + 368 + 2 * bar, r.width, r.bottom_height));
        EXPECT_EQ(place(prices), QRect(0, 0, 825, 368));
        EXPECT_EQ(place(accounts), QRect(825 + bar, 0, r.accounts_width, 368));
    }

    // Too small for the fixed rows: they are cut, the last row gets nothing.
    outer.MoveWindow(0, 0, 600, 200);
    EXPECT_EQ(place(toolbar).height(), 38);
    // At a height of 200 the middle row keeps only 200 - 38 - bar, what is left below the toolbar
    // and one bar. The 825-wide prices column is cut to the width of 600.
    EXPECT_EQ(place(inner).height(), 200 - 38 - bar);
    EXPECT_EQ(place(bottom).height(), 0);
    EXPECT_EQ(place(prices).width(), 600);
}

TEST_F(FlatSplitter, ARowBelowItsMinimumIsNotShownAndBadPanesAreRefused) {
    // A height of 20, below the minimum of 30, hides the row: its height becomes 0 and the middle
    // row starts right after one bar.
    outer.SetRowInfo(0, 20, 30);
    outer.RecalcLayout();
    EXPECT_EQ(place(toolbar).height(), 0);
    EXPECT_EQ(place(inner).top(), bar);

    CWnd extra;
    // Row 3 does not exist in a three-row splitter, a pane that already holds a window is refused,
    // and a splitter with zero rows cannot be created.
    EXPECT_FALSE(outer.CreateView(3, 0, &extra, CSize(10, 10)));
    EXPECT_FALSE(outer.CreateView(0, 0, &toolbar, CSize(10, 10))) << "already a window";
    CFlatSplitterWnd none;
    EXPECT_FALSE(none.CreateStatic(&frame, 0, 1));
}

}  // namespace
