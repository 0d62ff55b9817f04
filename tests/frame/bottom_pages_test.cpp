// The bottom view's tab layouts and relays, through doubles of its pages: what reaches which
// page in each layout, what a missing page answers, and calls from workers.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/frame/bottom_pages.h"
#include "qrx_client/frame/select_bottom_tab.h"
#include "tests/frame/page_doubles.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using strings = std::vector<std::string>;

// The template id is registered in SetUp and used both for the host and for the dialog in the
// gone-window test.
constexpr ui::UINT host_template = 60002;

class BottomPages : public ::testing::Test {
protected:
    void SetUp() override {
        // The host is a 300 by 200 popup with no controls of its own; it is only a parent for the
        // pages.
        ui::register_dialog_template(
            {host_template, "host", ui::WS_POPUP, 0, 0, 0, 300, 200, "宋体", 9, {}});
        ASSERT_TRUE(host.Create(host_template, nullptr));
        // The call log and the doubles' answers are reset so each test sees only its own calls and
        // its own answers.
        page_doubles::log().clear();
        page_doubles::answers() = {};
    }
    void TearDown() override {
        // The page doubles are cleared before the host goes, then deferred deletions are flushed.
        page_doubles::clear();
        host.DestroyWindow();
        ui_test::flush_deferred();
    }

    ui::CDialog host{host_template};
};

TEST_F(BottomPages, LayoutFollowsTheDeliveryFlag) {
    // The flag chooses the layout: true adds the delivery tab as the second tab, and false drops
    // it.
    const bottom_pages five(true);
    const bottom_pages four(false);
    EXPECT_EQ(five.tab_count(), 5);
    EXPECT_EQ(four.tab_count(), 4);
    const strings five_captions = {"持仓管理", "实物交割查询", "开仓挂单管理", "平仓历史",
                                   "活动日志"};
    // The four-tab layout answers an empty caption for index 4, and tab_of does not treat that
    // empty caption as a tab.
    const strings four_captions = {"持仓管理", "开仓挂单管理", "平仓历史", "活动日志", ""};
    for (int tab = 0; tab < 5; ++tab) {
        EXPECT_EQ(five.caption(tab), five_captions[tab]);
        EXPECT_EQ(four.caption(tab), four_captions[tab]);
    }
    // Removing the delivery tab shifts every later tab down by one, so the pending-order tab moves
    // from 2 to 1.
    EXPECT_EQ(five.pending_order_tab(), 2);
    EXPECT_EQ(four.pending_order_tab(), 1);
    EXPECT_EQ(four.tab_of("实物交割查询"), -1);
    EXPECT_EQ(five.tab_of("实物交割查询"), 1);
    EXPECT_EQ(four.tab_of(""), -1) << "the empty fifth caption is no tab";
    EXPECT_EQ(four.tab_of("活动日志"), 3);
    // Only the holdings and pending-order tabs are refreshable; the delivery and log tabs are not.
    EXPECT_TRUE(five.is_refreshable(0));
    EXPECT_TRUE(five.is_refreshable(2));
    EXPECT_FALSE(five.is_refreshable(1));
    EXPECT_TRUE(four.is_refreshable(1));
    EXPECT_FALSE(four.is_refreshable(3));
}

TEST_F(BottomPages, WithoutRegisteredPagesTheRelaysDoNothing) {
    // No doubles are registered here, so create finds no pages. Every window is null, both counts
    // answer −1, and no relay logs anything.
    bottom_pages pages(true);
    pages.create(host);
    for (int tab = 0; tab < 5; ++tab) {
        EXPECT_EQ(pages.window(tab), nullptr);
    }
    EXPECT_EQ(pages.count_usd_positions(), -1);
    EXPECT_EQ(pages.count_rmb_positions(), -1);
    pages.add_log(1, "text");
    pages.update_quote("XAUCNY", 1, 2, 2);
    pages.requery_holdings();
    pages.close_all_usd();
    pages.apply_delivery();
    pages.account_recomputed();
    pages.refresh(0);
    pages.invalidate_visible(true);
    EXPECT_TRUE(page_doubles::log().calls().empty());
}

TEST_F(BottomPages, PagesAreMadeHiddenInTabOrder) {
    // Pages are created in tab order, start hidden, and destroy leaves no window behind.
    page_doubles::register_all();
    bottom_pages five(true);
    five.create(host);
    EXPECT_EQ(page_doubles::log().calls(),
              (strings{"holdings create", "delivery create", "orders create", "history create",
                       "log create"}));
    for (int tab = 0; tab < 5; ++tab) {
        ASSERT_NE(five.window(tab), nullptr);
        EXPECT_FALSE(five.window(tab)->IsWindowVisible());
    }
    five.destroy();
    EXPECT_EQ(five.window(0), nullptr);

    page_doubles::log().clear();
    bottom_pages four(false);
    four.create(host);
    EXPECT_EQ(page_doubles::log().calls(),
              (strings{"holdings create", "orders create", "history create", "log create"}));
    // Without the delivery tab there is no fifth page at all.
    EXPECT_EQ(four.window(4), nullptr);
}

TEST_F(BottomPages, QuotesFanOutPerLayout) {
    page_doubles::register_all();
    // The holdings take a quote of a product they hold, or one a held row's profit converts at.
    enum class holdings { none, held, converts };
    struct quote_case {
        bool delivery;
        holdings holds;
        strings calls;
    };
    // The holdings get the quote only when held or converting, the delivery page only in the
    // five-tab layout, and the orders page always. Calls come in the order holdings, delivery,
    // orders, and the doubles print prices with six decimals.
    const quote_case cases[] = {
        {false, holdings::none, {"orders price XAUCNY"}},
        {false,
         holdings::held,
         {"holdings price XAUCNY 4.500000 5.250000 2", "orders price XAUCNY"}},
        {false,
         holdings::converts,
         {"holdings price XAUCNY 4.500000 5.250000 2", "orders price XAUCNY"}},
        {true, holdings::none, {"delivery price XAUCNY", "orders price XAUCNY"}},
        {true,
         holdings::held,
         {"holdings price XAUCNY 4.500000 5.250000 2", "delivery price XAUCNY",
          "orders price XAUCNY"}},
    };
    for (const quote_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.delivery) + std::to_string(static_cast<int>(c.holds)));
        // Answers are set before create so the doubles built for this layout use them.
        page_doubles::answers().pairs = c.holds == holdings::held ? strings{"XAUCNY"} : strings{};
        page_doubles::answers().conversions =
            c.holds == holdings::converts ? strings{"XAUCNY"} : strings{};
        bottom_pages pages(c.delivery);
        pages.create(host);
        // The log is cleared after create so only the quote's calls are compared.
        page_doubles::log().clear();
        pages.update_quote("XAUCNY", 4.5, 5.25, 2);
        EXPECT_EQ(page_doubles::log().calls(), c.calls);
    }
}

TEST_F(BottomPages, RelaysReachTheirPage) {
    page_doubles::register_all();
    // A count of zero comes back as 0, not −1; −1 only means the page is missing.
    page_doubles::answers().usd_rows = 3;
    page_doubles::answers().cny_rows = 0;
    for (bool delivery : {false, true}) {
        SCOPED_TRACE(delivery);
        bottom_pages pages(delivery);
        pages.create(host);
        page_doubles::log().clear();
        EXPECT_EQ(pages.count_usd_positions(), 3);
        EXPECT_EQ(pages.count_rmb_positions(), 0);
        pages.close_all_usd();
        pages.close_all_rmb();
        pages.requery_holdings();
        pages.apply_delivery();
        pages.account_recomputed();
        for (int tab = 0; tab < pages.tab_count(); ++tab) {
            pages.refresh(tab);
        }
        // Closing and requerying go to the holdings. apply_delivery and account_recomputed reach
        // the delivery page only in the five-tab layout, and refreshing every tab touches only the
        // holdings and orders pages.
        strings expected = {"holdings close all usd", "holdings close all cny", "holdings refresh"};
        if (delivery) {
            expected.insert(expected.end(), {"delivery apply", "delivery totals"});
        }
        expected.insert(expected.end(), {"holdings refresh", "orders refresh"});
        EXPECT_EQ(page_doubles::log().calls(), expected);
    }
}

TEST_F(BottomPages, LogLineFromAWorkerReachesTheLogPageOnThatThread) {
    page_doubles::register_all();
    bottom_pages pages(false);
    pages.create(host);
    page_doubles::log().clear();
    std::thread::id worker;
    // add_log is called on a worker, and the double records that same thread, so the relay calls
    // the log page on the caller's thread rather than posting.
    ui_test::run_worker([&] {
        worker = std::this_thread::get_id();
        pages.add_log(0, "开仓失败");
    });
    const std::vector<page_doubles::call> calls = page_doubles::log().calls_with_threads();
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].what, "log 0 开仓失败");
    EXPECT_EQ(calls[0].thread, worker);
}

TEST_F(BottomPages, ATabRequestToAWindowThatIsGoneFreesItsText) {
    // The dialog is created and destroyed so its handle no longer names a window, which makes the
    // post fail and return false.
    ui::CDialog gone{host_template};
    ASSERT_TRUE(gone.Create(host_template, nullptr));
    const ui::HWND handle = gone.GetSafeHwnd();
    gone.DestroyWindow();
    // The leak checker would report the caption if the failed post kept it.
    EXPECT_FALSE(post_select_bottom_tab(handle, "持仓管理"));
}

}  // namespace
