// The combined-order modification over a scripted main window and the test server's trade
// port, with the server's own band distances (500 and 10 points): the open rate's slot and the
// conditions as they travel, the checks on the worker in their order with their exact texts
// and the focus after them, the range labels, the presets, the server's answers, a busy
// dialog, and an order the server has carried out.

#include "qrx_client/orders/combo_order_update_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/controls/button.h"
#include "platform/ui/core/control_defs.h"
#include "qrx_client/orders/combo_order_dlg.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "tests/frame/dialog_script.h"
#include "tests/integration/client_fixture.h"
#include "tests/orders/dialog_runner.h"
#include "tests/orders/scripted_frame.h"
#include "tests/platform/ui/visible_dialog.h"

namespace {

using namespace orders_test;
using testserver_fault = qrx::testserver::fault;
using qrx::testserver::fault_kind;
using UpdateDlg = CComboOrderUpdateDlg;

// Fixture for the combined-order modification tests. SetUp logs in, fixes the quote and the
// server's prices, and places one buying and one selling order whose numbers the presets use. The
// helpers preset the dialog, drive it, and read back the server's requests, the range labels and
// the boxes shown.
class ComboOrderUpdate : public qrx::integration::integration_session {
protected:
    // The steps run in a fixed order. The session is logged in and checked before any request. The
    // quote and the server's prices are set before the two orders are placed, so neither order is
    // dealt when it is placed.
    void SetUp() override {
        integration_session::SetUp();
        log_in();
        check_session();
        // Buy 1.3000, sell 1.2990: a buying order's open band is [1.2500, 1.2990] below and
        // [1.3010, 1.3500] above; stop-losses lie 14 points further.
        frame.set_quote("EURUSD", {true, 1.3000, 1.2990, 4});
        // The server deals at the same prices (its spread is 0.0003), so that no order here
        // is carried out.
        pin_prices("EURUSD", 1.2993, 1.2997);
        // The direct/kind pairs "O"/"0" and "B"/"1" match the direct field the slot test expects
        // for a buying order (O) and a selling order (B).
        buy_order = place("O", "0");
        sell_order = place("B", "1");
    }
    // A combined order on the server waiting at 1.2900 (a buy's limit, a sell's stop) with a
    // take-profit of 1.3000.
    std::string place(const std::string& direct, const std::string& kind) {
        Json::Value reply;
        // EXPECT rather than ASSERT, so a failed placement still reaches text_of and yields
        // whatever the reply holds under "GPLSH".
        EXPECT_TRUE(sender().place_combo_order("EURUSD", direct, "1.290000", "1.300000", "0.000000",
                                               "1", kind, reply));
        return qrx::integration::text_of(reply, "GPLSH");
    }

    // The presets as the pending-order page fills them from the order's row.
    void preset(UpdateDlg& dlg, bool buy = true, int focus = 0) {
        // The buy flag picks which of the two placed orders the dialog modifies, and also the
        // direction text. focus 0 gives the open rate the first focus, as the focus test shows.
        dlg.order_no = buy ? buy_order : sell_order;
        dlg.pair = "EURUSD";
        dlg.direction = buy ? "买" : "卖";
        dlg.lots = "1";
        // These are raw row texts. The dialog shows them with four decimals, so the stop-loss "0"
        // appears as "0.0000".
        dlg.open_rate = "1.2900";
        dlg.take_profit = "1.3000";
        dlg.stop_loss = "0";
        dlg.focus_field = focus;
    }

    // A limit to buy 2 lots at 1.2980 with a take-profit of 1.3100 and a stop-loss of 1.2900,
    // placed through the combined-order dialog; its number, which ends its success log line.
    std::string place_with_dialog() {
        {
            // The inner block makes sure the placing dialog and its runner are gone before the
            // frame's log is read.
            dlg_combo_order dlg;
            dlg.product_codes = {"EURUSD"};
            dlg.open_rate = "1.2990";
            dlg.lots = "2";
            dialog_runner run(dlg);
            // Buy is chosen first, and each condition is ticked before its rate is typed.
            run.click(dlg_combo_order::IDC_BUY);
            run.set_text(dlg_combo_order::IDC_OPEN_RATE, "1.2980");
            run.click(dlg_combo_order::IDC_TAKE_PROFIT_CHECK);
            run.set_text(dlg_combo_order::IDC_TAKE_PROFIT, "1.3100");
            run.click(dlg_combo_order::IDC_STOP_LOSS_CHECK);
            run.set_text(dlg_combo_order::IDC_STOP_LOSS, "1.2900");
            run.click(ui::IDOK);
            dlg_combo_order_ret* receipt = nullptr;
            // The receipt appears on its own after 确定. It is closed with IDCANCEL, yet the placing
            // dialog itself still ends with IDOK.
            EXPECT_TRUE(run.serve_until([&] {
                receipt = ui_test::visible_dialog<dlg_combo_order_ret>({});
                return receipt != nullptr;
            }));
            if (receipt != nullptr) {
                receipt->EndDialog(ui::IDCANCEL);
            }
            EXPECT_EQ(run.wait_end(), ui::IDOK);
        }
        const std::vector<std::pair<int, std::string>> logs = frame.logs();
        if (logs.empty()) {
            ADD_FAILURE() << "no log line";
            return {};
        }
        // The order number lies between the last full-width comma and the closing full-width
        // bracket. Both marks are three bytes in UTF-8, so the sizes are taken from the strings.
        // For a line ending "，1，A7）", from points at "A" and the length is 2, giving "A7".
        const std::string& line = logs.back().second;
        const std::string comma = "，";
        const std::string close = "）";
        const std::size_t from = line.rfind(comma) + comma.size();
        return line.substr(from, line.size() - close.size() - from);
    }

    // The presets as the page fills them from that order's row.
    static void preset_placed(UpdateDlg& dlg, const std::string& serial) {
        // Mirrors exactly what place_with_dialog placed: a buy of 2 lots at 1.2980 with
        // take-profit 1.3100 and stop-loss 1.2900.
        dlg.order_no = serial;
        dlg.pair = "EURUSD";
        dlg.direction = "买";
        dlg.lots = "2";
        dlg.open_rate = "1.2980";
        dlg.take_profit = "1.3100";
        dlg.stop_loss = "1.2900";
    }

    // Keeps only the modification requests the server received, in order. rfind with position 0 is
    // a starts-with test.
    std::vector<std::string> updates() {
        std::vector<std::string> out;
        for (const std::string& target : request_targets()) {
            if (target.rfind("/kpaapp/updateOr.do?", 0) == 0) {
                out.push_back(target);
            }
        }
        return out;
    }

    // Always in the order take-profit, then stop-loss, which is the order the expected vectors
    // use.
    static std::vector<std::string> labels(dialog_runner& run) {
        return {run.text(UpdateDlg::IDC_TAKE_PROFIT_RANGE),
                run.text(UpdateDlg::IDC_STOP_LOSS_RANGE)};
    }

    // Types the open rate, ticks a condition when its rate is given (and unticks it when not),
    // presses 确定 and waits for the first box or the receipt, which it closes; the box's text,
    // "receipt" after a receipt.
    std::string modify(dialog_runner& run, UpdateDlg& dlg, const std::string& open,
                       const std::string& take_profit, const std::string& stop_loss) {
        run.set_text(UpdateDlg::IDC_OPEN_RATE, open);
        const std::pair<int, const std::string*> conditions[] = {
            {UpdateDlg::IDC_TAKE_PROFIT_CHECK, &take_profit},
            {UpdateDlg::IDC_STOP_LOSS_CHECK, &stop_loss}};
        // The click toggles the box only when its state is wrong. A ticked box with an empty rate
        // gets unticked, and an unticked box with a rate gets ticked. Otherwise the box is left
        // alone.
        for (const auto& [box, rate] : conditions) {
            if (run.checked(box) == rate->empty()) {
                run.click(box);
            }
            if (!rate->empty()) {
                run.set_text(box == UpdateDlg::IDC_TAKE_PROFIT_CHECK ? UpdateDlg::IDC_TAKE_PROFIT
                                                                     : UpdateDlg::IDC_STOP_LOSS,
                             *rate);
            }
        }
        // The number of boxes before 确定 is recorded so that only a box raised by this press
        // counts. The first new one is returned.
        const std::size_t before = run.boxes.texts.size();
        run.click(ui::IDOK);
        bool receipt = false;
        EXPECT_TRUE(run.serve_until([&] {
            if (auto* shown = ui_test::visible_dialog<CComboOrderUpdateRetDlg>({})) {
                receipt = true;
                shown->EndDialog(ui::IDCANCEL);
            }
            // A new box alone is not enough to stop. The worker must also be idle, so the
            // assertions that follow see the dialog after the worker has finished.
            return receipt || run.ended || (run.boxes.texts.size() > before && !dlg.is_working());
        }));
        if (receipt) {
            run.wait_end();
            return "receipt";
        }
        // Returns an empty string when the dialog ended without any box, as the session-end test
        // expects.
        return run.boxes.texts.size() > before ? run.boxes.texts[before] : std::string();
    }

    // Focus can move after queued events, so events are served until the control has it, within
    // the limit of 2000 passed to serve_until.
    bool focused(dialog_runner& run, UpdateDlg& dlg, int id) {
        return run.serve_until([&] { return dlg.GetQWidget()->focusWidget() == run.widget(id); },
                               2000);
    }

    // Tests that check logs or tabs per case build their own scripted_frame. That frame's logs and
    // tabs then hold only that case's lines.
    scripted_frame frame;
    std::string buy_order;
    std::string sell_order;
};

// The open rate's slot depends on the direction and on which side of the price it lies. For the
// buy price of 1.3000, 1.2980 goes to payOffRate1 and 1.3020 goes to loseRate1. For the sell price
// of 1.2990, 1.2900 goes to loseRate1. Take-profit always goes to payOffRate2 and stop-loss to
// loseRate2. An unticked slot is sent as "0" or "0.000000".
TEST_F(ComboOrderUpdate, TheOpenRateTravelsInItsSlotAndAnUntickedConditionAsZero) {
    struct slot_case {
        const char* name;
        bool buy;
        std::string open, take_profit, stop_loss;
        std::string fields;  // between "currency=EURUSD&direct=" and "&sequence="
        std::string log;     // after the title's bracket, before the order number
    };
    const std::vector<slot_case> cases{
        {"a limit to buy with its take-profit", true, "1.2980", "1.3100", "",
         "O&loseRate1=0&loseRate2=0.000000&orderType=2&payOffRate1=1.298000&payOffRate2=1.310000",
         "EURUSD，买，1.2980，1.3100，0.0000，1，"},
        {"a stop to buy with its stop-loss", true, "1.3020", "", "1.2900",
         "O&loseRate1=1.302000&loseRate2=1.290000&orderType=2&payOffRate1=0&payOffRate2=0.000000",
         "EURUSD，买，1.3020，0.0000，1.2900，1，"},
        {"a stop to sell with both on their limits", false, "1.2900", "1.2400", "1.2924",
         "B&loseRate1=1.290000&loseRate2=1.292400&orderType=2&payOffRate1=0&payOffRate2=1.240000",
         "EURUSD，卖，1.2900，1.2400，1.2924，1，"},
    };
    for (const slot_case& c : cases) {
        scripted_frame world;
        world.set_quote("EURUSD", {true, 1.3000, 1.2990, 4});
        UpdateDlg dlg;
        preset(dlg, c.buy);
        dialog_runner run(dlg);
        // Each case runs with a fresh dialog and runner, so every case must end in a receipt, with
        // the dialog closing IDOK.
        EXPECT_EQ(modify(run, dlg, c.open, c.take_profit, c.stop_loss), "receipt") << c.name;
        EXPECT_EQ(run.result, ui::IDOK) << c.name;
        ASSERT_FALSE(updates().empty());
        EXPECT_EQ(updates().back(),
                  "/kpaapp/updateOr.do?amount=1&currency=EURUSD&direct=" + c.fields +
                      "&sequence=" + dlg.order_no + "&timeLimit=20090501&type=1")
            << c.name;
        // A success writes exactly one log line at level 1. The line ends with the order number
        // and opens no tab.
        EXPECT_EQ(world.logs(), (std::vector<std::pair<int, std::string>>{
                                    {1, "组合挂单修改（" + c.log + dlg.order_no + "）"}}))
            << c.name;
        EXPECT_TRUE(world.tabs().empty()) << c.name;
    }
}

// The first failing check decides the box. The sequence is: quote present, then price non-zero,
// then not equal to the price, then within a band, then at least one condition, then take-profit,
// then stop-loss. A failure sends nothing, logs nothing, leaves the dialog idle and re-enables its
// controls.
TEST_F(ComboOrderUpdate, TheChecksRunOnTheWorkerInTheirOrder) {
    struct check_case {
        const char* name;
        std::string open, take_profit, stop_loss;
        std::function<void(scripted_frame&)> world;
        std::string message;
        int focus;  // the control with the focus after the box; 0: not looked at
    };
    const auto as_is = [](scripted_frame&) {};
    // A record flagged as having no price triggers 1007. One with a sell price of 0 triggers 2501.
    const auto no_quote = [](scripted_frame& f) { f.set_quote("EURUSD", {false, 0, 0, 4}); };
    const auto no_price = [](scripted_frame& f) { f.set_quote("EURUSD", {true, 1.3, 0, 4}); };
    // Worked ranges for an open rate of 1.2980. Take-profit is open+0.0010 to open+0.0500, giving
    // [1.2990,1.3480]. Stop-loss is open−0.0024 to open−0.0514, giving [1.2466,1.2956]. So 1.2957
    // is one step too high, and 1.2989 is one step too low.
    const std::vector<check_case> cases{
        {"no quote", "1.2980", "1.3100", "", no_quote,
         "KPA.1007:EURUSD产品目前没有报价，不能进行交易！", 0},
        {"a price of 0", "1.2980", "1.3100", "", no_price, "KPA.2501:EURUSD产品价格异常！", 0},
        {"the price itself", "1.3000", "1.3100", "", as_is,
         "KPA.1001:开仓挂单汇率不能与当前汇率一样！", UpdateDlg::IDC_OPEN_RATE},
        {"between the bands", "1.3005", "1.3100", "", as_is,
         "KPA.1002:请填写的正确的开仓挂单汇率，汇率区间为[1.3010,1.3500]！",
         UpdateDlg::IDC_OPEN_RATE},
        {"no condition", "1.2980", "", "", as_is, "KPA.1003:必须至少存在一个自动平仓条件！", 0},
        {"both wrong: the take-profit first", "1.2980", "1.2989", "1.2957", as_is,
         "KPA.1004:平仓止盈汇率区间为[1.2990,1.3480]，请正确填写止盈汇率！", 0},
        {"the stop-loss a step beyond", "1.2980", "", "1.2957", as_is,
         "KPA.1005:平仓止损汇率区间为[1.2466,1.2956]，请正确填写止损汇率！", 0},
    };
    for (const check_case& c : cases) {
        scripted_frame world;
        world.set_quote("EURUSD", {true, 1.3000, 1.2990, 4});
        c.world(world);
        const std::size_t sent_before = updates().size();
        UpdateDlg dlg;
        preset(dlg);
        dialog_runner run(dlg);
        EXPECT_EQ(modify(run, dlg, c.open, c.take_profit, c.stop_loss), boxed(c.message)) << c.name;
        EXPECT_EQ(updates().size(), sent_before) << c.name;
        EXPECT_TRUE(world.logs().empty()) << c.name;
        EXPECT_FALSE(dlg.is_busy()) << c.name;
        EXPECT_TRUE(run.enabled(ui::IDOK)) << c.name;
        EXPECT_TRUE(run.enabled(UpdateDlg::IDC_OPEN_RATE)) << c.name;
        // Focus is checked only where a case names a control: the open rate after 1001 and 1002.
        if (c.focus != 0) {
            EXPECT_TRUE(focused(run, dlg, c.focus)) << c.name;
        }
    }
}

// The labels are recomputed from whatever is typed in the open rate. At 1.2900 the take-profit
// range is [1.2910,1.3400] and the stop-loss range is [1.2386,1.2876]. At 1.3005, which falls
// between the bands, both show zeros.
TEST_F(ComboOrderUpdate, TheLabelsFollowTheTypedOpenRate) {
    {
        UpdateDlg dlg;
        preset(dlg);
        dialog_runner run(dlg);
        const std::vector<std::string> at_1_29{"[ 1.2910 , 1.3400 ]", "[ 1.2386 , 1.2876 ]"};
        EXPECT_EQ(labels(run), at_1_29) << "the order's own open rate, once opened";
        // The field is cleared first so the keystrokes build "1.3005" from nothing rather than
        // appending to 1.2900.
        run.set_text(UpdateDlg::IDC_OPEN_RATE, "");
        frame_test::type_into(dlg, UpdateDlg::IDC_OPEN_RATE, "1.3005");
        const std::vector<std::string> zero{"[ 0.0000 , 0.0000 ]", "[ 0.0000 , 0.0000 ]"};
        EXPECT_EQ(labels(run), zero) << "between the bands";
        run.set_text(UpdateDlg::IDC_OPEN_RATE, "1.2980");
        EXPECT_EQ(labels(run),
                  (std::vector<std::string>{"[ 1.2990 , 1.3480 ]", "[ 1.2466 , 1.2956 ]"}));
        // A "1002" rewrites nothing: the labels stay as typed.
        EXPECT_EQ(modify(run, dlg, "1.3005", "1.3100", ""),
                  boxed("KPA.1002:请填写的正确的开仓挂单汇率，汇率区间为[1.3010,1.3500]！"));
        EXPECT_EQ(labels(run), zero);
    }
    {
        // A selling order (sell 1.2990): its take-profit lies below the open rate, its
        // stop-loss above.
        UpdateDlg dlg;
        // For a sale at 1.2900 the sides swap. Take-profit is 1.2900−0.0500 to −0.0010, giving
        // [1.2400,1.2890]. Stop-loss is +0.0024 to +0.0514, giving [1.2924,1.3414].
        preset(dlg, false);
        dialog_runner run(dlg);
        run.set_text(UpdateDlg::IDC_OPEN_RATE, "1.2900");
        EXPECT_EQ(labels(run),
                  (std::vector<std::string>{"[ 1.2400 , 1.2890 ]", "[ 1.2924 , 1.3414 ]"}));
    }
}

// focus_field 0, 1 and 2 give the first focus to the open rate, the take-profit and the stop-loss.
// Take-profit is ticked in every case here, since the preset carries 1.3000. Stop-loss, preset to
// "0", is ticked only when its own cell was clicked.
TEST_F(ComboOrderUpdate, TheClickedCellChoosesTheFirstFocusAndTicksItsCondition) {
    struct focus_case {
        int focus_field;
        int focus;
        bool take_profit, stop_loss;  // ticked and enabled
    };
    const std::vector<focus_case> cases{
        {0, UpdateDlg::IDC_OPEN_RATE, true, false},
        {1, UpdateDlg::IDC_TAKE_PROFIT, true, false},
        {2, UpdateDlg::IDC_STOP_LOSS, true, true},
    };
    for (const focus_case& c : cases) {
        UpdateDlg dlg;
        preset(dlg, true, c.focus_field);
        dialog_runner run(dlg);
        EXPECT_TRUE(focused(run, dlg, c.focus)) << c.focus_field;
        EXPECT_EQ(run.checked(UpdateDlg::IDC_TAKE_PROFIT_CHECK), c.take_profit) << c.focus_field;
        // For take-profit, the spin's enabled state follows the tick. For stop-loss, the edit's
        // does.
        EXPECT_EQ(run.enabled(UpdateDlg::IDC_TAKE_PROFIT_SPIN), c.take_profit) << c.focus_field;
        EXPECT_EQ(run.checked(UpdateDlg::IDC_STOP_LOSS_CHECK), c.stop_loss) << c.focus_field;
        EXPECT_EQ(run.enabled(UpdateDlg::IDC_STOP_LOSS), c.stop_loss) << c.focus_field;
        EXPECT_EQ(run.text(UpdateDlg::IDC_OPEN_RATE), "1.2900");
        EXPECT_EQ(run.text(UpdateDlg::IDC_TAKE_PROFIT), "1.3000");
        EXPECT_EQ(run.text(UpdateDlg::IDC_STOP_LOSS), "0.0000");
        EXPECT_EQ(run.text(UpdateDlg::IDC_ORDER_NO), buy_order);
        EXPECT_EQ(run.text(UpdateDlg::IDC_PAIR), "EURUSD");
        EXPECT_EQ(run.text(UpdateDlg::IDC_DIRECTION), "买");
    }
}

// A pair with no quote record still formats its open rate with four decimals and shows zero
// ranges. Pressing 确定 fails at the first check, 1007.
TEST_F(ComboOrderUpdate, APairWithoutRecordShowsFourDecimalsAndZeroRangesAndSays1007) {
    UpdateDlg dlg;
    preset(dlg);
    dlg.pair = "GBPJPY";
    dlg.open_rate = "190.5";
    dialog_runner run(dlg);
    EXPECT_EQ(run.text(UpdateDlg::IDC_OPEN_RATE), "190.5000");
    EXPECT_EQ(labels(run),
              (std::vector<std::string>{"[ 0.0000 , 0.0000 ]", "[ 0.0000 , 0.0000 ]"}));
    EXPECT_EQ(modify(run, dlg, "190.5000", "191.0000", ""),
              boxed("KPA.1007:GBPJPY产品目前没有报价，不能进行交易！"));
}

// Both records end in zero ranges. One has a price that has not arrived. The other has its prices
// around 0, so no band can be built from it.
TEST_F(ComboOrderUpdate, APairWithoutAPriceShowsZeroRangesInItsDecimals) {
    // A record whose first quote has not arrived holds prices of 0; a quote pushed at 0 is
    // moved below and above it by the spread.
    for (const scripted_frame::record& r : {scripted_frame::record{false, 0, 0, 4},
                                            scripted_frame::record{true, 0.0003, -0.0003, 4}}) {
        SCOPED_TRACE(r.has_price);
        frame.set_quote("EURUSD", r);
        UpdateDlg dlg;
        preset(dlg);
        dialog_runner run(dlg);
        EXPECT_EQ(labels(run),
                  (std::vector<std::string>{"[ 0.0000 , 0.0000 ]", "[ 0.0000 , 0.0000 ]"}));
        // Within the open band around the record's price: ranges made from it would show.
        run.set_text(UpdateDlg::IDC_OPEN_RATE, "0.0100");
        EXPECT_EQ(labels(run),
                  (std::vector<std::string>{"[ 0.0000 , 0.0000 ]", "[ 0.0000 , 0.0000 ]"}));
    }
}

TEST_F(ComboOrderUpdate, ARefusalIsShownLiterallyAndTheDialogStays) {
    // The server refuses with a text containing markup.
    server().faults().set("updateOr.do",
                          testserver_fault{fault_kind::refuse, "挂单已成交<br>", {}, {}, 0});
    UpdateDlg dlg;
    preset(dlg);
    dialog_runner run(dlg);
    // The box shows the refusal text HTML-escaped, while the log keeps it raw at level 0. The
    // dialog stays open and usable, and no session end is reported.
    EXPECT_EQ(modify(run, dlg, "1.2980", "1.3100", ""), boxed("挂单已成交&lt;br&gt;"));
    EXPECT_FALSE(run.ended);
    EXPECT_FALSE(dlg.is_busy());
    EXPECT_TRUE(run.enabled(ui::IDOK));
    EXPECT_TRUE(run.enabled(UpdateDlg::IDC_TAKE_PROFIT));
    EXPECT_EQ(frame.logs(),
              (std::vector<std::pair<int, std::string>>{{0, "组合挂单修改（挂单已成交<br>）"}}));
    EXPECT_TRUE(frame.session_ends().empty());
}

TEST_F(ComboOrderUpdate, ASessionEndEndsItCancelledAndTheFrameGetsTheTextOnce) {
    // A session-end reply from the server.
    server().faults().set("updateOr.do",
                          testserver_fault{fault_kind::session_9998, "会话已失效", {}, {}, 0});
    UpdateDlg dlg;
    preset(dlg);
    dialog_runner run(dlg);
    // No box is raised, so modify returns an empty string. The dialog ends with IDCANCEL.
    EXPECT_EQ(modify(run, dlg, "1.2980", "1.3100", ""), "");
    EXPECT_EQ(run.wait_end(), ui::IDCANCEL);
    // The worker hands the text on after it posted the dialog's end.
    EXPECT_TRUE(run.serve_until([&] { return !dlg.is_working(); }));
    EXPECT_EQ(frame.session_ends(), std::vector<std::string>{"会话已失效"});
    EXPECT_TRUE(run.boxes.texts.empty());
}

// The reply cannot be parsed. The box carries code 1006 and the log repeats the text at level 0.
// The dialog ends with IDCANCEL, and the frame is asked once to show the "开仓挂单管理" page.
TEST_F(ComboOrderUpdate, AnUnreadableReplyIsShownWithItsEndingAndEndsTheDialog) {
    server().faults().set("updateOr.do", testserver_fault{fault_kind::not_json, "", {}, {}, 0});
    UpdateDlg dlg;
    preset(dlg);
    dialog_runner run(dlg);
    EXPECT_EQ(modify(run, dlg, "1.2980", "1.3100", ""),
              boxed("KPA.1006:挂单修改数据解析异常！，请稍后查询！"));
    EXPECT_EQ(frame.logs(), (std::vector<std::pair<int, std::string>>{
                                {0, "组合挂单修改（数据解析异常！，请稍后查询！）"}}));
    EXPECT_EQ(run.wait_end(), ui::IDCANCEL);
    EXPECT_EQ(frame.tabs(), std::vector<std::string>{"开仓挂单管理"});
}

TEST_F(ComboOrderUpdate, ABusyDialogSendsOnceAndKeepsOpen) {
    // The 1500 ms delay keeps the worker busy long enough to press 确定 again, press the keys and
    // ask to close.
    const testserver_fault slow{fault_kind::delay, "", std::chrono::milliseconds(1500), {}, 0};
    server().faults().set("updateOr.do", slow);
    UpdateDlg dlg;
    preset(dlg);
    dialog_runner run(dlg);
    run.set_text(UpdateDlg::IDC_OPEN_RATE, "1.2980");
    run.click(ui::IDOK);
    // Busy, and the controls follow.
    ASSERT_TRUE(run.serve_until([&] { return dlg.is_busy() && !run.enabled(ui::IDCANCEL); }));
    for (int id :
         {UpdateDlg::IDC_OPEN_RATE, UpdateDlg::IDC_OPEN_SPIN, UpdateDlg::IDC_TAKE_PROFIT_CHECK,
          UpdateDlg::IDC_TAKE_PROFIT, UpdateDlg::IDC_STOP_LOSS_CHECK, ui::IDOK, ui::IDCANCEL}) {
        EXPECT_FALSE(run.enabled(id)) << id;
    }
    // A second 确定, Return, Escape and WM_CLOSE together must raise exactly one 1008 box. They must
    // neither end the dialog nor send another request.
    run.click(ui::IDOK);
    run.key(Qt::Key_Return);
    run.key(Qt::Key_Escape);
    dlg.PostMessage(ui::WM_CLOSE);
    ASSERT_TRUE(run.serve_until([&] { return !run.boxes.texts.empty(); }));
    EXPECT_EQ(run.boxes.texts.front(), boxed("KPA.1008:请稍等，交易正在进行中！"));
    EXPECT_FALSE(run.ended);
    CComboOrderUpdateRetDlg* receipt = nullptr;
    ASSERT_TRUE(run.serve_until([&] {
        receipt = ui_test::visible_dialog<CComboOrderUpdateRetDlg>({});
        return receipt != nullptr;
    }));
    receipt->EndDialog(ui::IDCANCEL);
    // Once the delayed reply arrives, the receipt shows and the dialog ends with IDOK. One request
    // and one box in total.
    EXPECT_EQ(run.wait_end(), ui::IDOK);
    EXPECT_EQ(updates().size(), 1u);
    EXPECT_EQ(run.boxes.texts.size(), 1u);
}

TEST_F(ComboOrderUpdate, TheServerListsTheOrderAsPlacedAndAsModified) {
    // Reads one order's row from the server's order list as eight texts in a fixed key order. A
    // missing row yields empty strings so the comparison still prints.
    const auto listed = [&](const std::string& serial) {
        Json::Value reply;
        EXPECT_TRUE(sender().query_orders("", "", "", "", 0, 100, reply));
        const std::optional<Json::Value> row = qrx::integration::find_row(reply, "GPLSH", serial);
        EXPECT_TRUE(row) << serial;
        std::vector<std::string> texts;
        for (const char* key :
             {"GPFS", "DYHB", "MMFX", "JYSL", "KPYLHL", "KPZSHL", "YLHL", "ZSHL"}) {
            texts.push_back(row ? qrx::integration::text_of(*row, key) : std::string());
        }
        return texts;
    };
    // Placed: a limit to buy at 1.2980 with both conditions.
    const std::string serial = place_with_dialog();
    // As placed, the limit's open rate of 1.2980 sits in the fifth text and the sixth is zero.
    // After the change to a stop at 1.3020 the two swap places, and the unticked take-profit reads
    // 0.0000.
    const std::vector<std::string> placed{"组合挂单", "EUR",    "买",     "2",
                                          "1.2980",   "0.0000", "1.3100", "1.2900"};
    EXPECT_EQ(listed(serial), placed);

    // Modified from its row: now a stop at 1.3020 with its stop-loss only.
    UpdateDlg dlg;
    preset_placed(dlg, serial);
    dialog_runner run(dlg);
    EXPECT_EQ(modify(run, dlg, "1.3020", "", "1.2800"), "receipt");
    const std::vector<std::string> modified{"组合挂单", "EUR",    "买",     "2",
                                            "0.0000",   "1.3020", "0.0000", "1.2800"};
    EXPECT_EQ(listed(serial), modified);
}

// The limit is carried out at the server's new prices. The position is polled for until exactly
// one exists, within the limit of 10000 passed to serve_until. The position keeps the order's
// take-profit and stop-loss.
TEST_F(ComboOrderUpdate, ACarriedOutOrderOpensAPositionWithItsConditionsAndIsNoLongerModified) {
    const std::string serial = place_with_dialog();
    // The server's customer buy price falls to 1.2973: the limit at 1.2980 is carried out.
    pin_prices("EURUSD", 1.2966, 1.2970);
    Json::Value positions;
    ASSERT_TRUE(ui_test::serve_until(
        [&] { return sender().query_positions(positions) && positions["array"].size() == 1; },
        10000));
    const Json::Value& held = positions["array"][0];
    EXPECT_EQ(qrx::integration::text_of(held, "MMFX"), "买");
    EXPECT_EQ(qrx::integration::text_of(held, "JYSS"), "2");
    EXPECT_EQ(qrx::integration::text_of(held, "PPYLJG"), "1.3100");
    EXPECT_EQ(qrx::integration::text_of(held, "PPZSJG"), "1.2900");
    Json::Value orders;
    ASSERT_TRUE(sender().query_orders("", "", "", "", 0, 100, orders));
    // The carried-out order no longer appears among the server's orders.
    EXPECT_FALSE(qrx::integration::find_row(orders, "GPLSH", serial));

    // Its row still shown on the page: the server refuses the modification.
    UpdateDlg dlg;
    preset_placed(dlg, serial);
    dialog_runner run(dlg);
    // Modifying it from its stale row returns the server's refusal naming the number. The dialog
    // stays open with 确定 enabled.
    EXPECT_EQ(modify(run, dlg, "1.2980", "1.3100", "1.2900"), boxed("挂单不存在：" + serial));
    EXPECT_FALSE(run.ended);
    EXPECT_TRUE(run.enabled(ui::IDOK));
}

TEST_F(ComboOrderUpdate, ThePictureShowsTheOrderAndItsConditions) {
    UpdateDlg dlg;
    // With focus_field 2 both conditions are ticked, so the picture shows every field. Only the
    // picture's width is checked.
    preset(dlg, true, 2);
    dialog_runner run(dlg);
    const QImage picture = frame_test::picture_of(dlg);
    frame_test::save_picture(dlg, "combo_order_update");
    EXPECT_GT(picture.width(), 400);
}

}  // namespace
