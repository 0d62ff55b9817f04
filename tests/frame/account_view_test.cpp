// The account view and its panels as windows: two panels stacked at 184 pixels with their
// title strips, the figures and colours they show, figures from workers, the scroll sizes
// after a resize, Enter and Escape, and workers recalculating while the view is resized.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QImage>
#include <QTest>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/views/view.h"
#include "qrx_client/controls/drawing/skin_pictures.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/frame/account_view.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/session/account_funds_refresh.h"
#include "tests/frame/dialog_script.h"
#include "tests/frame/frame_test_support.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

// Only cash and debt vary between tests; leverage 10 is what the panels show as "10", and debt
// defaults to zero so a plain record(1000) draws its debt as "0.00".
account_fund_record record(double cash, double debt = 0) {
    account_fund_record r;
    r.cash_balance = cash;
    r.debt_amount = debt;
    r.customer_level = "普通";
    r.previous_points = "8";
    r.leverage = 10;
    return r;
}

// The geometry is relative to the widget's parent, so a control's rectangle must be offset by its
// panel's position to get view coordinates.
QRect widget_rect(ui::CWnd& wnd) { return wnd.GetQWidget()->geometry(); }

// Whether some pixel of the rectangle matches.
template <class Match>
bool any_pixel(const QImage& image, const QRect& rect, Match match) {
    // QRect's right() and bottom() are inclusive, so the loops use <= to visit every pixel of the
    // rectangle.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (match(image.pixel(x, y))) {
                return true;
            }
        }
    }
    return false;
}

// The two tests are strict enough that a pixel can match neither, for example the panel's grey or
// anti-aliased edges.
bool is_red(QRgb p) { return qRed(p) > 200 && qGreen(p) < 90 && qBlue(p) < 90; }
bool is_dark(QRgb p) { return qRed(p) < 90 && qGreen(p) < 90 && qBlue(p) < 90; }

class AccountView : public ::testing::Test {
protected:
    void SetUp() override {
        // The thresholds are set before the view exists, and only CNY gets a funds record, so the
        // USD panel has nothing to show until a test adds one.
        frame_test::set_risk_thresholds(100, 150, 200);
        get_session_account_info().funds.replace({{"CNY", record(1000)}});
        // The frame is 385 by 368, exactly two stacked panels of 184 pixels each at the view's
        // least size.
        ASSERT_TRUE(frame.CreateEx(0, "frame", ui::WS_POPUP | ui::WS_VISIBLE,
                                   ui::CRect(0, 0, 385, 368), nullptr, 0));
        view = new CAccountView;
        ASSERT_TRUE(
            view->Create("", ui::WS_CHILD | ui::WS_VISIBLE, ui::CRect(0, 0, 385, 368), &frame, 1));
        // WM_INITIALUPDATE reaches the view before rebuild_panels, in the same order as a real
        // frame setup.
        frame.SendMessageToDescendants(ui::WM_INITIALUPDATE);
        view->rebuild_panels(skin_picture_path("title.png").c_str());
    }
    void TearDown() override {
        // The frame is destroyed first, deferred deletions are flushed, and only then are the
        // session funds emptied, so the next test starts with no records.
        frame.DestroyWindow();
        ui_test::flush_deferred();
        get_session_account_info().funds.replace({});
    }

    std::string figure(const std::string& key, int id) {
        std::string text;
        // The text is read from the named panel's dialog item; find_panel must not return null
        // here.
        view->find_panel(key)->GetDlgItemText(id, text);
        return text;
    }
    QRect control_rect(const std::string& key, int id) {
        CAccountDlg* panel = view->find_panel(key);
        // The control's rectangle is moved by its panel's top-left, giving coordinates in the
        // view, which sits at the frame's origin.
        return widget_rect(*panel->GetDlgItem(id)).translated(widget_rect(*panel).topLeft());
    }

    ui::CWnd frame;
    CAccountView* view = nullptr;
};

TEST_F(AccountView, TwoPanelsStackedAt184PixelsUnderTheirTitles) {
    EXPECT_EQ(g_account_view.load(), view);
    ASSERT_NE(view->find_panel("CNY"), nullptr);
    ASSERT_NE(view->find_panel("USD"), nullptr);
    EXPECT_EQ(widget_rect(*view->find_panel("CNY")), QRect(0, 0, 385, 184));
    EXPECT_EQ(widget_rect(*view->find_panel("USD")), QRect(0, 184, 385, 184));
    view->recalc("");
    // Serving the event loop for 50 ms lets the panels paint before the frame is captured.
    ui_test::serve_for(50);

    frame_test::save_picture(frame, "account_view");
    const QImage image = frame_test::picture_of(frame);
    const QImage title = QImage(QString::fromStdString(skin_picture_path("title.png")));
    ASSERT_FALSE(title.isNull());
    for (int top : {0, 184}) {
        SCOPED_TRACE(top);
        // The strip's blue foot line at its bottom, the panel's grey below it.
        EXPECT_EQ(QColor(image.pixel(300, top + 31)), QColor(title.pixel(300, 31)));
        EXPECT_EQ(QColor(image.pixel(380, top + 33)), QColor(242, 242, 242));
    }
    EXPECT_EQ(view->find_panel("CNY")->GetDlgItem(CAccountDlg::IDC_TITLE)->GetQWidget()->height(),
              32);
}

TEST_F(AccountView, ActivePanelShowsItsFiguresAndTheInactiveOneDashes) {
    // With cash 1000, a profit of 100 and a margin of 50, the figures are 1000 + 100 = 1100 net,
    // 1100 − 50 = 1050 available, and 1100 / 50 = 2200% ratio.
    view->update_position("CNY", "C1", 100, 0, 50);
    view->update_position("USD", "C2", 100, 0, 50);
    view->recalc("");
    EXPECT_EQ(figure("CNY", CAccountDlg::IDC_NET_VALUE), "1100.00");
    EXPECT_EQ(figure("CNY", CAccountDlg::IDC_AVAILABLE), "1050.00");
    EXPECT_EQ(figure("CNY", CAccountDlg::IDC_RATIO), "2200.00%");
    EXPECT_EQ(figure("CNY", CAccountDlg::IDC_LEVERAGE), "10");
    EXPECT_DOUBLE_EQ(view->get_available_funds("CNY"), 1050);
    // The session record holds 950, which is 1000 less the 50 margin without the 100 profit the
    // panel adds, so the view and the record report different values.
    EXPECT_DOUBLE_EQ(get_session_account_info().funds.find("CNY")->available_funds, 950);

    for (int id : {CAccountDlg::IDC_BALANCE, CAccountDlg::IDC_NET_VALUE, CAccountDlg::IDC_AVAILABLE,
                   CAccountDlg::IDC_DEBT, CAccountDlg::IDC_RATIO, CAccountDlg::IDC_LEVERAGE}) {
        // USD has no funds record, so every figure dashes even though a position was given for it.
        // get_available_funds answers 0 both for that panel and for a key with no panel at all.
        EXPECT_EQ(figure("USD", id), "--") << id;
    }
    EXPECT_DOUBLE_EQ(view->get_available_funds("USD"), 0);
    EXPECT_DOUBLE_EQ(view->get_available_funds("EUR"), 0) << "no such panel";

    ui_test::serve_for(50);
    frame_test::save_picture(frame, "account_view_usd_inactive");
    const QImage image = frame_test::picture_of(frame);
    const QRect cny_lamp = control_rect("CNY", CAccountDlg::IDC_RISK);
    const QRect usd_lamp = control_rect("USD", CAccountDlg::IDC_RISK);
    // The CNY ratio of 2200% is above all three thresholds from SetUp, and its lamp is drawn pure
    // green near its left edge.
    EXPECT_EQ(QColor(image.pixel(cny_lamp.left() + 2, cny_lamp.center().y())), QColor(0, 255, 0));
    // The inactive lamp keeps the panel grey at its right edge, while its "--" text puts darker
    // pixels somewhere inside it.
    EXPECT_EQ(QColor(image.pixel(usd_lamp.right() - 2, usd_lamp.center().y())),
              QColor(242, 242, 242))
        << "a grey lamp";
    EXPECT_TRUE(any_pixel(image, usd_lamp, [](QRgb p) { return qGray(p) < 150; }))
        << "showing \"--\"";
}

// A refresh whose reply holds one account that cannot be read: that panel shows "--", the
// other its figures.
TEST_F(AccountView, AnUnreadableAccountDashesOnlyItsOwnPanel) {
    // The USD entry carries a number beyond the range of double, so only that account fails to
    // read while CNY keeps its 1000.00.
    ASSERT_TRUE(refresh_account_funds(
        [](Json::Value& reply) {
            return parse_reply(R"({"jsontype":"1","array":[
                {"BZ":"CNY","CYE":"1000.00","BL":"10"},
                {"BZ":"USD","CYE":"300.00","HYE":"1e309","BL":"10"}]})",
                               reply);
        },
        get_session_account_info().funds));
    // The panels are refreshed from the funds just parsed before positions and recalculation are
    // applied.
    view->refresh_panels();
    view->update_position("CNY", "C1", 100, 0, 50);
    view->update_position("USD", "C2", 100, 0, 50);
    view->recalc("");
    EXPECT_EQ(figure("CNY", CAccountDlg::IDC_BALANCE), "1000.00");
    EXPECT_EQ(figure("CNY", CAccountDlg::IDC_NET_VALUE), "1100.00");
    EXPECT_EQ(figure("CNY", CAccountDlg::IDC_LEVERAGE), "10");
    for (int id : {CAccountDlg::IDC_BALANCE, CAccountDlg::IDC_NET_VALUE, CAccountDlg::IDC_AVAILABLE,
                   CAccountDlg::IDC_DEBT, CAccountDlg::IDC_RATIO, CAccountDlg::IDC_LEVERAGE}) {
        EXPECT_EQ(figure("USD", id), "--") << id;
    }
    ui_test::serve_for(50);
    frame_test::save_picture(frame, "account_view_unknown_usd");
}

TEST_F(AccountView, DebtIsBlackAtZeroAndRedOtherwise) {
    // Only USD owes anything (12.5), so CNY stays the zero-debt case.
    get_session_account_info().funds.replace({{"CNY", record(1000)}, {"USD", record(50, 12.5)}});
    view->refresh_panels();
    EXPECT_EQ(figure("CNY", CAccountDlg::IDC_DEBT), "0.00");
    EXPECT_EQ(figure("USD", CAccountDlg::IDC_DEBT), "12.50");
    ui_test::serve_for(50);
    frame_test::save_picture(frame, "account_view_debt");
    const QImage image = frame_test::picture_of(frame);
    const QRect zero = control_rect("CNY", CAccountDlg::IDC_DEBT);
    const QRect owed = control_rect("USD", CAccountDlg::IDC_DEBT);
    // Zero debt must be drawn dark with no red, and nonzero debt red with no dark pixel.
    EXPECT_TRUE(any_pixel(image, zero, is_dark));
    EXPECT_FALSE(any_pixel(image, zero, is_red));
    EXPECT_TRUE(any_pixel(image, owed, is_red));
    EXPECT_FALSE(any_pixel(image, owed, is_dark));
}

TEST_F(AccountView, FiguresFromAWorkerReachTheControls) {
    // Positions are cleared, set and recalculated on a worker, and the view's own answer, 881 =
    // 1000 − 20 + 1 − 100, is available there at once.
    ui_test::run_worker([this] {
        view->clear_positions();
        view->update_position("CNY", "C1", -20, 1, 100);
        view->recalc("CNY");
        // Read back before the user-interface thread has shown it.
        EXPECT_DOUBLE_EQ(view->get_available_funds("CNY"), 881);
    });
    // The controls are updated later on the user-interface thread, so the test serves the loop for
    // up to 2000 ms until the available figure appears.
    EXPECT_TRUE(ui_test::serve_until(
        [this] { return figure("CNY", CAccountDlg::IDC_AVAILABLE) == "881.00"; }, 2000));
    EXPECT_EQ(figure("CNY", CAccountDlg::IDC_FLOATING_PROFIT), "-20.00");
    EXPECT_EQ(figure("CNY", CAccountDlg::IDC_MARGIN), "100.00");
}

TEST_F(AccountView, ResizingKeepsTheLeastScrollSizeAndLaysThePanelsOutAgain) {
    // When the view is larger than two panels, the scroll size follows the window and the panels
    // stretch to its width.
    view->MoveWindow(0, 0, 600, 500);
    EXPECT_EQ(view->GetTotalSize(), ui::CSize(600, 500));
    EXPECT_EQ(widget_rect(*view->find_panel("USD")), QRect(0, 184, 600, 184));
    // Below 385 by 368 the scroll size stays at that least size, so the panels keep their full
    // width and the view scrolls instead.
    view->MoveWindow(0, 0, 200, 100);
    EXPECT_EQ(view->GetTotalSize(), ui::CSize(385, 368));
    EXPECT_EQ(widget_rect(*view->find_panel("USD")).width(), 385);
}

TEST_F(AccountView, EnterAndEscapeLeaveThePanelOpen) {
    CAccountDlg* panel = view->find_panel("CNY");
    // Each key is sent first to a figure control and then to the panel itself, Escape before
    // Return.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        QTest::keyClick(panel->GetDlgItem(CAccountDlg::IDC_BALANCE)->GetQWidget(), key);
        QTest::keyClick(panel->GetQWidget(), key);
    }
    EXPECT_TRUE(panel->IsWindowVisible());
}

TEST_F(AccountView, WorkersRecalculateWhileTheViewIsResized) {
    get_session_account_info().funds.replace({{"CNY", record(1000)}, {"USD", record(300)}});
    view->refresh_panels();
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    // The offset w makes the two workers work on opposite keys on the same round. Every third
    // round recalculates with the empty key, and every fiftieth clears all positions.
    for (int w = 0; w < 2; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; !stop.load(); ++i) {
                const std::string key = (i + w) % 2 == 0 ? "CNY" : "USD";
                view->update_position(key, "C" + std::to_string(i % 5), i % 7 - 3.0, 0.5, 40);
                view->recalc(i % 3 == 0 ? "" : key);
                view->get_available_funds(key);
                if (i % 50 == 0) {
                    view->clear_positions();
                }
            }
        });
    }
    // For 800 ms the user-interface thread cycles through twelve sizes, refreshes the panels every
    // tenth round, and serves 2 ms so the workers' queued updates are handled in between.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
        view->MoveWindow(0, 0, 385 + (i % 4) * 60, 368 + (i % 3) * 50);
        if (i % 10 == 0) {
            view->refresh_panels();
        }
        ui_test::serve_for(2);
    }
    stop = true;
    // The loop is served before each join and for 20 ms afterwards, so queued updates are handled
    // before the layout is checked.
    for (std::thread& worker : workers) {
        ui_test::serve_for(1);
        worker.join();
    }
    ui_test::serve_for(20);
    // After all the resizes the USD panel must still sit directly under the 184-pixel CNY panel.
    EXPECT_EQ(widget_rect(*view->find_panel("USD")).top(), 184);
}

}  // namespace
