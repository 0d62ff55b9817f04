// The take-profit / stop-loss dialog of a position over a scripted main window and the test
// server: the ranges on the server's own band distances (500 and 10 points), the checks in
// their order, placing, modifying and cancelling with their exact requests, receipts and log
// lines, the session end, transport failures, a busy dialog and prices from other threads.

#include "qrx_client/orders/close_order_dlg.h"
#include "qrx_client/orders/close_order_update_dlg.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/core/ui_thread.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "tests/frame/dialog_script.h"
#include "tests/integration/client_fixture.h"
#include "tests/orders/dialog_runner.h"
#include "tests/orders/lost_reply.h"
#include "tests/orders/scripted_frame.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/platform/ui/visible_dialog.h"

namespace {

using namespace orders_test;
using log_lines = std::vector<std::pair<int, std::string>>;
using form = CCloseOrderFormDlg;
using qrx::testserver::fault;
using qrx::testserver::fault_kind;

// Fixture on a logged-in integration session. SetUp pins the server's EURUSD quote, waits until
// the server reports it, and then gives the scripted frame the prices the dialogs read, so the
// server and the dialogs agree. The helpers open positions, read holdings rows, preset dialogs as
// the pages do, filter sent request targets and press buttons until a box or receipt appears.
class CloseOrder : public qrx::integration::integration_session {
protected:
    void SetUp() override {
        integration_session::SetUp();
        log_in();
        check_session();
        // The server deals at the prices the dialogs see: a customer buy of 1.3010 and a sell
        // of 1.3000, 0.0003 outside its ask and bid.
        ASSERT_TRUE(server().quotes().pin("EURUSD", 1.3003, 1.3007));
        // Polls until the server reports the pinned bid, so no request in a test goes out before
        // the pinned quote applies.
        ASSERT_TRUE(ui_test::serve_until(
            [&] { return server().quotes().current("EURUSD").bid == 1.3003; }));
        frame.set_quote("EURUSD", {true, 1.3010, 1.3000, 4});  // buy, sell
    }

    // A position opened at the server: "O" buys, "B" sells. Its contract id.
    std::string open(const char* direct) {
        Json::Value reply;
        EXPECT_TRUE(sender().instant_open("EURUSD", direct, "1.0920", "5", "3", reply));
        EXPECT_TRUE(qrx::integration::judge(reply).accepted);
        // The reply's HYH field carries the new contract id that the dialogs are preset with.
        return qrx::integration::text_of(reply, "HYH");
    }

    // The holdings row of the contract, as the page reads it.
    Json::Value row_of(const std::string& contract) {
        Json::Value positions;
        EXPECT_TRUE(sender().query_positions(positions));
        // A missing row gives a null Json::Value, which later tests use to see that a position is
        // gone.
        return qrx::integration::find_row(positions, "HYH", contract).value_or(Json::Value());
    }

    // The dialog as the holdings page presets it for a position without a close order, the
    // stop-loss cell clicked.
    static void preset(CCloseOrderDlg& dlg, const std::string& contract, const char* side) {
        // The fields mirror the holdings row's cells. Rates of "0" in both cells mean the position
        // has no close order yet.
        dlg.contract_no = contract;
        dlg.pair = "EURUSD";
        dlg.side = side;
        dlg.open_rate = "1.0920";
        // A bought (买) position closes at the sell price 1.3000 and a sold one at the buy price
        // 1.3010, matching the frame's quote.
        dlg.close_rate = std::string(side) == "买" ? "1.3000" : "1.3010";
        dlg.stop_loss = "0";
        dlg.take_profit = "0";
        dlg.lots = "3";
        dlg.sl_enabled = true;
    }

    std::vector<std::string> sent(const std::string& path) {
        std::vector<std::string> out;
        for (const std::string& target : request_targets()) {
            // An rfind at position 0 is a prefix test. Only targets starting with /kpaapp/ plus
            // the path count, kept in the order they were sent.
            if (target.rfind("/kpaapp/" + path, 0) == 0) {
                out.push_back(target);
            }
        }
        return out;
    }

    static std::string text(ui::CDialog& dlg, int id) {
        return dlg.GetDlgItem(id)->GetWindowText();
    }
    static void type(CCloseOrderDlg& dlg, int id, const std::string& value) {
        dlg.GetDlgItem(id)->SetWindowText(value);
    }

    // Presses `button` (OK or 撤销) and waits for the next box or a receipt, which it closes;
    // the box's text, or the receipt's heading. `waited`: whether the wait indicator showed
    // meanwhile.
    template <class Dialog>
    std::string press(dialog_runner& run, Dialog& dlg, int button = ui::IDOK,
                      bool* waited = nullptr) {
        // The box count before the click tells a new box from earlier ones.
        const std::size_t before = run.boxes.texts.size();
        run.click(button);
        COrderReceiptDlg* receipt = nullptr;
        bool shown = false;
        // Each poll notes whether the wait indicator has shown at any moment and looks for a
        // visible receipt. Without a receipt, it waits for a new box with the worker done and the
        // dialog either idle or ended. That way a box shown mid-trade, such as the busy refusal,
        // is not taken for the result.
        EXPECT_TRUE(run.serve_until([&] {
            shown = shown || wait_indicator_shown();
            receipt = ui_test::visible_dialog<COrderReceiptDlg>({});
            return receipt != nullptr || (run.boxes.texts.size() > before && !dlg.is_working() &&
                                          (!dlg.is_busy() || run.ended));
        }));
        if (waited != nullptr) {
            *waited = shown;
        }
        if (receipt != nullptr) {
            // Records whether the dialog was hidden while its receipt showed. The receipt is then
            // closed with IDCANCEL, after which the dialog's own end is awaited.
            hidden_at_receipt = !dlg.IsWindowVisible();
            const std::string heading =
                receipt->GetDlgItem(COrderReceiptDlg::IDC_HEADING)->GetWindowText();
            receipt->EndDialog(ui::IDCANCEL);
            run.wait_end();
            return heading;
        }
        // The result is empty when no new box appeared within the wait.
        return run.boxes.texts.size() > before ? run.boxes.texts.back() : std::string();
    }

    scripted_frame frame;
    bool hidden_at_receipt = false;
};

TEST_F(CloseOrder, RangesLieInTheBandsAroundThePriceThePositionClosesAt) {
    // Sell 1.3000 closes a bought position, buy 1.3010 a sold one; bands of 10 to 500 points.
    struct range_case {
        const char* side;
        const char* stop_loss;
        const char* take_profit;
    };
    // Points are 0.0001 for this four-digit quote. For 买, the close price is 1.3000: the stop-loss
    // runs 500 to 10 points below it (1.3000-0.0500=1.2500 to 1.3000-0.0010=1.2990) and the
    // take-profit 10 to 500 points above it (1.3010 to 1.3500). For 卖, the close price is 1.3010,
    // which mirrors this.
    const range_case cases[] = {
        {"买", "[ 1.2500 , 1.2990 ]", "[ 1.3010 , 1.3500 ]"},
        {"卖", "[ 1.3020 , 1.3510 ]", "[ 1.2510 , 1.3000 ]"},
    };
    for (const range_case& c : cases) {
        CCloseOrderDlg dlg;
        preset(dlg, "C1", c.side);
        dialog_runner run(dlg);
        EXPECT_EQ(text(dlg, form::IDC_STOP_LOSS_RANGE), c.stop_loss) << c.side;
        EXPECT_EQ(text(dlg, form::IDC_TAKE_PROFIT_RANGE), c.take_profit) << c.side;
    }
}

TEST_F(CloseOrder, EachRangeEndPassesAndOneStepBeyondFailsStopLossFirst) {
    struct rate_case {
        const char* side;
        const char* stop_loss;    // empty: not ticked
        const char* take_profit;  // empty: not ticked
        std::string message;      // empty: sent
        const char* lose;
        const char* pay;
    };
    // The refusals for each side carry the band ends at four decimals, with KPA.1101 for the
    // stop-loss and KPA.1102 for the take-profit.
    const std::string sl_buy = "KPA.1101:止损汇率区间为[1.2500,1.2990]，请正确填写止损汇率！";
    const std::string tp_buy = "KPA.1102:止盈汇率区间为[1.3010,1.3500]，请正确填写止盈汇率！";
    const std::string sl_sell = "KPA.1101:止损汇率区间为[1.3020,1.3510]，请正确填写止损汇率！";
    const std::string tp_sell = "KPA.1102:止盈汇率区间为[1.2510,1.3000]，请正确填写止盈汇率！";
    // Each row either fails one check and sends nothing, or sends orClose.do with both rates at
    // six decimals. A condition that is not ticked sends 0.000000.
    const std::vector<rate_case> cases{
        {"买", "1.2500", "1.3500", "", "1.250000", "1.350000"},
        {"买", "1.2990", "1.3010", "", "1.299000", "1.301000"},
        {"买", "1.2991", "1.3010", sl_buy, "", ""},
        {"买", "1.2499", "1.3009", sl_buy, "", ""},  // stop-loss before take-profit
        {"买", "1.2990", "1.3009", tp_buy, "", ""},
        {"买", "1.2990", "1.3501", tp_buy, "", ""},
        {"买", "", "1.3010", "", "0.000000", "1.301000"},  // only take-profit ticked
        {"买", "1.26", "", "", "1.260000", "0.000000"},    // as typed, six decimals
        {"买", "", "", "", "0.000000", "0.000000"},        // no condition: two zero rates
        {"卖", "1.3020", "1.3000", "", "1.302000", "1.300000"},
        {"卖", "1.3510", "1.2510", "", "1.351000", "1.251000"},
        {"卖", "1.3019", "1.3000", sl_sell, "", ""},
        {"卖", "1.3020", "1.3001", tp_sell, "", ""},
        {"卖", "1.3020", "1.2509", tp_sell, "", ""},
    };
    for (const rate_case& c : cases) {
        SCOPED_TRACE(std::string(c.side) + " " + c.stop_loss + " " + c.take_profit);
        CCloseOrderDlg dlg;
        // NOSUCH makes each sent request fail at the server, so the dialog stays open and every
        // case can inspect the request it made.
        preset(dlg, "NOSUCH", c.side);
        // A box is ticked exactly when the case gives a rate for it.
        dlg.sl_enabled = *c.stop_loss != '\0';
        dlg.tp_enabled = *c.take_profit != '\0';
        dialog_runner run(dlg);
        type(dlg, form::IDC_STOP_LOSS, c.stop_loss);
        type(dlg, form::IDC_TAKE_PROFIT, c.take_profit);
        const std::size_t before = sent("orClose.do").size();
        const std::string shown = press(run, dlg);
        if (!c.message.empty()) {
            EXPECT_EQ(shown, boxed(c.message));
            EXPECT_EQ(sent("orClose.do").size(), before);
        } else {
            // The request went out; the server knows no such contract.
            EXPECT_EQ(shown, boxed("合约不存在：NOSUCH"));
            ASSERT_EQ(sent("orClose.do").size(), before + 1);
            // The order closes the position, so direct is the opposite side: B (sell) for a 买
            // position and O (buy) for a 卖 one.
            EXPECT_EQ(sent("orClose.do").back(),
                      std::string("/kpaapp/orClose.do?accountId=8880001&contractId=NOSUCH&"
                                  "currency=EURUSD&direct=") +
                          (std::string(c.side) == "买" ? "B" : "O") + "&loseRate=" + c.lose +
                          "&payOffRate=" + c.pay);
            // A refused placement logs at level 0 with the server's text in parentheses.
            EXPECT_EQ(frame.logs().back(),
                      (std::pair<int, std::string>{0, "平仓挂单（合约不存在：NOSUCH）"}));
        }
        // After any refusal the dialog is still shown and OK is enabled again.
        EXPECT_TRUE(run.shown());
        EXPECT_TRUE(run.enabled(ui::IDOK));
    }
}

TEST_F(CloseOrder, ARateReachedWithTheArrowsTravelsAsTheEditShowsIt) {
    CCloseOrderDlg dlg;
    preset(dlg, "NOSUCH", "买");
    dialog_runner run(dlg);
    type(dlg, form::IDC_STOP_LOSS, "1.2980");
    QWidget* spin = run.widget(form::IDC_STOP_LOSS_SPIN);
    // Ten clicks on the first spin button raise 1.2980 one point at a time to 1.2990.
    for (int step = 0; step < 10; ++step) {
        QTest::mouseClick(spin->findChildren<QToolButton*>().at(0), Qt::LeftButton);
    }
    EXPECT_EQ(text(dlg, form::IDC_STOP_LOSS), "1.2990");
    EXPECT_EQ(press(run, dlg), boxed("合约不存在：NOSUCH"));
    // The request carries the edit's text at six decimals, 1.299000, with no stray digits from
    // adding up ten steps.
    EXPECT_EQ(sent("orClose.do").back(),
              "/kpaapp/orClose.do?accountId=8880001&contractId=NOSUCH&currency=EURUSD&direct=B&"
              "loseRate=1.299000&payOffRate=0.000000");
}

TEST_F(CloseOrder, ThePriceChecksComeFirst) {
    struct check_case {
        const char* name;
        std::function<void(scripted_frame&)> world;
        std::string message;
    };
    // Each case breaks one condition in a fresh frame. The stop-loss typed outside its range shows
    // that these price checks run before the range check, since their message is the one shown.
    const std::vector<check_case> cases{
        {"no main frame", [](scripted_frame& f) { f.set_gate(std::nullopt); }, "系统异常"},
        {"both connections down", [](scripted_frame& f) { f.set_gate(error_text("0203")); },
         "KPA.0203:报价服务网络异常！交易服务网络异常！"},
        {"no quote yet",
         [](scripted_frame& f) {
             f.set_quote("EURUSD", {false, 0, 0, 4});
         },
         "KPA.1103:EURUSD产品目前没有报价，不能进行交易！"},
        {"a price of 0",
         [](scripted_frame& f) {
             f.set_quote("EURUSD", {true, 1.3, 0, 4});
         },
         "KPA.2501:EURUSD产品价格异常！"},
    };
    for (const check_case& c : cases) {
        scripted_frame world;
        world.set_quote("EURUSD", {true, 1.3010, 1.3000, 4});
        c.world(world);
        CCloseOrderDlg dlg;
        preset(dlg, "C1", "买");
        dialog_runner run(dlg);
        type(dlg, form::IDC_STOP_LOSS, "1.2000");  // outside its range: the later check
        EXPECT_EQ(press(run, dlg), boxed(c.message)) << c.name;
        EXPECT_TRUE(run.enabled(form::IDC_STOP_LOSS)) << c.name;
    }
    // No case in the loop reached the server.
    EXPECT_TRUE(sent("orClose.do").empty());
}

// Without a record, before the record's first quote (when the row shows no close rate) or
// with a quote not above 0, there is no price to centre a band on.
TEST_F(CloseOrder, APairWithoutRecordOrQuoteOpensWithZeroRangesAndThePresetRates) {
    const char* const no_quote = "KPA.1103:EURUSD产品目前没有报价，不能进行交易！";
    struct no_price_case {
        const char* name;
        std::function<void(scripted_frame&)> world;
        const char* close_rate;
        const char* refusal;  // what OK says; none when it goes ahead
    };
    // Each case changes the fixture's frame in turn and sets the quote state it needs. close_rate
    // is what the holdings row showed.
    const no_price_case cases[] = {
        {"no record", [](scripted_frame& f) { f.remove_quote("EURUSD"); }, "1.3000", no_quote},
        // A record whose first quote has not arrived holds prices of 0.
        {"no quote yet",
         [](scripted_frame& f) {
             f.set_quote("EURUSD", {false, 0, 0, 4});
         },
         "--", no_quote},
        // A bank's feed pushed 0: the parser moved it by the spread.
        {"a quote at 0",
         [](scripted_frame& f) {
             f.set_quote("EURUSD", {true, 0.0003, -0.0003, 4});
         },
         "--", "KPA.2501:EURUSD产品价格异常！"},
        // Its ask alone pushed at 0: the spread lifted the buy price above 0.
        {"the ask pushed at 0",
         [](scripted_frame& f) {
             f.set_quote("EURUSD", {true, 0.0003, 1.2997, 4, true});
         },
         "--", "KPA.2501:EURUSD产品价格异常！"},
        // The first quote reached the record after the row last read it: the next tick that
        // reaches the dialog brings the band.
        {"a quote the row has not shown yet",
         [](scripted_frame& f) {
             f.set_quote("EURUSD", {true, 1.3010, 1.3000, 4});
         },
         "--", nullptr},
    };
    for (const no_price_case& c : cases) {
        SCOPED_TRACE(c.name);
        c.world(frame);
        CCloseOrderDlg dlg;
        preset(dlg, "C1", "买");
        dlg.close_rate = c.close_rate;
        dlg.stop_loss = "1.25";
        dlg.take_profit = "1.35";
        dlg.order_no = "G1";
        dialog_runner run(dlg);
        // The preset rates are shown at four decimals, 1.25 as 1.2500, while both bands stay at
        // zero.
        EXPECT_EQ(text(dlg, form::IDC_STOP_LOSS), "1.2500");
        EXPECT_EQ(text(dlg, form::IDC_TAKE_PROFIT), "1.3500");
        EXPECT_EQ(text(dlg, form::IDC_STOP_LOSS_RANGE), "[ 0.0000 , 0.0000 ]");
        EXPECT_EQ(text(dlg, form::IDC_TAKE_PROFIT_RANGE), "[ 0.0000 , 0.0000 ]");
        // The last case has a price, so OK is not pressed there.
        if (c.refusal != nullptr) {
            EXPECT_EQ(press(run, dlg), boxed(c.refusal));
        }
    }
}

TEST_F(CloseOrder, WithoutACloseOrderItPlacesOneAtTheClosingRate) {
    const std::string contract = open("O");
    CCloseOrderDlg dlg;
    preset(dlg, contract, "买");
    dlg.order_no = "null";  // the row's number of no order; both cells read "0"
    dlg.tp_enabled = true;
    // Asks for the initial focus in the take-profit edit, which is checked below.
    dlg.focus_take_profit = 1;
    dialog_runner run(dlg);
    // With no order, OK reads 新增 and 撤销 is disabled.
    EXPECT_EQ(text(dlg, ui::IDOK), "新增");
    EXPECT_FALSE(run.enabled(form::IDC_CANCEL_ORDER));
    // Both edits start at the closing rate 1.3000, not at the preset rates of 0.
    EXPECT_EQ(text(dlg, form::IDC_STOP_LOSS), "1.3000");
    EXPECT_EQ(text(dlg, form::IDC_TAKE_PROFIT), "1.3000");
    EXPECT_EQ(text(dlg, form::IDC_NUMBER), contract);
    EXPECT_EQ(text(dlg, form::IDC_SIDE), "买");
    QWidget* focus = dlg.GetQWidget()->focusWidget();
    QWidget* take_profit = dlg.GetDlgItem(form::IDC_TAKE_PROFIT)->GetQWidget();
    // The focus may sit on a child of the edit's widget, so being inside it also counts.
    EXPECT_TRUE(focus == take_profit || take_profit->isAncestorOf(focus));

    type(dlg, form::IDC_STOP_LOSS, "1.2700");
    type(dlg, form::IDC_TAKE_PROFIT, "1.33");
    EXPECT_EQ(press(run, dlg), "您的挂单交易已成功！") << "the receipt";
    // The dialog was hidden while its receipt showed, and it ends with IDOK.
    EXPECT_TRUE(hidden_at_receipt);
    EXPECT_EQ(run.result, ui::IDOK);
    EXPECT_EQ(sent("orClose.do").back(),
              "/kpaapp/orClose.do?accountId=8880001&contractId=" + contract +
                  "&currency=EURUSD&direct=B&loseRate=1.270000&"
                  "payOffRate=1.330000");
    const Json::Value row = row_of(contract);
    EXPECT_EQ(row["PPZSJG"].asString(), "1.2700");
    EXPECT_EQ(row["PPYLJG"].asString(), "1.3300");
    const std::string order = row["GDLSH"].asString();
    // A success logs at level 1 with the pair, the closing side, the take-profit and then the
    // stop-loss, the lots, and the order number the server assigned. That number is read back from
    // the row's GDLSH.
    EXPECT_EQ(frame.logs().back(),
              (std::pair<int, std::string>{
                  1, "平仓挂单（EURUSD，卖，1.3300，1.2700，3，" + order + "）"}));
    // Placing an order opens no page tab.
    EXPECT_TRUE(frame.tabs().empty());
}

TEST_F(CloseOrder, WithACloseOrderItModifiesItsNumberAndCancelsAfterTheQuestion) {
    const std::string contract = open("B");
    Json::Value placed;
    // An order already at the server on the sold position: stop-loss 1.3100, take-profit 1.2900.
    ASSERT_TRUE(sender().place_close_order("EURUSD", "O", contract, "1.3100", "1.2900", placed));
    const std::string order = qrx::integration::text_of(placed, "GPLSH");
    {
        CCloseOrderDlg dlg;
        preset(dlg, contract, "卖");
        dlg.stop_loss = "1.3100";
        dlg.take_profit = "1.2900";
        dlg.order_no = order;
        dlg.tp_enabled = true;
        dialog_runner run(dlg);
        // An existing order makes OK read 变更 and enables 撤销.
        EXPECT_EQ(text(dlg, ui::IDOK), "变更");
        EXPECT_TRUE(run.enabled(form::IDC_CANCEL_ORDER));
        EXPECT_EQ(text(dlg, form::IDC_STOP_LOSS), "1.3100");
        EXPECT_EQ(text(dlg, form::IDC_TAKE_PROFIT), "1.2900");

        type(dlg, form::IDC_STOP_LOSS, "1.3200");
        EXPECT_EQ(press(run, dlg), "平仓挂单修改成功！");
        EXPECT_EQ(run.result, ui::IDOK);
        // A modification goes to updateOr.do with type=1 and the order number as sequence. The
        // request carries both rates at six decimals, plus the second rates, orderType and
        // timeLimit exactly as shown.
        EXPECT_EQ(sent("updateOr.do").back(),
                  "/kpaapp/updateOr.do?amount=3&currency=EURUSD&direct=O&loseRate1=1.320000&"
                  "loseRate2=0&orderType=1&payOffRate1=1.290000&payOffRate2=0&sequence=" +
                      order + "&timeLimit=20090501&type=1");
        // The log names the closing side 买 and the take-profit 1.2900, then two 0.0000 fields, the
        // lots and the order. The new stop-loss does not appear.
        EXPECT_EQ(frame.logs().back(),
                  (std::pair<int, std::string>{
                      1, "平仓挂单修改（EURUSD，买，1.2900，0.0000，0.0000，3，" + order + "）"}));
        // The server applied the new stop-loss to the position.
        EXPECT_EQ(row_of(contract)["PPZSJG"].asString(), "1.3200");
    }
    CCloseOrderDlg dlg;
    preset(dlg, contract, "卖");
    dlg.stop_loss = "1.3200";
    dlg.take_profit = "1.2900";
    dlg.order_no = order;
    dialog_runner run(dlg);
    // Cancel to the question: nothing sent, the dialog idle again.
    run.boxes.answers = {ui::IDCANCEL};
    const std::size_t before = sent("updateOr.do").size();
    EXPECT_EQ(press(run, dlg, form::IDC_CANCEL_ORDER),
              boxed("KPA.1301:挂单号：" + order + "确定要撤销？"));
    EXPECT_EQ(sent("updateOr.do").size(), before);
    EXPECT_FALSE(dlg.is_busy());
    EXPECT_TRUE(run.enabled(form::IDC_CANCEL_ORDER));
    EXPECT_TRUE(run.enabled(ui::IDOK));
    // OK to it: the order is cancelled.
    EXPECT_EQ(press(run, dlg, form::IDC_CANCEL_ORDER), "挂单撤销成功！");
    EXPECT_EQ(run.result, ui::IDOK);
    // A cancel sends only the sequence and type=0.
    EXPECT_EQ(sent("updateOr.do").back(), "/kpaapp/updateOr.do?sequence=" + order + "&type=0");
    EXPECT_EQ(frame.logs().back(), (std::pair<int, std::string>{1, "挂单撤销（" + order + "）"}));
    // After the cancel, the holdings row names no order and GDLSH reads null.
    EXPECT_EQ(row_of(contract)["GDLSH"].asString(), "null");
    Json::Value orders;
    ASSERT_TRUE(sender().query_orders("", "", "", "", 0, 100, orders));
    EXPECT_FALSE(qrx::integration::find_row(orders, "GPLSH", order).has_value());
}

// Rates of 0 in both cells say the position has no close order, whatever number the row
// shows. A blank cell is no rate of 0 but one the row could not show: the dialog opens the
// order the row names, whose 撤销 the server takes, where 新增 would be refused for a contract
// that has an order already.
TEST_F(CloseOrder, BlankRatesOpenTheOrderTheRowNamesAndRatesOfZeroANewOne) {
    const std::string contract = open("B");
    Json::Value placed;
    ASSERT_TRUE(sender().place_close_order("EURUSD", "O", contract, "1.3100", "1.2900", placed));
    const std::string order = qrx::integration::text_of(placed, "GPLSH");
    // A blank cell opens the order named by the row. Zero in both cells opens a new order and
    // clears order_no, as checked below.
    struct cells_case {
        const char* stop_loss;
        const char* take_profit;
        bool opens_the_order;
    } cases[] = {
        {"0", "0", false}, {"0.0000", "0.0000", false}, {"", "0.0000", true}, {"", "1.2900", true},
        {"", "", true},
    };
    for (const cells_case& c : cases) {
        SCOPED_TRACE(std::string("[") + c.stop_loss + "] [" + c.take_profit + "]");
        CCloseOrderDlg dlg;
        preset(dlg, contract, "卖");
        dlg.stop_loss = c.stop_loss;
        dlg.take_profit = c.take_profit;
        dlg.order_no = order;
        dialog_runner run(dlg);
        EXPECT_EQ(text(dlg, ui::IDOK), c.opens_the_order ? "变更" : "新增");
        EXPECT_EQ(run.enabled(form::IDC_CANCEL_ORDER), c.opens_the_order);
        EXPECT_EQ(dlg.order_no, c.opens_the_order ? order : std::string());
        if (std::string(c.stop_loss).empty() && std::string(c.take_profit).empty()) {
            // No rate to start from: both at the closing rate, as for a new order.
            EXPECT_EQ(text(dlg, form::IDC_STOP_LOSS), "1.3010");
            EXPECT_EQ(text(dlg, form::IDC_TAKE_PROFIT), "1.3010");
            EXPECT_EQ(press(run, dlg, form::IDC_CANCEL_ORDER), "挂单撤销成功！");
            EXPECT_EQ(run.result, ui::IDOK);
            EXPECT_EQ(sent("updateOr.do").back(),
                      "/kpaapp/updateOr.do?sequence=" + order + "&type=0");
            EXPECT_EQ(row_of(contract)["GDLSH"].asString(), "null");
        }
    }
    EXPECT_EQ(sent("orClose.do").size(), 1u) << "only the order placed here";
}

TEST_F(CloseOrder, ASessionEndEndsTheDialogWithOkAndHandsTheTextToTheFrameOnce) {
    for (const char* op : {"orClose.do", "updateOr.do"}) {
        // The next orClose.do or updateOr.do is answered with a session end carrying the text
        // 会话已失效.
        server().faults().set(op, fault{fault_kind::session_9999, "会话已失效", {}, {}, 1});
        CCloseOrderDlg dlg;
        preset(dlg, "C1", "买");
        dlg.sl_enabled = false;
        // With a stop-loss and an order number, 撤销 is enabled and sends updateOr.do. Otherwise OK
        // sends orClose.do.
        if (std::string(op) == "updateOr.do") {
            dlg.stop_loss = "1.2700";
            dlg.order_no = "G1";
        }
        const std::size_t ends = frame.session_ends().size();
        dialog_runner run(dlg);
        run.click(std::string(op) == "orClose.do" ? ui::IDOK : form::IDC_CANCEL_ORDER);
        EXPECT_EQ(run.wait_end(), ui::IDOK) << op;
        // The worker hands the text on after it posted the dialog's end.
        EXPECT_TRUE(run.serve_until([&] { return !dlg.is_working(); }));
        EXPECT_EQ(frame.session_ends().size(), ends + 1) << op;
        EXPECT_EQ(frame.session_ends().back(), "会话已失效");
        // The cancel path asks its question first. No other box appears before the session end.
        EXPECT_EQ(run.boxes.texts.size(), std::string(op) == "orClose.do" ? 0u : 1u)
            << "only the cancel question";
    }
}

TEST_F(CloseOrder, ATransportFailureNamesTheOperationAndTheError) {
    struct failure_case {
        const char* op;
        const char* order_no;
        int button;
        std::string box_start;
        std::string log_start;
        std::string box_end;
        std::string log_end;
    };
    // Each case resets the connection on one operation. The box and the log show that operation's
    // prefix, the client's error text and a "query later" ending. The cancel's log ending differs
    // in punctuation from its box.
    const std::vector<failure_case> cases{
        {"orClose.do", "", ui::IDOK, "KPA.1105:挂单", "平仓挂单（", "，请稍后查询！",
         "，请稍后查询！）"},
        {"updateOr.do", "G1", ui::IDOK, "KPA.1203:挂单修改", "平仓挂单修改（", "，请稍后查询！",
         "，请稍后查询！）"},
        {"updateOr.do", "G1", form::IDC_CANCEL_ORDER, "KPA.1302:挂单撤销", "挂单撤销（",
         "，请稍后查询！", ",请稍后查询）"},
    };
    for (const failure_case& c : cases) {
        server().faults().set(c.op, fault{fault_kind::reset, {}, {}, {}, 1});
        CCloseOrderDlg dlg;
        preset(dlg, "C1", "买");
        dlg.stop_loss = "1.2700";
        dlg.order_no = c.order_no;
        dialog_runner run(dlg);
        // The reset arrives after the request has gone out, so the dialog cannot know the result.
        const std::string shown = press(run, dlg, c.button);
        const std::string error = "服务器异常，请稍等";  // the client's text for a reset
        EXPECT_EQ(shown, boxed(c.box_start + error + c.box_end)) << c.op;
        EXPECT_EQ(frame.logs().back(),
                  (std::pair<int, std::string>{0, c.log_start + error + c.log_end}));
        // The request had gone: whether it was carried out shows on the pending-order page.
        EXPECT_EQ(run.wait_end(), ui::IDCANCEL) << c.op;
        // After the message, the dialog ends with IDCANCEL and the frame opens the pending-order
        // page.
        EXPECT_EQ(frame.tabs().back(), "开仓挂单管理") << c.op;
    }
}

TEST_F(CloseOrder, WhileBusyNothingMoreIsSentAndTheDialogStays) {
    // An 800 ms delay keeps the modification in flight long enough to try every other way in.
    server().faults().set("updateOr.do",
                          fault{fault_kind::delay, {}, std::chrono::milliseconds(800), {}, 1});
    CCloseOrderDlg dlg;
    preset(dlg, "C1", "买");
    dlg.order_no = "G1";
    dlg.stop_loss = "1.2700";
    dialog_runner run(dlg);
    ASSERT_TRUE(run.enabled(form::IDC_CANCEL_ORDER));
    run.click(ui::IDOK);
    // Every control goes disabled.
    ASSERT_TRUE(run.serve_until([&] {
        if (!dlg.is_busy()) {
            return false;
        }
        for (int id : {ui::IDOK, form::IDC_CANCEL_ORDER, ui::IDCANCEL, form::IDC_STOP_LOSS,
                       form::IDC_STOP_LOSS_BOX, form::IDC_TAKE_PROFIT_BOX}) {
            if (run.enabled(id)) {
                return false;
            }
        }
        return true;
    }));
    // OK, Enter, Escape and WM_CLOSE are all tried while busy. Together they produce only the one
    // KPA.1104 box, with no second request and no end.
    run.click(ui::IDOK);
    run.key(Qt::Key_Return);
    run.key(Qt::Key_Escape);
    dlg.PostMessage(ui::WM_CLOSE);
    ASSERT_TRUE(run.serve_until([&] { return !run.boxes.texts.empty(); }));
    EXPECT_EQ(run.boxes.texts.front(), boxed("KPA.1104:请稍等，交易正在进行中！"));
    EXPECT_TRUE(run.shown());
    ASSERT_TRUE(run.serve_until([&] { return !dlg.is_working() && run.boxes.texts.size() == 2; }));
    // The delayed request then fails at the server for the unknown order G1, and the dialog stays
    // open.
    EXPECT_EQ(run.boxes.texts.back(), boxed("挂单不存在：G1"));
    EXPECT_EQ(sent("updateOr.do").size(), 1u);
    EXPECT_FALSE(run.ended);
}

// The cancel of a close order whose reply is lost after the server cancelled it: the message,
// the dialog ended, the pending orders asked for, one cancel however often 撤销 and Enter are
// pressed.
TEST_F(CloseOrder, ALostCancelReplyEndsTheDialogAsksForThePendingOrdersAndCancelsOnce) {
    // Each lost-reply variant gets its own new position and close order, so an earlier cancel
    // cannot affect the next one.
    for (const lost_reply& c : lost_replies()) {
        const std::string contract = open("B");
        Json::Value placed;
        ASSERT_TRUE(
            sender().place_close_order("EURUSD", "O", contract, "1.3100", "1.2900", placed));
        const std::string order = qrx::integration::text_of(placed, "GPLSH");
        const short_client_deadline deadline;
        server().faults().set("updateOr.do", c.fault);
        const std::size_t before = sent("updateOr.do").size();
        const std::size_t tabs_before = frame.tabs().size();
        CCloseOrderDlg dlg;
        preset(dlg, contract, "卖");
        dlg.stop_loss = "1.3100";
        dlg.take_profit = "1.2900";
        dlg.order_no = order;
        dialog_runner run(dlg);
        // press_until_ended keeps pressing 撤销 until the dialog ends, which happens with IDCANCEL.
        EXPECT_EQ(press_until_ended(run, form::IDC_CANCEL_ORDER), ui::IDCANCEL) << c.name;
        // There are exactly two boxes, the question once and the failure once, so the repeated
        // presses added none.
        EXPECT_EQ(run.boxes.texts, (std::vector<std::string>{
                                       boxed("KPA.1301:挂单号：" + order + "确定要撤销？"),
                                       boxed("KPA.1302:挂单撤销" + c.error + "，请稍后查询！")}))
            << c.name;
        EXPECT_EQ(frame.logs().back(),
                  (std::pair<int, std::string>{0, "挂单撤销（" + c.error + ",请稍后查询）"}));
        EXPECT_EQ(frame.tabs().size(), tabs_before + 1) << c.name;
        EXPECT_EQ(frame.tabs().back(), "开仓挂单管理") << c.name;
        // However often 撤销 was pressed, only one cancel request went out.
        ASSERT_EQ(sent("updateOr.do").size(), before + 1) << c.name;
        EXPECT_EQ(sent("updateOr.do").back(), "/kpaapp/updateOr.do?sequence=" + order + "&type=0");
    }
}

// 撤销 queued behind OK in the same step of the user-interface thread finds the dialog busy:
// no question, and the modification's busy flag holds until its worker returns.
TEST_F(CloseOrder, CancelQueuedBehindOkNeitherAsksNorFreesTheRunningTrade) {
    server().faults().set("updateOr.do",
                          fault{fault_kind::delay, {}, std::chrono::milliseconds(500), {}, 1});
    CCloseOrderDlg dlg;
    preset(dlg, "C1", "买");
    dlg.order_no = "G1";
    dlg.stop_loss = "1.2700";
    dialog_runner run(dlg);
    // Clicks OK and queues the 撤销 click in the same step of the UI thread, before the
    // modification's worker can finish.
    run.ok_then_in_one_step([&] { run.click(form::IDC_CANCEL_ORDER); });
    ASSERT_TRUE(run.serve_until([&] { return dlg.is_working(); }));
    EXPECT_TRUE(dlg.is_busy());
    // The only box is the modification's result, so the queued 撤销 neither asked its question nor
    // sent a request.
    ASSERT_TRUE(run.serve_until([&] { return !dlg.is_working() && !run.boxes.texts.empty(); }));
    EXPECT_EQ(run.boxes.texts, std::vector<std::string>{boxed("挂单不存在：G1")});
    EXPECT_EQ(sent("updateOr.do").size(), 1u);
    EXPECT_FALSE(run.ended);
}

TEST_F(CloseOrder, PricesFromOtherThreadsMoveTheRangesOfItsPairOnlyAlsoWhileDialogsEnd) {
    // The feed reaches the open dialog through this pointer. It is set while a dialog runs and
    // cleared under the lock before that dialog is destroyed, so the feed never calls into a
    // destroyed dialog.
    std::atomic<CCloseOrderDlg*> open_dlg{nullptr};
    std::atomic<bool> stop{false};
    std::mutex lock;  // held by the feed while it calls, as the holdings page holds its pointer
    std::thread feed([&] {
        double sell = 1.2000;
        while (!stop) {
            std::lock_guard hold(lock);
            if (CCloseOrderDlg* dlg = open_dlg) {
                dlg->update_price("GBPUSD", 1.5, 1.6, 4);
                dlg->update_price("EURUSD", sell, sell + 0.0004, 4);
            }
            // The EURUSD sell price climbs from 1.2000 in 0.0001 steps and restarts at 1.2000 once
            // it reaches 1.2100.
            sell = sell < 1.2100 ? sell + 0.0001 : 1.2000;
        }
    });
    for (int round = 0; round < 5; ++round) {
        CCloseOrderDlg dlg;
        preset(dlg, "C1", "买");
        {
            dialog_runner run(dlg);
            open_dlg = &dlg;
            // A stop-loss range starting with "1.1" shows that a feed price has reached the
            // dialog. A bought position closing at a sell price of 1.2000 gives [ 1.1500 , 1.1990
            // ].
            ASSERT_TRUE(run.serve_until(
                [&] { return text(dlg, form::IDC_STOP_LOSS_RANGE).rfind("[ 1.1", 0) == 0; }));
        }
        std::lock_guard hold(lock);
        open_dlg = nullptr;
    }
    stop = true;
    feed.join();

    // The last price of its pair stands; another pair's changes nothing.
    CCloseOrderDlg dlg;
    preset(dlg, "C1", "卖");
    dialog_runner run(dlg);
    // The updates come from another thread and reach the controls later, so the test polls for the
    // new range.
    std::thread([&] {
        dlg.update_price("EURUSD", 1.2000, 1.2004, 4);
        dlg.update_price("GBPUSD", 1.5, 1.6, 4);
    }).join();
    // A sold position closes at the buy price 1.2004. That gives a take-profit of
    // 1.2004-0.0500=1.1504 to 1.2004-0.0010=1.1994 and a stop-loss of 1.2014 to 1.2504. The GBPUSD
    // update left these unchanged.
    ASSERT_TRUE(run.serve_until(
        [&] { return text(dlg, form::IDC_TAKE_PROFIT_RANGE) == "[ 1.1504 , 1.1994 ]"; }));
    EXPECT_EQ(text(dlg, form::IDC_STOP_LOSS_RANGE), "[ 1.2014 , 1.2504 ]");

    // A quote pushed at 0 (moved by the spread) is no price to centre a band on.
    std::thread([&] { dlg.update_price("EURUSD", -0.0003, 0.0003, 4); }).join();
    ASSERT_TRUE(run.serve_until(
        [&] { return text(dlg, form::IDC_TAKE_PROFIT_RANGE) == "[ 0.0000 , 0.0000 ]"; }));
    EXPECT_EQ(text(dlg, form::IDC_STOP_LOSS_RANGE), "[ 0.0000 , 0.0000 ]");
}

TEST_F(CloseOrder, ThePictureShowsThePositionTheConditionsAndTheirRanges) {
    CCloseOrderDlg dlg;
    preset(dlg, "20231114000001", "买");
    dlg.stop_loss = "1.2700";
    dlg.take_profit = "1.3300";
    dlg.order_no = "1001";
    dialog_runner run(dlg);
    // The picture is also saved under the name close_order for inspection.
    const QImage picture = frame_test::picture_of(dlg);
    frame_test::save_picture(dlg, "close_order");
    EXPECT_TRUE(run.enabled(form::IDC_STOP_LOSS));
    EXPECT_FALSE(run.enabled(form::IDC_TAKE_PROFIT)) << "its box is not ticked";
    EXPECT_GT(picture.height(), 200);
}

// Runs the same fixture against the pending-order page's modification dialog. place records the
// new position's contract in contract_ for later holdings lookups.
class CloseOrderUpdate : public CloseOrder {
protected:
    // A close order at the server on a new position: "O" buys the position (the order sells).
    std::string place(const char* position_direct, const char* lose, const char* pay) {
        const std::string contract = open(position_direct);
        Json::Value placed;
        // The order trades opposite to the position, so a bought position (O) gets a selling order
        // (B).
        EXPECT_TRUE(sender().place_close_order("EURUSD",
                                               std::string(position_direct) == "O" ? "B" : "O",
                                               contract, lose, pay, placed));
        EXPECT_TRUE(qrx::integration::judge(placed).accepted);
        contract_ = contract;
        return qrx::integration::text_of(placed, "GPLSH");
    }

    // The dialog as the pending-order page presets it for the order, the stop-loss cell
    // clicked.
    static void preset(CCloseOrederUpdateDlg& dlg, const std::string& order, const char* direction,
                       const char* lose, const char* pay) {
        dlg.order_no = order;
        dlg.pair = "EURUSD";
        dlg.direction = direction;
        dlg.lots = "3";
        dlg.stop_loss = lose;
        dlg.take_profit = pay;
        dlg.sl_enabled = true;
        // The take-profit box is ticked unless its rate is "0".
        dlg.tp_enabled = std::string(pay) != "0";
    }

    std::string contract_;
};

TEST_F(CloseOrderUpdate, RangesLieAroundThePriceTheOrderDealsAtByItsOwnDirection) {
    // 卖 sells at 1.3000, 买 buys at 1.3010; bands of 10 to 500 points.
    struct range_case {
        const char* direction;
        const char* stop_loss;
        const char* take_profit;
        const char* lose;  // one rate inside each range
        const char* pay;
        std::string sl_outside;
        std::string tp_outside;
    };
    // The order's own direction picks the price. 卖 deals at the sell price 1.3000, giving the same
    // bands as a bought position; 买 deals at the buy price 1.3010. The refusals use codes KPA.1201
    // and KPA.1202.
    const range_case cases[] = {
        {"卖", "[ 1.2500 , 1.2990 ]", "[ 1.3010 , 1.3500 ]", "1.2990", "1.3010",
         "KPA.1201:止损汇率区间为[1.2500,1.2990]，请正确填写止损汇率！",
         "KPA.1202:止盈汇率区间为[1.3010,1.3500]，请正确填写止盈汇率！"},
        {"买", "[ 1.3020 , 1.3510 ]", "[ 1.2510 , 1.3000 ]", "1.3020", "1.3000",
         "KPA.1201:止损汇率区间为[1.3020,1.3510]，请正确填写止损汇率！",
         "KPA.1202:止盈汇率区间为[1.2510,1.3000]，请正确填写止盈汇率！"},
    };
    for (const range_case& c : cases) {
        SCOPED_TRACE(c.direction);
        CCloseOrederUpdateDlg dlg;
        preset(dlg, "G1", c.direction, "0", "0");
        dlg.tp_enabled = true;
        dialog_runner run(dlg);
        EXPECT_EQ(text(dlg, form::IDC_STOP_LOSS_RANGE), c.stop_loss);
        EXPECT_EQ(text(dlg, form::IDC_TAKE_PROFIT_RANGE), c.take_profit);
        EXPECT_EQ(text(dlg, form::IDC_OPEN_RATE), "");
        EXPECT_EQ(text(dlg, form::IDC_NUMBER), "G1");
        // Both spins start at the live price of the order's side: inside neither range.
        const std::string at = std::string(c.direction) == "买" ? "1.3010" : "1.3000";
        EXPECT_EQ(text(dlg, form::IDC_STOP_LOSS), at);
        EXPECT_EQ(text(dlg, form::IDC_TAKE_PROFIT), at);
        bool waited = true;
        // With both edits at the price, the stop-loss check fails first. Once that is fixed, the
        // take-profit check fails.
        EXPECT_EQ(press(run, dlg, ui::IDOK, &waited), boxed(c.sl_outside));
        EXPECT_FALSE(waited) << "a failed check raises no wait indicator";
        EXPECT_TRUE(run.enabled(form::IDC_STOP_LOSS));
        dlg.GetDlgItem(form::IDC_STOP_LOSS)->SetWindowText(c.lose);
        EXPECT_EQ(press(run, dlg), boxed(c.tp_outside));
        dlg.GetDlgItem(form::IDC_TAKE_PROFIT)->SetWindowText(c.pay);
        // Both inside: the server knows no order G1.
        EXPECT_EQ(press(run, dlg), boxed("挂单不存在：G1"));
        EXPECT_EQ(frame.logs().back(),
                  (std::pair<int, std::string>{0, "平仓挂单修改（挂单不存在：G1）"}));
        EXPECT_TRUE(run.shown());
        EXPECT_TRUE(run.enabled(ui::IDOK));
    }
    // Only the in-range press of each of the two cases reached the server.
    EXPECT_TRUE(sent("updateOr.do").size() == 2u);
}

TEST_F(CloseOrderUpdate, ASuccessShowsTheReceiptAsksForTheHoldingsAndTheServerHasTheRates) {
    const std::string order = place("O", "1.2700", "1.3300");
    CCloseOrederUpdateDlg dlg;
    // Direction 卖 matches the order placed on a bought position.
    preset(dlg, order, "卖", "1.2700", "1.3300");
    dialog_runner run(dlg);
    EXPECT_EQ(text(dlg, form::IDC_STOP_LOSS), "1.2700");
    EXPECT_EQ(text(dlg, form::IDC_TAKE_PROFIT), "1.3300");
    dlg.GetDlgItem(form::IDC_STOP_LOSS)->SetWindowText("1.28");
    bool waited = false;
    // The successful modification raised the wait indicator while its request ran.
    EXPECT_EQ(press(run, dlg, ui::IDOK, &waited), "平仓挂单修改成功！");
    EXPECT_TRUE(waited);
    EXPECT_EQ(run.result, ui::IDOK);
    EXPECT_EQ(sent("updateOr.do").back(),
              "/kpaapp/updateOr.do?amount=3&currency=EURUSD&direct=B&loseRate1=1.280000&"
              "loseRate2=0&orderType=1&payOffRate1=1.330000&payOffRate2=0&sequence=" +
                  order + "&timeLimit=20090501&type=1");
    // A success in this dialog opens the holdings page and no other.
    EXPECT_EQ(frame.tabs(), std::vector<std::string>{"持仓管理"});
    EXPECT_EQ(frame.logs().back(),
              (std::pair<int, std::string>{
                  1, "平仓挂单修改（EURUSD，卖，1.3300，0.0000，0.0000，3，" + order + "）"}));
    Json::Value orders;
    ASSERT_TRUE(sender().query_orders("", "", "", "", 0, 100, orders));
    const auto row = qrx::integration::find_row(orders, "GPLSH", order);
    ASSERT_TRUE(row.has_value());
    // The server keeps the new stop-loss at four decimals and the take-profit unchanged.
    EXPECT_EQ((*row)["ZSHL"].asString(), "1.2800");
    EXPECT_EQ((*row)["YLHL"].asString(), "1.3300");
}

TEST_F(CloseOrderUpdate, NoConditionTickedSendsTwoZeroRatesAndShowsTheRefusalLiterally) {
    // A take-profit of "0" leaves its box unticked after preset.
    const std::string order = place("B", "1.3100", "0");
    CCloseOrederUpdateDlg dlg;
    preset(dlg, order, "买", "1.3100", "0");
    dlg.sl_enabled = false;
    dialog_runner run(dlg);
    EXPECT_FALSE(run.enabled(form::IDC_STOP_LOSS));
    // The server's refusal text is shown as it came, after a request that sent both rates as
    // 0.000000.
    EXPECT_EQ(press(run, dlg), boxed("请输入止盈汇率或止损汇率"));
    EXPECT_EQ(sent("updateOr.do").back(),
              "/kpaapp/updateOr.do?amount=3&currency=EURUSD&direct=O&loseRate1=0.000000&"
              "loseRate2=0&orderType=1&payOffRate1=0.000000&payOffRate2=0&sequence=" +
                  order + "&timeLimit=20090501&type=1");
    EXPECT_TRUE(run.shown());
    EXPECT_TRUE(run.enabled(ui::IDOK));
    EXPECT_FALSE(dlg.is_busy());
}

TEST_F(CloseOrderUpdate, ATriggeredOrdersModificationIsRefusedAndTheDialogStays) {
    const std::string order = place("O", "1.2700", "1.3300");
    CCloseOrederUpdateDlg dlg;
    preset(dlg, order, "卖", "1.2700", "1.3300");
    dialog_runner run(dlg);
    // The sell price reaches the take-profit: the server closes the position.
    ASSERT_TRUE(server().quotes().pin("EURUSD", 1.3303, 1.3307));
    // Polls the holdings until the contract's row is gone, which proves that the server closed the
    // position.
    ASSERT_TRUE(run.serve_until([&] { return !row_of(contract_).isObject(); }));
    EXPECT_EQ(press(run, dlg), boxed("挂单不存在：" + order));
    EXPECT_TRUE(run.shown());
    EXPECT_FALSE(run.ended);
    EXPECT_TRUE(run.enabled(ui::IDOK));
}

TEST_F(CloseOrderUpdate, NoQuoteShowsNoBandSays1103AndTheControlsComeBack) {
    // A record whose first quote has not arrived holds prices of 0.
    frame.set_quote("EURUSD", {false, 0, 0, 4});
    CCloseOrederUpdateDlg dlg;
    preset(dlg, "G1", "卖", "1.2700", "0");
    dialog_runner run(dlg);
    EXPECT_EQ(text(dlg, form::IDC_STOP_LOSS_RANGE), "[ 0.0000 , 0.0000 ]");
    EXPECT_EQ(text(dlg, form::IDC_TAKE_PROFIT_RANGE), "[ 0.0000 , 0.0000 ]");
    bool waited = true;
    EXPECT_EQ(press(run, dlg, ui::IDOK, &waited),
              boxed("KPA.1103:EURUSD产品目前没有报价，不能进行交易！"));
    EXPECT_FALSE(waited);
    EXPECT_TRUE(run.enabled(form::IDC_STOP_LOSS));
    EXPECT_TRUE(sent("updateOr.do").empty());
}

TEST_F(CloseOrderUpdate, AGateFailureLeavesTheDialogClosableAtOnce) {
    // The gate's failure text is shown as it is given, and the dialog is not left busy.
    frame.set_gate(std::string("KPA.0202:交易服务网络异常！"));
    CCloseOrederUpdateDlg dlg;
    preset(dlg, "G1", "卖", "1.2700", "0");
    dialog_runner run(dlg);
    EXPECT_EQ(press(run, dlg), boxed("KPA.0202:交易服务网络异常！"));
    EXPECT_FALSE(dlg.is_busy());
    dlg.PostMessage(ui::WM_CLOSE);
    EXPECT_EQ(run.wait_end(), ui::IDCANCEL);
}

TEST_F(CloseOrderUpdate, WhileBusyNothingMoreIsSentAndASessionEndEndsWithOk) {
    // A session end delayed by 600 ms keeps the request busy while the other inputs are tried.
    server().faults().set(
        "updateOr.do",
        fault{fault_kind::session_9998, "会话已失效", {}, std::chrono::milliseconds(600), 1});
    CCloseOrederUpdateDlg dlg;
    preset(dlg, "G1", "卖", "1.2700", "0");
    dialog_runner run(dlg);
    run.click(ui::IDOK);
    ASSERT_TRUE(run.serve_until(
        [&] { return dlg.is_busy() && !run.enabled(ui::IDOK) && !run.enabled(ui::IDCANCEL); }));
    run.click(ui::IDOK);
    run.key(Qt::Key_Return);
    run.key(Qt::Key_Escape);
    dlg.PostMessage(ui::WM_CLOSE);
    // The session end closes the dialog with IDOK, even though Escape and WM_CLOSE came first.
    EXPECT_EQ(run.wait_end(), ui::IDOK);
    // The worker hands the text on after it posted the dialog's end.
    EXPECT_TRUE(run.serve_until([&] { return !dlg.is_working(); }));
    // The four inputs while busy produced a single KPA.1205 box.
    EXPECT_EQ(run.boxes.texts,
              std::vector<std::string>{boxed("KPA.1205:请稍等，交易正在进行中！")});
    EXPECT_EQ(frame.session_ends(), std::vector<std::string>{"会话已失效"});
    EXPECT_EQ(sent("updateOr.do").size(), 1u);
}

TEST_F(CloseOrderUpdate, PricesFromAnotherThreadMoveTheRangesOfItsPairOnly) {
    CCloseOrederUpdateDlg dlg;
    preset(dlg, "G1", "买", "1.3100", "0");
    dialog_runner run(dlg);
    std::thread([&] {
        dlg.update_price("EURUSD", 1.2000, 1.2004, 4);  // 买 deals at the buy price
        dlg.update_price("GBPUSD", 1.5, 1.6, 4);
    }).join();
    // 买 deals at the buy price 1.2004. Its stop-loss runs 1.2014 to 1.2504 above that price and
    // its take-profit 1.1504 to 1.1994 below it. The GBPUSD update changes neither.
    ASSERT_TRUE(run.serve_until(
        [&] { return text(dlg, form::IDC_STOP_LOSS_RANGE) == "[ 1.2014 , 1.2504 ]"; }));
    EXPECT_EQ(text(dlg, form::IDC_TAKE_PROFIT_RANGE), "[ 1.1504 , 1.1994 ]");
    frame_test::save_picture(dlg, "close_order_update");
}

}  // namespace
