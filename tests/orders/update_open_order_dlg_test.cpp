// The modify open order dialog over a scripted main window and the test server's trade port,
// preset from the rows of the server's own order list: the new rate's band and slot for buy
// and sell orders, what travels to "/updateOr.do", the checks inside the worker (the gate
// before busy, the focus after a refused rate, no wait indicator for a failed check), a
// refusal shown and then ended with IDOK, a slow server with the hourglass, and a session end.

#include "qrx_client/orders/update_open_order_dlg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/ui/core/ui_thread.h"
#include "platform/ui/desktop/cursor.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "tests/frame/dialog_script.h"
#include "tests/integration/client_fixture.h"
#include "tests/orders/dialog_runner.h"
#include "tests/orders/scripted_frame.h"

namespace {

using namespace orders_test;
namespace ts = qrx::testserver;
using log_lines = std::vector<std::pair<int, std::string>>;


// Drives the modify-open-order dialog end to end against the test server. SetUp logs in, pins the
// server's quotes away from both orders, gives the scripted main window its own EURUSD quote, and
// places one buy and one sell open order, so the order list starts with two rows. Every test reads
// a row through orders(), copies it into the dialog with preset(), and runs the dialog with
// dialog_runner; most then edit the rate and press OK or post messages. Results are read from the
// runner's boxes and end code, from the frame's logs, tabs and session ends, and from the
// "/updateOr.do" targets the server logged, which modifications() filters and line() spells out.
class UpdateOpenOrder : public qrx::integration::integration_session {
protected:
    void SetUp() override {
        integration_session::SetUp();
        log_in();
        check_session();
        // The server holds the prices the main window shows, where neither order is due.
        ASSERT_TRUE(server().quotes().pin("EURUSD", 1.2503, 1.2504));
        // The dialog checks rates against this frame quote, not the server's: buy 1.2507, sell
        // 1.2500, 4 decimal places, with the leading flag marking the quote as present.
        frame.set_quote("EURUSD", {true, 1.2507, 1.2500, 4});
        Json::Value reply;
        // A buy waiting as a limit at 1.2400 and a sell waiting as a limit at 1.2600.
        ASSERT_TRUE(sender().place_open_order("EURUSD", "O", "1", "1.240000", "0", reply));
        ASSERT_TRUE(sender().place_open_order("EURUSD", "B", "2", "1.260000", "0", reply));
    }

    // The order list's rows, oldest first.
    Json::Value orders() {
        Json::Value reply;
        // The four empty filters with offset 0 and size 100 return every order, so index 0 stays
        // the buy and index 1 the sell as long as neither has left the list.
        EXPECT_TRUE(sender().query_orders("", "", "", "", 0, 100, reply));
        return reply["array"];
    }

    // The dialog as the pending-order page presets it from a row of the order list.
    static void preset(CUpdateOpenOrderDlg& dlg, const Json::Value& row) {
        dlg.order_no = reply_text(row, "GPLSH");
        dlg.pair = reply_text(row, "DYHB") + reply_text(row, "DEHB");
        dlg.direction = reply_text(row, "MMFX");
        dlg.lots = reply_text(row, "JYSL");
        // An order waits either as a limit in KPYLHL or as a stop in KPZSHL, with the unused field
        // at 0; the rate shown is whichever is above zero. std::stod throws if the field is empty
        // or not a number.
        const std::string limit = reply_text(row, "KPYLHL");
        dlg.open_rate = std::stod(limit) > 0 ? limit : reply_text(row, "KPZSHL");
    }

    // The "/updateOr.do" requests the server received.
    std::vector<std::string> modifications() {
        std::vector<std::string> out;
        for (const std::string& target : request_targets()) {
            // rfind with position 0 is a starts-with test, so the query string after the path does
            // not stop a match.
            if (target.rfind("/kpaapp/updateOr.do", 0) == 0) {
                out.push_back(target);
            }
        }
        return out;
    }

    static std::string line(const std::string& order, const char* direct, const char* limit,
                            const char* stop, const char* lots) {
        // The parameters are in alphabetical order and the rates are given as six-decimal text,
        // because the test compares the whole target as an exact string.
        return std::string("/kpaapp/updateOr.do?amount=") + lots + "&currency=EURUSD&direct=" +
               direct + "&loseRate1=" + stop + "&loseRate2=0&orderType=0&payOffRate1=" + limit +
               "&payOffRate2=0&sequence=" + order + "&timeLimit=20090501&type=1";
    }

    scripted_frame frame;
};

TEST_F(UpdateOpenOrder, ItShowsTheRowAndTheRateWithTheProductsPlaces) {
    CUpdateOpenOrderDlg dlg(nullptr);
    preset(dlg, orders()[0]);
    // Overrides the preset rate with a short text to show that the edit pads it to the product's 4
    // places: "1.24" is shown as "1.2400".
    dlg.open_rate = "1.24";
    dialog_runner run(dlg);
    EXPECT_EQ(dlg.GetDlgItem(CUpdateOpenOrderDlg::IDC_ORDER_NO)->GetWindowText(), dlg.order_no);
    EXPECT_EQ(dlg.GetDlgItem(CUpdateOpenOrderDlg::IDC_PAIR)->GetWindowText(), "EURUSD");
    EXPECT_EQ(dlg.GetDlgItem(CUpdateOpenOrderDlg::IDC_DIRECTION)->GetWindowText(), "买");
    EXPECT_EQ(dlg.GetDlgItem(CUpdateOpenOrderDlg::IDC_LOTS)->GetWindowText(), "1");
    EXPECT_EQ(dlg.GetDlgItem(CUpdateOpenOrderDlg::IDC_RATE)->GetWindowText(), "1.2400");
    // Before any OK, the rate edit, its spin and both buttons are usable.
    for (int id : {CUpdateOpenOrderDlg::IDC_RATE, CUpdateOpenOrderDlg::IDC_RATE_SPIN, ui::IDOK,
                   ui::IDCANCEL}) {
        EXPECT_TRUE(run.enabled(id)) << id;
    }
}

TEST_F(UpdateOpenOrder, TheNewRateMustLeaveThePriceAndStayInItsBandAndItsSideNamesItsSlot) {
    // The buy order is checked around the buy price 1.2507 ([1.2007,1.2497], [1.2517,1.3007]),
    // the sell order around the sell price 1.2500.
    struct move_case {
        const char* name;
        // Both rows keep their index across cases, because these rates stay inside their bands and
        // none is reached by the frame's quotes.
        int row;  // 0 the buy order, 1 the sell order
        const char* rate;
        std::string message;  // empty: sent as limit / stop
        const char* limit;
        const char* stop;
    };
    // The band lies 0.0010 to 0.0500 from the price on either side: for the buy, 1.2507 + 0.0500 =
    // 1.3007 is the outer end and 1.3008 is refused. For the sell, 1.2495 falls inside the gap
    // below 1.2500 (more than 1.2490), so the message quotes the lower band.
    const std::vector<move_case> cases{
        {"a buy moved lower is a limit", 0, "1.2300", "", "1.230000", "0"},
        {"a buy moved above the price is a stop", 0, "1.2600", "", "0", "1.260000"},
        {"a sell moved above the price is a limit", 1, "1.2700", "", "1.270000", "0"},
        {"a sell moved below the price is a stop", 1, "1.2400", "", "0", "1.240000"},
        {"the band's outer end", 0, "1.3007", "", "0", "1.300700"},
        {"one step beyond it", 0, "1.3008",
         "KPA.0902:请填写的正确的开仓挂单汇率，汇率区间为[1.2517,1.3007]！", "", ""},
        {"between the price and the band", 1, "1.2495",
         "KPA.0902:请填写的正确的开仓挂单汇率，汇率区间为[1.2000,1.2490]！", "", ""},
        {"the buy price itself", 0, "1.2507", "KPA.0901:开仓挂单汇率不能与当前汇率一样！", "",
         ""},
    };
    for (const move_case& c : cases) {
        // The row is read again on every pass, since earlier passes changed its rate on the
        // server.
        const Json::Value row = orders()[c.row];
        // The server's request log is shared by all passes, so each pass counts only the requests
        // it adds.
        const std::size_t before = modifications().size();
        CUpdateOpenOrderDlg dlg(nullptr);
        preset(dlg, row);
        dialog_runner run(dlg);
        dlg.GetDlgItem(CUpdateOpenOrderDlg::IDC_RATE)->SetWindowText(c.rate);
        EXPECT_EQ(press_ok<CUpdateOpenOrderRetDlg>(run, dlg),
                  c.message.empty() ? "" : boxed(c.message))
            << c.name;
        if (!c.message.empty()) {
            EXPECT_EQ(modifications().size(), before) << c.name;
            // A refused rate sends nothing, re-enables OK and clears busy.
            ASSERT_TRUE(run.serve_until([&] { return run.enabled(ui::IDOK); })) << c.name;
            EXPECT_FALSE(dlg.is_busy()) << c.name;
            // The window's own focus child, which takes the keyboard when the window is active.
            EXPECT_TRUE(run.serve_until([&] {
                // The focus goes to the spin, not to the edit that held the bad rate.
                return dlg.GetQWidget()->focusWidget() ==
                       run.widget(CUpdateOpenOrderDlg::IDC_RATE_SPIN);
            })) << c.name << ": the focus is on the spin";
            continue;
        }
        ASSERT_EQ(modifications().size(), before + 1) << c.name;
        EXPECT_EQ(modifications().back(),
                  line(dlg.order_no, c.row == 0 ? "O" : "B", c.limit, c.stop, c.row == 0 ? "1" : "2"))
            << c.name;
        EXPECT_EQ(run.result, ui::IDOK) << c.name;
        const Json::Value now = orders()[c.row];
        // A zero limit means the rate was sent as a stop, so the server's row must now carry it in
        // KPZSHL; otherwise it must carry it in KPYLHL. For example, the buy at 1.2600 must read
        // back "1.2600" from KPZSHL.
        EXPECT_EQ(reply_text(now, std::string(c.limit) == "0" ? "KPZSHL" : "KPYLHL"), c.rate)
            << c.name;
    }
}

TEST_F(UpdateOpenOrder, SuccessLogsShowsTheReceiptEndsWithOkAndAsksForNoTab) {
    CUpdateOpenOrderDlg dlg(nullptr);
    preset(dlg, orders()[1]);
    dialog_runner run(dlg);
    dlg.GetDlgItem(CUpdateOpenOrderDlg::IDC_RATE)->SetWindowText("1.2400");
    std::string receipt_order;
    EXPECT_EQ(press_ok<CUpdateOpenOrderRetDlg>(run, dlg,
                                                [&](CUpdateOpenOrderRetDlg& receipt) {
                                                    // The receipt's first value slot holds the order
                                                    // number.
                                                    receipt_order =
                                                        receipt
                                                            .GetDlgItem(
                                                                COrderReceiptDlg::value_id(0))
                                                            ->GetWindowText();
                                                }),
              "");
    EXPECT_EQ(run.result, ui::IDOK);
    EXPECT_EQ(receipt_order, dlg.order_no);
    // Busy is not cleared on success, because the dialog has already ended with IDOK.
    EXPECT_TRUE(dlg.is_busy()) << "busy until the dialog ended";
    // A success is logged at level 1 with pair, direction, rate, lots and order number, and the
    // frame is not asked for a tab.
    EXPECT_EQ(frame.logs(), (log_lines{{1, "开仓挂单修改（EURUSD，卖，1.2400，2，" + dlg.order_no + "）"}}));
    EXPECT_TRUE(frame.tabs().empty());
}

TEST_F(UpdateOpenOrder, AFailedGateLeavesTheDialogClosableAtOnce) {
    // The frame's gate refuses with error 0202 before the dialog turns busy.
    frame.set_gate(error_text("0202"));
    CUpdateOpenOrderDlg dlg(nullptr);
    preset(dlg, orders()[0]);
    dialog_runner run(dlg);
    dlg.GetDlgItem(CUpdateOpenOrderDlg::IDC_RATE)->SetWindowText("1.2300");
    bool waited = false;
    run.click(ui::IDOK);
    ASSERT_TRUE(run.serve_until([&] {
        // Records whether the hourglass or busy ever appeared while the refusal was worked out.
        waited = waited || wait_indicator_shown() || dlg.is_busy();
        return !run.boxes.texts.empty() && !dlg.is_working();
    }));
    EXPECT_EQ(run.boxes.texts.back(), boxed("KPA.0202:交易服务网络异常！"));
    EXPECT_FALSE(waited) << "busy is never set";
    // Escape still ends the dialog with IDCANCEL, because the gate failed before Cancel was
    // disabled, and nothing reaches the server.
    run.key(Qt::Key_Escape);
    EXPECT_EQ(run.wait_end(), ui::IDCANCEL);
    EXPECT_TRUE(modifications().empty());
}

TEST_F(UpdateOpenOrder, AFailedQuoteCheckShowsNoWaitIndicatorAndLeavesTheDialogReady) {
    struct quote_case {
        orders_test::scripted_frame::record quote;
        const char* message;
    };
    const std::vector<quote_case> cases{
        {{false, 0, 0, 4}, "KPA.0908:EURUSD产品目前没有报价，不能进行交易！"},
        {{true, 0, 1.25, 4}, "KPA.2501:EURUSD产品价格异常！"},
    };
    for (const quote_case& c : cases) {
        frame.set_quote("EURUSD", c.quote);
        CUpdateOpenOrderDlg dlg(nullptr);
        preset(dlg, orders()[0]);
        dialog_runner run(dlg);
        bool waited = false;
        run.click(ui::IDOK);
        ASSERT_TRUE(run.serve_until([&] {
            waited = waited || wait_indicator_shown();
            return !run.boxes.texts.empty() && !dlg.is_working();
        }));
        EXPECT_EQ(run.boxes.texts.back(), boxed(c.message));
        EXPECT_FALSE(waited) << c.message;
        EXPECT_TRUE(run.enabled(CUpdateOpenOrderDlg::IDC_RATE)) << c.message;
        // Closing gives IDCANCEL, so the failed check left the dialog idle rather than busy.
        dlg.PostMessage(ui::WM_CLOSE);
        EXPECT_EQ(run.wait_end(), ui::IDCANCEL) << c.message;
    }
    EXPECT_TRUE(modifications().empty());
}

TEST_F(UpdateOpenOrder, ARefusalIsShownAndThenEndsTheDialogWithOk) {
    CUpdateOpenOrderDlg dlg(nullptr);
    preset(dlg, orders()[0]);
    // No order has this number on the server, so the server, not the dialog, refuses it.
    dlg.order_no = "99999";
    dialog_runner run(dlg);
    dlg.GetDlgItem(CUpdateOpenOrderDlg::IDC_RATE)->SetWindowText("1.2300");
    EXPECT_EQ(press_ok<CUpdateOpenOrderRetDlg>(run, dlg), boxed("挂单不存在：99999"));
    // The refusal is shown first, and then the dialog still ends with IDOK, logged at level 0.
    EXPECT_EQ(run.wait_end(), ui::IDOK);
    EXPECT_EQ(frame.logs(), (log_lines{{0, "开仓挂单修改（挂单不存在：99999）"}}));
}

TEST_F(UpdateOpenOrder, AnUnreadableReplyIsReportedAndEndsTheDialogWithThePendingOrdersAsked) {
    ts::fault broken;
    broken.kind = ts::fault_kind::not_json;
    // A count of 1 breaks only the next "/updateOr.do" reply.
    broken.count = 1;
    server().faults().set("updateOr.do", broken);
    CUpdateOpenOrderDlg dlg(nullptr);
    preset(dlg, orders()[0]);
    dialog_runner run(dlg);
    dlg.GetDlgItem(CUpdateOpenOrderDlg::IDC_RATE)->SetWindowText("1.2300");
    const std::string error = "数据解析异常！";
    EXPECT_EQ(press_ok<CUpdateOpenOrderRetDlg>(run, dlg),
              boxed("KPA.0907:挂单修改" + error + "，请稍后查询"));
    EXPECT_EQ(frame.logs(), (log_lines{{0, "开仓挂单修改（" + error + "，请稍后查询!）"}}));
    // An unreadable reply ends with IDCANCEL, and the frame is asked to open the pending-order tab
    // so the order can be looked up later.
    EXPECT_EQ(run.wait_end(), ui::IDCANCEL);
    EXPECT_EQ(frame.tabs(), std::vector<std::string>{"开仓挂单管理"});
}

TEST_F(UpdateOpenOrder, ASessionEndEndsTheDialogWithOkAndHandsTheTextToTheFrame) {
    ts::fault ended;
    ended.kind = ts::fault_kind::session_9998;
    ended.text = "您已在别处登录";
    ended.count = 1;
    server().faults().set("updateOr.do", ended);
    CUpdateOpenOrderDlg dlg(nullptr);
    preset(dlg, orders()[0]);
    dialog_runner run(dlg);
    dlg.GetDlgItem(CUpdateOpenOrderDlg::IDC_RATE)->SetWindowText("1.2300");
    run.click(ui::IDOK);
    // A session end ends the dialog with IDOK and shows no box.
    EXPECT_EQ(run.wait_end(), ui::IDOK);
    // The worker hands the text on after it posted the dialog's end.
    EXPECT_TRUE(run.serve_until([&] { return !dlg.is_working(); }));
    EXPECT_TRUE(run.boxes.texts.empty());
    EXPECT_EQ(frame.session_ends(), std::vector<std::string>{"您已在别处登录"});
}

TEST_F(UpdateOpenOrder, AnOrderThePriceHasReachedIsRefusedByTheServerAndTheDialogEndsWithOk) {
    const Json::Value row = orders()[0];
    CUpdateOpenOrderDlg dlg(nullptr);
    preset(dlg, row);
    dialog_runner run(dlg);
    // The buy price falls to the order's limit while the dialog is open: the order is carried
    // out and becomes a position.
    ASSERT_TRUE(server().quotes().pin("EURUSD", 1.2390, 1.2394));
    ASSERT_TRUE(run.serve_until([&] {
        Json::Value positions;
        return sender().query_positions(positions) && positions["array"].size() == 1;
    }));
    // Only the sell is left in the list.
    EXPECT_EQ(orders().size(), 1u) << "the order left the list";
    dlg.GetDlgItem(CUpdateOpenOrderDlg::IDC_RATE)->SetWindowText("1.2300");
    EXPECT_EQ(press_ok<CUpdateOpenOrderRetDlg>(run, dlg), boxed("挂单不存在：" + dlg.order_no));
    EXPECT_EQ(run.wait_end(), ui::IDOK);
    EXPECT_EQ(frame.logs(), (log_lines{{0, "开仓挂单修改（挂单不存在：" + dlg.order_no + "）"}}));
}

TEST_F(UpdateOpenOrder, WhileTheServerIsSlowTheHourglassShowsAndCloseAndCancelAreRefused) {
    ts::fault slow;
    slow.kind = ts::fault_kind::delay;
    // Holding the reply for 800 ms keeps the dialog busy long enough to try closing it.
    slow.delay = std::chrono::milliseconds(800);
    slow.count = 1;
    server().faults().set("updateOr.do", slow);
    // Saved so the cursor can be shown to return to it once the worker ends.
    const int cursor_before = ui::cursor_id(ui::GetCursor());
    CUpdateOpenOrderDlg dlg(nullptr);
    preset(dlg, orders()[0]);
    dialog_runner run(dlg);
    dlg.GetDlgItem(CUpdateOpenOrderDlg::IDC_RATE)->SetWindowText("1.2300");
    run.click(ui::IDOK);
    // OK turns the dialog busy at once; the worker shows the hourglass as it starts.
    ASSERT_TRUE(run.serve_until([&] {
        return dlg.is_busy() && !run.enabled(ui::IDCANCEL) &&
               ui::cursor_id(ui::GetCursor()) == ui::IDC_WAIT;
    }));
    EXPECT_FALSE(run.enabled(CUpdateOpenOrderDlg::IDC_RATE));
    EXPECT_FALSE(run.enabled(ui::IDCANCEL));
    // Three close attempts are made while busy. The test waits for two boxes and expects both to
    // show the busy message, and the dialog to stay open.
    run.key(Qt::Key_Return);
    dlg.PostMessage(ui::WM_CLOSE);
    dlg.PostMessage(ui::WM_COMMAND, ui::IDCANCEL);
    const std::string busy = boxed("KPA.0909:请稍等，交易正在进行中！");
    ASSERT_TRUE(run.serve_until([&] { return run.boxes.texts.size() >= 2; }));
    EXPECT_EQ(run.boxes.texts[0], busy);
    EXPECT_EQ(run.boxes.texts[1], busy);
    EXPECT_FALSE(run.ended);
    CUpdateOpenOrderRetDlg* receipt = nullptr;
    ASSERT_TRUE(run.serve_until([&] {
        receipt = ui_test::visible_dialog<CUpdateOpenOrderRetDlg>({});
        return receipt != nullptr;
    }));
    // Closing the receipt with IDCANCEL still ends the dialog with IDOK, because the modification
    // was already made.
    receipt->EndDialog(ui::IDCANCEL);
    EXPECT_EQ(run.wait_end(), ui::IDOK);
    EXPECT_TRUE(run.serve_until([&] { return !dlg.is_working(); }));
    EXPECT_EQ(ui::cursor_id(ui::GetCursor()), cursor_before);
    // The refused close attempts did not send a second request.
    EXPECT_EQ(modifications().size(), 1u);
}

// A dialog that checks inside its worker, with Escape or the close box already queued behind
// OK in the same step of the user-interface thread: Escape finds Cancel disabled, the close
// box gets the busy message, the dialog stays, and the order is modified once.
TEST_F(UpdateOpenOrder, EscapeOrTheCloseBoxQueuedBehindOkIsRefusedAndTheOrderModifiedOnce) {
    for (const bool close_box : {false, true}) {
        const std::size_t before = modifications().size();
        CUpdateOpenOrderDlg dlg(nullptr);
        preset(dlg, orders()[0]);
        dialog_runner run(dlg);
        dlg.GetDlgItem(CUpdateOpenOrderDlg::IDC_RATE)
            ->SetWindowText(close_box ? "1.2310" : "1.2300");
        run.ok_then_escape_or_close_box(close_box);
        CUpdateOpenOrderRetDlg* receipt = nullptr;
        ASSERT_TRUE(run.serve_until([&] {
            receipt = ui_test::visible_dialog<CUpdateOpenOrderRetDlg>({});
            // Stops on either event, so that a dialog ending before its receipt appears fails at
            // once instead of waiting out the timeout.
            return receipt != nullptr || run.ended;
        })) << close_box;
        ASSERT_NE(receipt, nullptr) << "the dialog ended under its trade";
        receipt->EndDialog(ui::IDCANCEL);
        EXPECT_EQ(run.wait_end(), ui::IDOK);
        // Escape is dropped silently because Cancel is disabled; the close box gives exactly one
        // busy message.
        EXPECT_EQ(run.boxes.texts,
                  close_box ? std::vector<std::string>{boxed("KPA.0909:请稍等，交易正在进行中！")}
                            : std::vector<std::string>{})
            << close_box;
        EXPECT_EQ(modifications().size(), before + 1) << close_box;
    }
}

TEST_F(UpdateOpenOrder, ThePictureShowsTheOrderAndTheRateWithItsSpin) {
    CUpdateOpenOrderDlg dlg(nullptr);
    preset(dlg, orders()[0]);
    dialog_runner run(dlg);
    const QImage picture = frame_test::picture_of(dlg);
    // Also saved under a name so the picture can be looked at by hand.
    frame_test::save_picture(dlg, "update_open_order");
    // The order number's label draws its text.
    const QRect number = run.widget(CUpdateOpenOrderDlg::IDC_ORDER_NO)->geometry();
    int dark = 0;
    for (int y = number.top(); y <= number.bottom(); ++y) {
        for (int x = number.left(); x <= number.right(); ++x) {
            // Counts pixels darker than gray level 96 inside the order number label; more than 10
            // of them shows that the label drew its text.
            dark += qGray(picture.pixel(x, y)) < 96 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 10);
}

}  // namespace
