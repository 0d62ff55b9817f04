// The bottom tab view as a window, with doubles of its pages: four or five tabs, the tab
// strip's pictures, selection behind the trade gate, the refresh tip, tab requests posted by
// workers, and the account panels' notices reaching the delivery page and the activity log.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/views/view.h"
#include "qrx_client/controls/drawing/skin_pictures.h"
#include "qrx_client/frame/account_view.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/frame/select_bottom_tab.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/session/frame_trade_state.h"
#include "qrx_client/session/session_end.h"
#include "tests/frame/dialog_script.h"
#include "tests/frame/frame_test_support.h"
#include "tests/frame/page_doubles.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using strings = std::vector<std::string>;

// 30 ms of event loop lets painting and posted messages finish.
void settle() { ui_test::serve_for(30); }

class BottomView : public ::testing::Test {
protected:
    void SetUp() override {
        // Doubles are registered before any view, so each view finds its pages when it creates
        // them.
        page_doubles::register_all();
        page_doubles::log().clear();
        page_doubles::answers() = {};
        ASSERT_TRUE(frame.CreateEx(0, "frame", ui::WS_POPUP | ui::WS_VISIBLE,
                                   ui::CRect(0, 0, 600, 300), nullptr, 0));
    }
    void TearDown() override {
        // TearDown drops the frame state, destroys the frame, flushes deferred deletions, clears
        // the doubles and turns delivery off again for the next test.
        set_frame_trade_state(nullptr);
        frame.DestroyWindow();
        ui_test::flush_deferred();
        page_doubles::clear();
        get_session_account_info().delivery_enabled = false;
    }

    // A bottom view over the whole frame, set up as the split layout does.
    CBottomView* make_view(bool delivery) {
        // The delivery flag is read when the view is created and decides its tab count.
        get_session_account_info().delivery_enabled = delivery;
        auto* view = new CBottomView;
        EXPECT_TRUE(
            view->Create("", ui::WS_CHILD | ui::WS_VISIBLE, ui::CRect(0, 0, 600, 300), &frame, 1));
        frame.SendMessageToDescendants(ui::WM_INITIALUPDATE);
        return view;
    }

    // The frame's connections as the tests set them.
    void install_frame() {
        auto state = std::make_shared<frame_trade_state>();
        // The lambdas read the fixture's flags at call time, so a test can change trade_online or
        // quote_online after install_frame.
        state->is_trade_online = [this] { return trade_online; };
        state->check_trade_ready = [this](std::string& text) {
            return check_trade_ready(quote_online, trade_online, text);
        };
        set_frame_trade_state(state);
    }

    static QWidget* client_of(CBottomView& view) {
        // Mouse events go to the scroll area's viewport, where the tab strip receives them.
        return static_cast<QAbstractScrollArea*>(view.GetQWidget())->viewport();
    }
    static void mouse(CBottomView& view, QEvent::Type type, QPoint at) {
        QWidget* client = client_of(view);
        // Move events carry no button; press and release carry the left button.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), client->mapToGlobal(QPointF(at)), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(client, &event);
    }
    static QPoint middle_of(int tab) {
        const ui::CRect r = CBottomView::tab_rect(tab);
        // The middle point uses integer division of the tab rectangle's edges.
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // Clicks tab `tab`; the message boxes it showed, answered with OK.
    static std::vector<frame_test::shown_box> click_tab(CBottomView& view, int tab) {
        // Any message boxes shown during the press and release are answered with OK and returned.
        return frame_test::run_answering_here([&] {
            mouse(view, QEvent::MouseButtonPress, middle_of(tab));
            mouse(view, QEvent::MouseButtonRelease, middle_of(tab));
        });
    }

    ui::CWnd frame;
    bool trade_online = true;
    bool quote_online = true;
};

TEST_F(BottomView, FourOrFiveTabsByTheDeliveryFlag) {
    for (bool delivery : {false, true}) {
        SCOPED_TRACE(delivery);
        CBottomView* view = make_view(delivery);
        // g_bottom_view points at the live view and becomes null once the view is destroyed.
        EXPECT_EQ(g_bottom_view.load(), view);
        EXPECT_EQ(view->tab_count(), delivery ? 5 : 4);
        settle();
        frame_test::save_picture(frame, delivery ? "bottom_view_5" : "bottom_view_4");
        const QImage image = frame_test::picture_of(frame);
        const ui::CRect fifth = CBottomView::tab_rect(4);
        // A point inside where a fifth tab would be shows the plain grey background only when
        // there is no fifth tab.
        const QColor corner(image.pixel(fifth.left + 5, fifth.top + 20));
        EXPECT_EQ(corner == QColor(242, 242, 242), !delivery) << "a fifth tab is drawn or not";
        view->DestroyWindow();
        EXPECT_EQ(g_bottom_view.load(), nullptr);
    }
}

TEST_F(BottomView, TheFirstSelectionSkipsTheGateAndQueriesTheHoldings) {
    // No frame state is installed here, yet tab 0 is still selected at creation, its page is
    // shown, and the holdings are queried.
    CBottomView* view = make_view(false);  // no frame yet
    EXPECT_EQ(view->current_tab(), 0);
    ASSERT_NE(view->current_page(), nullptr);
    EXPECT_TRUE(view->current_page()->IsWindowVisible());
    // The current page fills the view below the 41-pixel tab strip.
    EXPECT_EQ(frame_test::picture_of(*view->current_page()).size(), QSize(600, 300 - 41));
    const strings calls = page_doubles::log().calls();
    EXPECT_EQ(calls.back(), "holdings refresh");

    // Without frame state a later click shows no box and leaves the selection unchanged.
    EXPECT_TRUE(click_tab(*view, 2).empty());
    EXPECT_EQ(view->current_tab(), 0) << "without a frame later selections do nothing";
}

TEST_F(BottomView, AClickWhileTradeIsOfflineShowsTheGateAndKeepsThePage) {
    CBottomView* view = make_view(true);
    install_frame();
    // With trade offline the gate shows message 0202. Once quote is offline too, it shows 0203,
    // and the selection stays on tab 0 each time.
    trade_online = false;
    std::vector<frame_test::shown_box> boxes = click_tab(*view, 3);
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, frame_test::message_text("0202"));
    EXPECT_EQ(view->current_tab(), 0);

    quote_online = false;
    boxes = click_tab(*view, 4);
    ASSERT_EQ(boxes.size(), 1U);
    EXPECT_EQ(boxes[0].text, frame_test::message_text("0203"));
    EXPECT_EQ(view->current_tab(), 0);
    EXPECT_TRUE(view->current_page()->IsWindowVisible());

    // quote_online is still false here, yet the click goes through once trade is online.
    trade_online = true;
    page_doubles::log().clear();
    EXPECT_TRUE(click_tab(*view, 2).empty());
    EXPECT_EQ(view->current_tab(), 2);
    EXPECT_TRUE(view->current_page()->IsWindowVisible());
    EXPECT_EQ(page_doubles::log().calls(), strings{"orders refresh"});
    EXPECT_TRUE(click_tab(*view, 1).empty());
    EXPECT_EQ(view->current_tab(), 1);
    // The log still holds only the earlier "orders refresh", because selecting the delivery tab
    // logs nothing.
    EXPECT_TRUE(page_doubles::log().calls().size() == 1U) << "the delivery tab queries nothing";
}

TEST_F(BottomView, ClickingTheCurrentHoldingsTabQueriesAgainUnderTheRefreshTip) {
    CBottomView* view = make_view(false);
    install_frame();
    page_doubles::log().clear();
    // Hovering the current tab gives the refresh tip, and clicking it queries the holdings again.
    mouse(*view, QEvent::MouseMove, middle_of(0));
    EXPECT_EQ(view->hover_tab(), 0);
    EXPECT_EQ(view->tab_tip(0), "刷新持仓管理");
    EXPECT_TRUE(click_tab(*view, 0).empty());
    EXPECT_EQ(page_doubles::log().calls(), strings{"holdings refresh"});

    mouse(*view, QEvent::MouseMove, middle_of(2));
    EXPECT_EQ(view->hover_tab(), 2);
    // A tab that is not current shows its plain caption as its tip.
    EXPECT_EQ(view->tab_tip(2), "平仓历史") << "not the current tab";
    EXPECT_TRUE(click_tab(*view, 2).empty());
    EXPECT_EQ(view->tab_tip(0), "持仓管理") << "the tip goes back once another tab is chosen";
    // The point (300, 100) lies below the 41-pixel strip, so no tab is hovered.
    mouse(*view, QEvent::MouseMove, QPoint(300, 100));
    EXPECT_EQ(view->hover_tab(), -1);
}

TEST_F(BottomView, TheStripShowsTheSelectedNormalAndHoverPictures) {
    QTemporaryDir dir;
    // Each picture is a 90 by 35 solid-colour PNG in the temporary directory, so a corner pixel
    // shows which picture a tab used.
    auto picture = [&](const char* name, QColor colour) {
        QImage image(90, 35, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = dir.filePath(name);
        image.save(path);
        return path.toStdString();
    };
    const std::string normal = picture("n.png", QColor(200, 200, 200));
    const std::string hover = picture("h.png", QColor(250, 200, 40));
    const std::string selected = picture("s.png", QColor(60, 120, 220));
    CBottomView* view = make_view(true);
    install_frame();
    // The paths are passed in the order normal, hover, selected. Tab 0 is then selected, tab 3 is
    // hovered, and the others are normal.
    view->load_tab_pictures(normal.c_str(), hover.c_str(), selected.c_str());
    mouse(*view, QEvent::MouseMove, middle_of(3));
    settle();
    const QImage image = frame_test::picture_of(*view);
    auto at_corner = [&](int tab) {
        const ui::CRect r = CBottomView::tab_rect(tab);
        return QColor(image.pixel(r.left + 3, r.top + 3));
    };
    EXPECT_EQ(at_corner(0), QColor(60, 120, 220));
    EXPECT_EQ(at_corner(1), QColor(200, 200, 200));
    EXPECT_EQ(at_corner(3), QColor(250, 200, 40));
    // The point (5, 20) lies left of the first tab and shows the grey background.
    EXPECT_EQ(QColor(image.pixel(5, 20)), QColor(242, 242, 242)) << "beside the tabs";

    // A hover picture that does not load ends the loading: the selected picture after it
    // stays as it was, and the hovered tab shows its own picture.
    const std::string other_selected = picture("s2.png", QColor(10, 160, 90));
    view->load_tab_pictures(normal.c_str(), (dir.path() + "/none.png").toStdString().c_str(),
                            other_selected.c_str());
    view->Invalidate();
    settle();
    const QImage second = frame_test::picture_of(*view);
    const ui::CRect first = CBottomView::tab_rect(0);
    const ui::CRect hovered = CBottomView::tab_rect(3);
    EXPECT_EQ(QColor(second.pixel(first.left + 3, first.top + 3)), QColor(60, 120, 220));
    EXPECT_EQ(QColor(second.pixel(hovered.left + 3, hovered.top + 3)), QColor(200, 200, 200));
}

TEST_F(BottomView, TheShippedPicturesDrawTheStrip) {
    CBottomView* view = make_view(true);
    install_frame();
    mouse(*view, QEvent::MouseMove, middle_of(2));
    settle();
    frame_test::save_picture(*view, "bottom_view_strip");
    const QImage image = frame_test::picture_of(*view);
    // The shipped pictures are compared at the same offset (5, 2) inside the selected tab 0 and
    // the normal tab 1.
    const QImage selected(QString::fromStdString(skin_picture_path("tab_selected.png")));
    const QImage normal(QString::fromStdString(skin_picture_path("tab.png")));
    ASSERT_FALSE(selected.isNull());
    ASSERT_FALSE(normal.isNull());
    const ui::CRect current = CBottomView::tab_rect(0);
    const ui::CRect other = CBottomView::tab_rect(1);
    EXPECT_EQ(QColor(image.pixel(current.left + 5, current.top + 2)), QColor(selected.pixel(5, 2)));
    EXPECT_EQ(QColor(image.pixel(other.left + 5, other.top + 2)), QColor(normal.pixel(5, 2)));
}

TEST_F(BottomView, TabRequestsSelectByCaptionAndTheirTextIsFreed) {
    CBottomView* view = make_view(false);
    install_frame();
    page_doubles::log().clear();
    // The post itself succeeds, but the four-tab view has no delivery caption, so nothing is
    // selected or queried.
    EXPECT_TRUE(post_select_bottom_tab(view->GetSafeHwnd(), "实物交割查询"));
    settle();
    EXPECT_EQ(view->current_tab(), 0) << "the four-tab view has no delivery tab";
    EXPECT_TRUE(page_doubles::log().calls().empty());

    // A request posted from a worker selects the pending-order tab, index 1 in four tabs, and that
    // refreshes the orders page.
    ui_test::run_worker(
        [&] { EXPECT_TRUE(post_select_bottom_tab(view->GetSafeHwnd(), "开仓挂单管理")); });
    settle();
    EXPECT_EQ(view->current_tab(), 1);
    EXPECT_EQ(page_doubles::log().calls(), strings{"orders refresh"});

    // Queued when the view goes: the window layer frees the text (the leak checker watches).
    EXPECT_TRUE(post_select_bottom_tab(view->GetSafeHwnd(), "持仓管理"));
    view->DestroyWindow();
    settle();
}

TEST_F(BottomView, AccountNoticesReachTheDeliveryPageAndTheLog) {
    // Both currencies get 1000 cash and no debt, so the only difference comes from the CNY
    // position below.
    frame_test::set_risk_thresholds(100, 150, 200);
    account_fund_record cny;
    cny.cash_balance = 1000;
    get_session_account_info().funds.replace({{"CNY", cny}, {"USD", cny}});
    for (bool delivery : {false, true}) {
        SCOPED_TRACE(delivery);
        CBottomView* view = make_view(delivery);
        auto* accounts = new CAccountView;
        // The account view is created hidden and with no title picture; it only has to send its
        // notices.
        ASSERT_TRUE(accounts->Create("", ui::WS_CHILD, ui::CRect(0, 0, 385, 368), &frame, 2));
        accounts->rebuild_panels(nullptr);
        page_doubles::log().clear();
        // A margin of 800 gives a ratio of 1000 / 800 = 125%, between the 100 and 150 thresholds,
        // which is what raises the warning notice.
        accounts->update_position("CNY", "C1", 0, 0, 800);
        // The recalculation runs on a worker. The notice reaches the log page at level 1 and, with
        // delivery, the delivery page's totals.
        ui_test::run_worker([&] { accounts->recalc(""); });
        settle();
        strings expected = {"log 1 账户(人民币)风险级别升级为警告！"};
        if (delivery) {
            expected.push_back("delivery totals");
        }
        // USD has no position, so it raises no notice.
        EXPECT_EQ(page_doubles::log().calls(), expected) << "one notice: the renminbi panel's";
        accounts->DestroyWindow();
        view->DestroyWindow();
    }
    // The funds are emptied here because TearDown does not reset them.
    get_session_account_info().funds.replace({});
}

}  // namespace
