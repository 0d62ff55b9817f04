// The split layout: the MDI child keeps the toolbar row at 38 px and the middle row at
// 368 px, the price column at 825 px while the account column has at least 384 px, through
// widening, narrowing and minimising the main frame; the price view is the active view and
// every view got its initial update. The layout installed into the main frame's session calls
// makes the session's real views and reaches them only while they exist.

#include <gtest/gtest.h>

#include <QWidget>

#include "platform/kits/flat_splitter_wnd.h"
#include "platform/ui/views/mdi_wnd.h"
#include "platform/ui/views/view.h"
#include "qrx_client/frame/account_view.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/frame/frame_splitter.h"
#include "qrx_client/frame/session_views.h"
#include "qrx_client/frame/split_layout.h"
#include "qrx_client/frame/toolbar_view.h"
#include "qrx_client/prices/view_advaced_price.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

// Width of the splitter bar between panes; the expected layout takes one bar off the account
// column and puts two bars above the bottom row.
constexpr int bar = ui::CFlatSplitterWnd::bar_size;

// A pane that counts its initial updates.
class counted_view : public ui::CView {
public:
    // Keeps a reference to the fixture's counter, which outlives the views because TearDown
    // destroys the frame and its panes first.
    explicit counted_view(int& updates) : updates_(updates) {}
    // Each pane adds one here, so `updates == 4` shows that every pane got exactly one initial
    // update.
    void OnInitialUpdate() override { ++updates_; }

private:
    int& updates_;
};

class FrameSplitter : public ::testing::Test {
protected:
    // The main frame is sized and shown before the child loads, so the maximised child fills a
    // real client area. Each maker stores the pane it makes into the fixture's pointers, which
    // expect_layout then measures.
    void SetUp() override {
        ASSERT_TRUE(frame.LoadFrame(1, ui::WS_OVERLAPPEDWINDOW));
        frame.MoveWindow(0, 0, 1400, 900);
        frame.ShowWindow(ui::SW_SHOW);
        child = new frame_splitter(frame_splitter::view_makers{
            [this] { return toolbar = new counted_view(updates); },
            [this] { return prices = new counted_view(updates); },
            [this] { return accounts = new counted_view(updates); },
            [this] { return bottom = new counted_view(updates); },
        });
        ASSERT_TRUE(child->LoadFrame(frame_splitter::IDR, ui::WS_OVERLAPPEDWINDOW, &frame));
        child->ShowWindow(ui::SW_SHOWMAXIMIZED);
    }
    // Destroying the main frame also takes down the child and its views; flush_deferred runs
    // before the next test starts.
    void TearDown() override {
        frame.DestroyWindow();
        ui_test::flush_deferred();
    }

    static QRect place(ui::CWnd* w) { return w->GetQWidget()->geometry(); }
    int client_width() {
        ui::CRect r;
        child->GetClientRect(&r);
        return r.Width();
    }
    void expect_layout() {
        const int width = client_width();
        // The price column keeps 825 px unless that would leave the account column 384 px or less.
        // At a client width of 1000, 1000 - 825 = 175 is not above 384, so left = 1000 - 384 =
        // 616. At about 1400 the column stays 825.
        const int left = width - 825 > 384 ? 825 : width - 384;
        EXPECT_EQ(place(toolbar).height(), 38);
        EXPECT_EQ(place(prices).height(), 368);
        EXPECT_EQ(place(prices).width(), left);
        EXPECT_EQ(place(accounts).width(), width - left - bar);
        // Toolbar row (38), bar, middle row (368), bar: 38 + 368 + 2 * bar.
        EXPECT_EQ(place(bottom).top(), 38 + 368 + 2 * bar);
    }

    ui::CMDIFrameWnd frame;
    frame_splitter* child = nullptr;
    int updates = 0;
    ui::CWnd* toolbar = nullptr;
    ui::CWnd* prices = nullptr;
    ui::CWnd* accounts = nullptr;
    ui::CWnd* bottom = nullptr;
};

TEST_F(FrameSplitter, MakesItsFourViewsWithThePriceViewActive) {
    EXPECT_TRUE(child->created());
    EXPECT_EQ(updates, 4);
    EXPECT_EQ(child->GetActiveView(), prices);
    // The child shows no system menu, minimise box or maximise box.
    EXPECT_EQ(child->GetStyle() & (ui::WS_SYSMENU | ui::WS_MINIMIZEBOX | ui::WS_MAXIMIZEBOX), 0U);
    expect_layout();
}

TEST_F(FrameSplitter, KeepsItsRowsAndColumnsThroughResizes) {
    // 1600 and 1300 leave room for the 825 px price column. At 1000 and 700 the 384 px account
    // minimum decides the split. The loop ends back at the starting 1400.
    for (const int width : {1600, 1300, 1000, 700, 1400}) {
        SCOPED_TRACE(width);
        frame.MoveWindow(0, 0, width, 900);
        expect_layout();
    }

    // Events are served after each state change, so the restored layout is measured only after the
    // frame has settled.
    frame.GetQWidget()->showMinimized();
    ui_test::serve_for(20);
    frame.GetQWidget()->showNormal();
    ui_test::serve_for(20);
    expect_layout();
}

TEST_F(FrameSplitter, ANarrowFrameKeepsTheAccountColumnAt384) {
    frame.MoveWindow(0, 0, 1000, 900);
    // 384 px with the bar between the columns.
    EXPECT_EQ(place(accounts).width(), 384 - bar);
    EXPECT_EQ(place(prices).width(), client_width() - 384);
    // left_width() reports the same value as the price pane's width.
    EXPECT_EQ(child->left_width(), client_width() - 384);
}

// A pane that counts the views alive.
class tallied_view : public ui::CView {
public:
    // The counter rises on construction and falls on destruction, so it returns to 0 only if every
    // view made was destroyed.
    explicit tallied_view(int& alive) : alive_(alive) { ++alive_; }
    ~tallied_view() override { --alive_; }

private:
    int& alive_;
};

// Panes are numbered in the order they are placed (toolbar 0, bottom 1, prices 2, accounts 3). The
// makers are passed in view_makers order, which is toolbar, prices, accounts, bottom.
TEST(FrameSplitterFailure, AViewThatCannotBeMadeLeavesNoOtherViewBehind) {
    // The panes are placed toolbar, bottom, prices, accounts: each case fails one of them.
    for (int failing = 0; failing < 4; ++failing) {
        SCOPED_TRACE(failing);
        ui::CMDIFrameWnd frame;
        ASSERT_TRUE(frame.LoadFrame(1, ui::WS_OVERLAPPEDWINDOW));
        int alive = 0;
        int made = 0;
        const auto maker = [&](int pane) {
            return [&, pane]() -> ui::CWnd* {
                ++made;
                // `made` is counted before the check. With failing == 2, the toolbar, bottom and
                // prices makers run, giving made == 3, and the accounts maker never runs.
                return pane == failing ? nullptr : new tallied_view(alive);
            };
        };
        auto* child = new frame_splitter(
            frame_splitter::view_makers{maker(0), maker(2), maker(3), maker(1)});
        EXPECT_FALSE(child->LoadFrame(frame_splitter::IDR, ui::WS_OVERLAPPEDWINDOW, &frame));
        EXPECT_EQ(made, failing + 1) << "no view is made after the one that failed";
        frame.DestroyWindow();
        ui_test::flush_deferred();
        EXPECT_EQ(alive, 0);
    }
}

// The installed layout publishes each view in a global while it exists. Two of those globals are
// read with load(). Calls made after the frame is destroyed must find them null and do nothing.
TEST(SplitLayout, TheSessionCallsMakeTheViewsAndReachThemWhileTheyExist) {
    install_split_layout();
    ui::CMDIFrameWnd frame;
    ASSERT_TRUE(frame.LoadFrame(1, ui::WS_OVERLAPPEDWINDOW));
    frame.MoveWindow(0, 0, 1400, 900);
    frame.ShowWindow(ui::SW_SHOW);
    auto calls = get_session_views().calls();
    ASSERT_TRUE(calls->create_split_child);
    calls->create_split_child(frame);
    ASSERT_NE(g_toolbar_view, nullptr);
    ASSERT_NE(g_price_view, nullptr);
    EXPECT_NE(g_bottom_view.load(), nullptr);
    EXPECT_NE(g_account_view.load(), nullptr);
    EXPECT_EQ(g_price_view->GetQWidget()->width(), frame_splitter::price_width);
    EXPECT_TRUE(g_price_view->tiles().empty()) << "no main frame: no products";

    bool shown = false;
    // set_notice_line runs on a worker thread and reports whether a view took the line. It returns
    // true here and false once the views are gone.
    ui_test::run_worker([&] { shown = calls->set_notice_line("notice"); });
    EXPECT_TRUE(shown);
    calls->update_price_tiles({"XAUCNY"});
    for (int i = 0; i < 5; ++i) {
        run_toolbar_action(i);  // no main frame: nothing
    }

    frame.DestroyWindow();
    ui_test::flush_deferred();
    EXPECT_EQ(g_toolbar_view, nullptr);
    EXPECT_EQ(g_price_view, nullptr);
    EXPECT_EQ(g_bottom_view.load(), nullptr);
    EXPECT_EQ(g_account_view.load(), nullptr);
    ui_test::run_worker([&] { shown = calls->set_notice_line("after"); });
    EXPECT_FALSE(shown);
    calls->update_price_tiles({"XAUCNY"});
    // Empties the session calls so later tests do not get the installed layout.
    get_session_views().update([](session_view_calls& c) { c = session_view_calls{}; });
}

}  // namespace
