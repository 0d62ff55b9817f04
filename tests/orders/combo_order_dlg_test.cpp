// The combined-order dialog over a scripted main window and the test server's trade port: the
// road the condition boxes choose with what travels and what the customer sees after, the
// range labels as the open rate, the direction and the product change, the checks in their
// order with their exact texts, a busy dialog, and its picture.

#include "qrx_client/orders/combo_order_dlg.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/core/control_defs.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "tests/frame/dialog_script.h"
#include "tests/integration/client_fixture.h"
#include "tests/orders/dialog_runner.h"
#include "tests/orders/lost_reply.h"
#include "tests/orders/scripted_frame.h"
#include "tests/platform/ui/visible_dialog.h"

namespace {

using namespace orders_test;
using testserver_fault = qrx::testserver::fault;
using qrx::testserver::fault_kind;
using D = dlg_combo_order;

// What pressing 确认 came to: the first box's text, or the receipt shown.
struct outcome {
    // Stays empty when no message box appeared, and also when a receipt was shown, because a
    // receipt takes precedence over any box.
    std::string box;
    std::string receipt;  // "combined", "plain" or empty
};

// The fixture logs in to the test server and checks the session before any dialog exists. It gives
// the scripted frame both products' quotes and pins the server's EURUSD prices. Each test then
// builds its own dialog and drives it through a dialog_runner.
class ComboOrder : public qrx::integration::integration_session {
protected:
    void SetUp() override {
        integration_session::SetUp();
        log_in();
        check_session();
        // The products' quotes as the frame gives them: the quote check and the price bands
        // read nothing else.
        frame.set_quote("EURUSD", {true, 1.2350, 1.2340, 4});
        // The last value matches the decimals the dialog shows for each product: four for EURUSD
        // ("1.2340") and two for XAUCNY ("452.80", "[ 0.00 , 0.00 ]").
        frame.set_quote("XAUCNY", {true, 452.80, 451.20, 2});
        // The server deals at the same prices (its spread is 0.0003).
        pin_prices("EURUSD", 1.2343, 1.2347);
    }

    // The dialog as command 239 presets it.
    static void preset(D& dlg) {
        // Two codes give the product box its two entries, and the first is selected on opening.
        // Rate and lots are strings, exactly as the dialog shows them.
        dlg.product_codes = {"EURUSD", "XAUCNY"};
        dlg.open_rate = "1.2340";
        dlg.lots = "1";
    }

    // request_targets() covers the whole session, so callers take a count before acting and
    // compare against it afterwards. rfind(..., 0) == 0 is a starts-with test. The trailing "?"
    // keeps one operation from counting another operation's requests.
    std::vector<std::string> requests_to(const std::string& path) {
        std::vector<std::string> out;
        for (const std::string& target : request_targets()) {
            if (target.rfind("/kpaapp/" + path + "?", 0) == 0) {
                out.push_back(target);
            }
        }
        return out;
    }

    // Fills the inputs (a rate left empty stays as it is, a box is ticked when its rate is
    // given) and presses 确认; closes a receipt and waits for the end.
    outcome order(dialog_runner& run, D& dlg, bool buy, const std::string& open,
                  const std::string& lots, const std::string& take_profit = {},
                  const std::string& stop_loss = {}) {
        run.click(buy ? D::IDC_BUY : D::IDC_SELL);
        run.set_text(D::IDC_OPEN_RATE, open);
        run.set_text(D::IDC_LOTS, lots);
        if (!take_profit.empty()) {
            // The box is clicked before the text is set because a condition field stays disabled
            // until its box is ticked. The labels test expects IDC_TAKE_PROFIT disabled on
            // opening.
            run.click(D::IDC_TAKE_PROFIT_CHECK);
            run.set_text(D::IDC_TAKE_PROFIT, take_profit);
        }
        if (!stop_loss.empty()) {
            run.click(D::IDC_STOP_LOSS_CHECK);
            run.set_text(D::IDC_STOP_LOSS, stop_loss);
        }
        // Only boxes raised after this press count, and the first new one is reported.
        const std::size_t before = run.boxes.texts.size();
        run.click(ui::IDOK);
        outcome out;
        // Receipts are closed as soon as they appear. Otherwise the wait ends when the dialog has
        // ended, or when a new box exists and the worker is idle. Waiting for idle lets later
        // checks on logs and requests see everything the worker did.
        EXPECT_TRUE(run.serve_until([&] {
            if (auto* combined = ui_test::visible_dialog<dlg_combo_order_ret>({})) {
                out.receipt = "combined";
                combined->EndDialog(ui::IDCANCEL);
            } else if (auto* plain = ui_test::visible_dialog<dlg_open_order_ret>({})) {
                out.receipt = "plain";
                plain->EndDialog(ui::IDCANCEL);
            }
            return !out.receipt.empty() || run.ended ||
                   (run.boxes.texts.size() > before && !dlg.is_working());
        }));
        // When a receipt was shown, any box is ignored and the call waits for the order dialog
        // itself to end.
        if (!out.receipt.empty()) {
            run.wait_end();
        } else if (run.boxes.texts.size() > before) {
            out.box = run.boxes.texts[before];
        }
        return out;
    }

    // Several tests build a fresh scripted_frame for each case and read logs and tabs from it.
    // Others read this member, which also holds the quotes and records set in SetUp.
    scripted_frame frame;
};

// Each case opens a new dialog at open rate 1.2300 with lots " 2 ". The lots travel as
// tradeAmount=2, so the spaces are dropped. The plain road sends the open rate as loseRate for a
// sell and as payOffRate for a buy, with the other field 0. The combined road sends rates with six
// decimals and an unticked condition as 0.000000. It sends kind=1 for a sell and kind=0 for a buy,
// while direct is B for a sell and O for a buy on both roads.
TEST_F(ComboOrder, TheBoxesChooseTheRoadWhatTravelsAndWhatFollows) {
    struct road_case {
        const char* name;
        bool buy;
        std::string take_profit, stop_loss;
        std::string path;     // the operation sent
        std::string fields;   // its fields after the account
        std::string log;      // the success log line's start
        std::string receipt;  // the receipt shown
    };
    // Sell 1.2340, buy 1.2350; bands 500 and 10 points; stop-losses moved 14 points further.
    const std::vector<road_case> cases{
        {"no box: a plain stop to sell", false, "", "", "orOpen.do",
         "&currency=EURUSD&direct=B&loseRate=1.230000&payOffRate=0&tradeAmount=2",
         "开仓挂单（EURUSD，卖，1.2300，2，", "plain"},
        {"no box: a plain limit to buy", true, "", "", "orOpen.do",
         "&currency=EURUSD&direct=O&loseRate=0&payOffRate=1.230000&tradeAmount=2",
         "开仓挂单（EURUSD，买，1.2300，2，", "plain"},
        {"stop-loss only: the take-profit travels as zero", false, "", "1.2400", "orcOpen.do",
         "&currency=EURUSD&direct=B&kind=1&loseRate=1.240000&openRate=1.230000"
         "&payOffRate=0.000000&tradeAmount=2",
         "组合挂单（EURUSD，卖，1.2300，0.0000，1.2400，2，", "combined"},
        {"take-profit only, a limit to buy", true, "1.2500", "", "orcOpen.do",
         "&currency=EURUSD&direct=O&kind=0&loseRate=0.000000&openRate=1.230000"
         "&payOffRate=1.250000&tradeAmount=2",
         "组合挂单（EURUSD，买，1.2300，1.2500，0.0000，2，", "combined"},
        {"both, a sell on the range limits", false, "1.2290", "1.2324", "orcOpen.do",
         "&currency=EURUSD&direct=B&kind=1&loseRate=1.232400&openRate=1.230000"
         "&payOffRate=1.229000&tradeAmount=2",
         "组合挂单（EURUSD，卖，1.2300，1.2290，1.2324，2，", "combined"},
    };
    // For the last case, a sell opened at 1.2300 with 500 and 10 points has take-profit range
    // [1.1800, 1.2290] and stop-loss range [1.2324, 1.2814]. So 1.2290 and 1.2324 are the near
    // limits, and both pass.
    for (const road_case& c : cases) {
        scripted_frame world;
        world.set_quote("EURUSD", {true, 1.2350, 1.2340, 4});
        const std::size_t sent_before = requests_to(c.path).size();
        D dlg;
        preset(dlg);
        dialog_runner run(dlg);
        const outcome out = order(run, dlg, c.buy, "1.2300", " 2 ", c.take_profit, c.stop_loss);
        EXPECT_EQ(out.box, "") << c.name;
        EXPECT_EQ(out.receipt, c.receipt) << c.name;
        EXPECT_EQ(run.result, ui::IDOK) << c.name;
        const std::vector<std::string> sent = requests_to(c.path);
        ASSERT_EQ(sent.size(), sent_before + 1) << c.name;
        // The fields follow accountId in alphabetical order, so any reordering fails this
        // comparison.
        EXPECT_EQ(sent.back(), "/kpaapp/" + c.path + "?accountId=8880001" + c.fields) << c.name;
        // A success writes a single log line at level 1. The failure tests expect level 0.
        ASSERT_EQ(world.logs().size(), 1u) << c.name;
        EXPECT_EQ(world.logs()[0].first, 1) << c.name;
        EXPECT_EQ(world.logs()[0].second.rfind(c.log, 0), 0u) << world.logs()[0].second;
        // After a placed order, the frame shows exactly one tab: the pending-orders management
        // tab.
        EXPECT_EQ(world.tabs(), std::vector<std::string>{"开仓挂单管理"}) << c.name;
    }
}

// The same session fault gives different results on the two roads. The plain road ends with
// IDCANCEL and the combined road with IDOK. Both hand the server's text to the frame's session end
// and log it at level 0.
TEST_F(ComboOrder, ASessionEndEndsThePlainRoadCancelledAndTheCombinedWithOk) {
    struct end_case {
        const char* path;
        std::string take_profit;
        const char* log;
        ui::INT_PTR result;
    };
    const std::vector<end_case> cases{
        {"orOpen.do", "", "开仓挂单（会话已失效）", ui::IDCANCEL},
        {"orcOpen.do", "1.2500", "组合挂单（会话已失效）", ui::IDOK},
    };
    for (const end_case& c : cases) {
        scripted_frame world;
        world.set_quote("EURUSD", {true, 1.2350, 1.2340, 4});
        // The fault is cleared at the end of each case so that it cannot reach the next case's
        // path.
        server().faults().set(c.path,
                              testserver_fault{fault_kind::session_9999, "会话已失效", {}, {}, 0});
        D dlg;
        preset(dlg);
        dialog_runner run(dlg);
        const outcome out = order(run, dlg, true, "1.2300", "1", c.take_profit);
        EXPECT_EQ(out.box, "") << c.path;
        EXPECT_EQ(run.wait_end(), c.result) << c.path;
        // The worker hands the text on after it posted the dialog's end.
        EXPECT_TRUE(run.serve_until([&] { return !dlg.is_working(); }));
        EXPECT_EQ(world.session_ends(), std::vector<std::string>{"会话已失效"}) << c.path;
        EXPECT_EQ(world.logs(), (std::vector<std::pair<int, std::string>>{{0, std::string(c.log)}}))
            << c.path;
        server().faults().clear();
    }
}

// With max 200 and min 10 points, a sell at 1.2300 gets take-profit [1.2300−0.0200, 1.2300−0.0010]
// = [1.2100, 1.2290]. Its stop-loss is that band mirrored above the open rate and moved 14 points
// further: [1.2324, 1.2514]. A buy at 1.2300 gets [1.2310, 1.2500] and [1.2086, 1.2276].
TEST_F(ComboOrder, TheLabelsFollowTheOpenRateTheDirectionAndTheProduct) {
    // The worked example's settings: 200 and 10 points.
    get_cfg_mgr().update([](cfg_values& v) {
        v.pending_spread_max = 200;
        v.pending_spread_min = 10;
        v.xau_amout = "3";
    });
    D dlg;
    preset(dlg);
    dialog_runner run(dlg);
    const auto labels = [&] {
        return std::vector<std::string>{run.text(D::IDC_TAKE_PROFIT_RANGE),
                                        run.text(D::IDC_STOP_LOSS_RANGE)};
    };
    // The preset open rate 1.2340 is the sell price itself, which lies in no band, so both labels
    // read zero.
    const std::vector<std::string> zero{"[ 0.0000 , 0.0000 ]", "[ 0.0000 , 0.0000 ]"};
    EXPECT_EQ(labels(), zero) << "zero ranges after opening";
    EXPECT_TRUE(run.checked(D::IDC_SELL));
    for (int id : {D::IDC_OPEN_RATE, D::IDC_TAKE_PROFIT, D::IDC_STOP_LOSS}) {
        EXPECT_EQ(run.text(id), "1.2340") << id;
    }
    EXPECT_FALSE(run.enabled(D::IDC_TAKE_PROFIT));
    EXPECT_FALSE(run.enabled(D::IDC_STOP_LOSS_SPIN));

    // The field is emptied first so that the typed characters form "1.2300" on their own.
    run.set_text(D::IDC_OPEN_RATE, "");
    frame_test::type_into(dlg, D::IDC_OPEN_RATE, "1.2300");
    const std::vector<std::string> sell{"[ 1.2100 , 1.2290 ]", "[ 1.2324 , 1.2514 ]"};
    EXPECT_EQ(labels(), sell) << "a sell opened inside its band";
    // 1.2335 lies above the sell band's upper limit (1.2340 − 10 points = 1.2330) but below the
    // price, so the labels fall back to zero.
    run.set_text(D::IDC_OPEN_RATE, "1.2335");
    EXPECT_EQ(labels(), zero) << "between the band and the price";
    run.set_text(D::IDC_OPEN_RATE, "1.2300");
    // The condition texts are set before the flip to show that changing direction recomputes the
    // labels but keeps all three typed rates.
    run.set_text(D::IDC_TAKE_PROFIT, "1.2400");
    run.set_text(D::IDC_STOP_LOSS, "1.2200");

    run.click(D::IDC_BUY);
    const std::vector<std::string> buy{"[ 1.2310 , 1.2500 ]", "[ 1.2086 , 1.2276 ]"};
    EXPECT_EQ(labels(), buy) << "the direction flips the ranges";
    EXPECT_EQ(run.text(D::IDC_OPEN_RATE), "1.2300");
    EXPECT_EQ(run.text(D::IDC_TAKE_PROFIT), "1.2400");
    EXPECT_EQ(run.text(D::IDC_STOP_LOSS), "1.2200");

    // Another product: its live price of the checked side in all three, its default lots.
    auto& box = static_cast<ui::CComboBox&>(*dlg.GetDlgItem(D::IDC_PRODUCT));
    EXPECT_EQ(box.GetCount(), 2);
    EXPECT_EQ(box.GetWindowText(), "EURUSD   欧元/美元");
    box.SetCurSel(1);
    dlg.SendMessage(ui::WM_COMMAND, ui::MAKEWPARAM(D::IDC_PRODUCT, ui::CBN_SELCHANGE),
                    static_cast<ui::LPARAM>(box.GetSafeHwnd()));
    for (int id : {D::IDC_OPEN_RATE, D::IDC_TAKE_PROFIT, D::IDC_STOP_LOSS}) {
        // 452.80 is XAUCNY's first quote value, the same slot that holds 1.2350 as EURUSD's buy
        // price. Buy is checked at this point.
        EXPECT_EQ(run.text(id), "452.80") << id;
    }
    // The product change also replaces the lots with the configured default set above.
    EXPECT_EQ(run.text(D::IDC_LOTS), "3");
    EXPECT_EQ(labels(), (std::vector<std::string>{"[ 0.00 , 0.00 ]", "[ 0.00 , 0.00 ]"}))
        << "the buy price itself lies in no band";
}

// A product without a price is refused as the trade would be and shows no rates and no ranges:
// another product's would read as its own, and a 0 as a rate to place at. 确认 is refused with
// the same check on either road, and nothing travels.
TEST_F(ComboOrder, AProductWithoutAPriceIsRefusedAndShowsNoRate) {
    // SCOPED_TRACE tags every failure with the case description. The record replaces XAUCNY's
    // record in the fixture's frame before the dialog opens.
    for (const unpriced_case& c : unpriced_cases("XAUCNY", "0802", 0.5, 451.50)) {
        SCOPED_TRACE(c.what);
        frame.set_record("XAUCNY", c.record);
        const std::size_t sent_before =
            requests_to("orOpen.do").size() + requests_to("orcOpen.do").size();
        D dlg;
        preset(dlg);
        dialog_runner run(dlg);
        auto& box = static_cast<ui::CComboBox&>(*dlg.GetDlgItem(D::IDC_PRODUCT));
        box.SetCurSel(1);
        dlg.SendMessage(ui::WM_COMMAND, ui::MAKEWPARAM(D::IDC_PRODUCT, ui::CBN_SELCHANGE),
                        static_cast<ui::LPARAM>(box.GetSafeHwnd()));
        // Selecting the unpriced product raises the refusal at once, so the test waits for that
        // box before reading fields.
        ASSERT_TRUE(run.serve_until([&] { return !run.boxes.texts.empty(); }));
        EXPECT_EQ(run.boxes.texts.back(), boxed(c.message));
        for (int id : {D::IDC_OPEN_RATE, D::IDC_TAKE_PROFIT, D::IDC_STOP_LOSS}) {
            EXPECT_EQ(run.text(id), "") << id;
        }
        EXPECT_EQ(run.text(D::IDC_LOTS), "1");
        // The range labels use XAUCNY's two decimals even though no rate is shown.
        EXPECT_EQ(run.text(D::IDC_TAKE_PROFIT_RANGE), "[ 0.00 , 0.00 ]");
        EXPECT_EQ(run.text(D::IDC_STOP_LOSS_RANGE), "[ 0.00 , 0.00 ]");
        // Neither direction brings a rate.
        for (int side : {D::IDC_BUY, D::IDC_SELL}) {
            run.click(side);
            EXPECT_EQ(run.text(D::IDC_OPEN_RATE), "") << side;
        }
        // The plain road, then the combined one.
        EXPECT_EQ(order(run, dlg, true, "", "1").box, boxed(c.message));
        EXPECT_EQ(order(run, dlg, true, "", "1", "452.00").box, boxed(c.message));
        EXPECT_FALSE(run.ended);
        // Neither road sent anything, counted across both operations.
        EXPECT_EQ(requests_to("orOpen.do").size() + requests_to("orcOpen.do").size(), sent_before);
    }
}

// Opened by command 239 on a first product without a price, whose presets carry no rate: the
// three rate fields stay empty rather than show 0, and 确认 is refused.
TEST_F(ComboOrder, OpenedWithoutAPresetRateShowsNone) {
    for (const unpriced_case& c : unpriced_cases("XAUCNY", "0802", 0.5, 451.50)) {
        SCOPED_TRACE(c.what);
        frame.set_record("XAUCNY", c.record);
        D dlg;
        // With a single product and no preset open_rate, the dialog opens directly on the unpriced
        // product.
        dlg.product_codes = {"XAUCNY"};
        dlg.lots = "1";
        dialog_runner run(dlg);
        for (int id : {D::IDC_OPEN_RATE, D::IDC_TAKE_PROFIT, D::IDC_STOP_LOSS}) {
            EXPECT_EQ(run.text(id), "") << id;
        }
        EXPECT_EQ(order(run, dlg, false, "", "1").box, boxed(c.message));
    }
}

// Each case is a buy on a fresh dialog. The expected message is the first failing check, and an
// empty message means the order travels. Lots are checked before the conditions even when both
// conditions are wrong. With both conditions wrong, only the take-profit is reported. A step
// outside either limit fails, while the limits themselves pass.
TEST_F(ComboOrder, TheChecksComeInTheirOrderAndOnlyPassingInputTravels) {
    struct check_case {
        const char* name;
        std::string open, lots, take_profit, stop_loss;
        std::string message;
    };
    // A buy: price 1.2350, open band [1.1850, 1.2340]; opened at 1.2300 its take-profit range
    // is [1.2310, 1.2800] and its stop-loss range [1.1786, 1.2276].
    const std::vector<check_case> cases{
        {"the price itself", "1.2350", "1", "1.2500", "",
         "KPA.0803:开仓挂单汇率不能与当前汇率一样！"},
        {"between the band and the price", "1.2345", "1", "1.2500", "",
         "KPA.0804:请填写的正确的开仓挂单汇率，汇率区间为[1.1850,1.2340]！"},
        {"lots before the conditions", "1.2300", "", "1.2000", "1.3000",
         "KPA.0805:交易手数不能为空！"},
        {"lots not digits", "1.2300", "1.5", "1.2500", "", "KPA.0806:交易手数必须是数字！"},
        {"lots zero", "1.2300", "00", "1.2500", "", "KPA.0807:交易手数不能为0！"},
        {"both conditions wrong: the take-profit only", "1.2300", "1", "1.2309", "1.2277",
         "KPA.0809:平仓止盈汇率区间为[1.2310,1.2800]，请正确填写止盈汇率！"},
        {"a take-profit a step beyond", "1.2300", "1", "1.2801", "",
         "KPA.0809:平仓止盈汇率区间为[1.2310,1.2800]，请正确填写止盈汇率！"},
        {"a stop-loss a step beyond", "1.2300", "1", "", "1.1785",
         "KPA.0810:平仓止损汇率区间为[1.1786,1.2276]，请正确填写止损汇率！"},
        {"both on their limits", "1.2300", "1", "1.2800", "1.1786", ""},
    };
    for (const check_case& c : cases) {
        scripted_frame world;
        world.set_quote("EURUSD", {true, 1.2350, 1.2340, 4});
        const std::size_t sent_before = requests_to("orcOpen.do").size();
        D dlg;
        preset(dlg);
        dialog_runner run(dlg);
        const outcome out = order(run, dlg, true, c.open, c.lots, c.take_profit, c.stop_loss);
        // boxed() turns a message into the text the box shows, so the comparison covers the exact
        // wording.
        EXPECT_EQ(out.box, c.message.empty() ? "" : boxed(c.message)) << c.name;
        EXPECT_EQ(requests_to("orcOpen.do").size(), sent_before + (c.message.empty() ? 1 : 0))
            << c.name;
        // A refusal writes no log line and leaves 确认 enabled. It also keeps each condition field's
        // enabled state tied to its tick box.
        if (!c.message.empty()) {
            EXPECT_TRUE(world.logs().empty()) << c.name;
            EXPECT_TRUE(run.enabled(ui::IDOK)) << c.name;
            EXPECT_EQ(run.enabled(D::IDC_TAKE_PROFIT), !c.take_profit.empty()) << c.name;
        }
    }
}

// A sell opened at 1.2400 with the default 500 and 10 points gets take-profit [1.2400−0.0500,
// 1.2400−0.0010] = [1.1900, 1.2390]. Its stop-loss is [1.2424, 1.2914]. The labels show these
// ranges from the typed open rate after the check has failed.
TEST_F(ComboOrder, AFailedCheckLeavesTheRangesOfTheOpenRateChecked) {
    D dlg;
    preset(dlg);
    dialog_runner run(dlg);
    // A stop to sell at 1.2400 (above the sell price 1.2340).
    const outcome out = order(run, dlg, false, "1.2400", "1", "1.3000");
    EXPECT_EQ(out.box, boxed("KPA.0809:平仓止盈汇率区间为[1.1900,1.2390]，请正确填写止盈汇率！"));
    EXPECT_EQ(run.text(D::IDC_TAKE_PROFIT_RANGE), "[ 1.1900 , 1.2390 ]");
    EXPECT_EQ(run.text(D::IDC_STOP_LOSS_RANGE), "[ 1.2424 , 1.2914 ]");
}

// A refusal leaves the dialog for another try; a reply that did not parse may follow an order
// the server placed, so the dialog ends and the pending orders are asked for.
TEST_F(ComboOrder, ARefusalKeepsTheDialogAndAnUnreadableReplyEndsIt) {
    server().faults().set("orcOpen.do",
                          testserver_fault{fault_kind::refuse, "<b>可用资金不足</b>", {}, {}, 0});
    D dlg;
    preset(dlg);
    dialog_runner run(dlg);
    EXPECT_EQ(order(run, dlg, true, "1.2300", "1", "1.2500").box,
              boxed("&lt;b&gt;可用资金不足&lt;/b&gt;"));
    // The fault is swapped while the dialog stays open, so the second press on the same dialog
    // meets an unparsable reply.
    server().faults().set("orcOpen.do", testserver_fault{fault_kind::not_json, "", {}, {}, 0});
    run.set_text(D::IDC_LOTS, "1");
    const std::size_t before = run.boxes.texts.size();
    run.click(ui::IDOK);
    ASSERT_TRUE(
        run.serve_until([&] { return run.boxes.texts.size() > before && !dlg.is_working(); }));
    // Unlike the refusal, this ends the dialog with IDCANCEL and opens the pending-orders tab.
    EXPECT_EQ(run.boxes.texts.back(), boxed("KPA.0811:挂单数据解析异常！，请稍后查询!"));
    EXPECT_EQ(frame.logs(), (std::vector<std::pair<int, std::string>>{
                                {0, "组合挂单（<b>可用资金不足</b>）"},
                                {0, "组合挂单（数据解析异常！，请稍后查询!）"}}));
    EXPECT_EQ(run.wait_end(), ui::IDCANCEL);
    EXPECT_EQ(frame.tabs(), std::vector<std::string>{"开仓挂单管理"});
}

TEST_F(ComboOrder, ABusyDialogSendsOnceKeepsOpenAndTheUserInterfaceThreadServes) {
    // Each reply is held back for 1500 ms, which keeps the dialog busy long enough to probe it.
    const testserver_fault slow{fault_kind::delay, "", std::chrono::milliseconds(1500), {}, 0};
    server().faults().set("orcOpen.do", slow);
    D dlg;
    preset(dlg);
    dialog_runner run(dlg);
    run.click(D::IDC_BUY);
    run.set_text(D::IDC_OPEN_RATE, "1.2300");
    run.click(D::IDC_TAKE_PROFIT_CHECK);
    run.set_text(D::IDC_TAKE_PROFIT, "1.2500");
    run.click(ui::IDOK);
    // Busy, and the controls follow.
    ASSERT_TRUE(run.serve_until([&] { return dlg.is_busy() && !run.enabled(ui::IDCANCEL); }));
    for (int id : {D::IDC_PRODUCT, D::IDC_SELL, D::IDC_BUY, D::IDC_OPEN_RATE, D::IDC_OPEN_SPIN,
                   D::IDC_LOTS, D::IDC_TAKE_PROFIT_CHECK, D::IDC_TAKE_PROFIT,
                   D::IDC_STOP_LOSS_CHECK, ui::IDOK, ui::IDCANCEL}) {
        EXPECT_FALSE(run.enabled(id)) << id;
    }
    // Four attempts to press or close while busy together raise a single box, as the count of 1 at
    // the end confirms.
    run.click(ui::IDOK);
    run.key(Qt::Key_Return);
    run.key(Qt::Key_Escape);
    dlg.PostMessage(ui::WM_CLOSE);
    ASSERT_TRUE(run.serve_until([&] { return !run.boxes.texts.empty(); }));
    EXPECT_EQ(run.boxes.texts.front(), boxed("KPA.0812:请稍等，交易正在进行中！"));
    // A message posted now is handled while the reply is held back.
    std::atomic<bool> probe{false};
    QTimer::singleShot(0, [&] { probe = true; });
    ASSERT_TRUE(run.serve_until([&] { return probe.load(); }));
    EXPECT_TRUE(dlg.is_busy());
    EXPECT_FALSE(run.ended);
    dlg_combo_order_ret* receipt = nullptr;
    ASSERT_TRUE(run.serve_until([&] {
        receipt = ui_test::visible_dialog<dlg_combo_order_ret>({});
        return receipt != nullptr;
    }));
    // Closing the receipt ends the order dialog with IDOK. Only one request was made despite the
    // repeated presses.
    receipt->EndDialog(ui::IDCANCEL);
    EXPECT_EQ(run.wait_end(), ui::IDOK);
    EXPECT_EQ(requests_to("orcOpen.do").size(), 1u);
    EXPECT_EQ(run.boxes.texts.size(), 1u);
}

// Both boxes are ticked and the open rate is set to 1.2300 so that the range labels carry non-zero
// texts before the picture is taken.
TEST_F(ComboOrder, ThePictureShowsTheConditionsAndTheirRanges) {
    D dlg;
    preset(dlg);
    dialog_runner run(dlg);
    run.click(D::IDC_TAKE_PROFIT_CHECK);
    run.click(D::IDC_STOP_LOSS_CHECK);
    run.set_text(D::IDC_OPEN_RATE, "1.2300");
    const QImage picture = frame_test::picture_of(dlg);
    frame_test::save_picture(dlg, "combo_order");
    EXPECT_GT(picture.width(), 400);
    // The range labels draw their texts.
    const QRect label = dlg.GetDlgItem(D::IDC_TAKE_PROFIT_RANGE)->GetQWidget()->geometry();
    // Counts pixels darker than gray 96 inside the take-profit label's rectangle. More than 40
    // dark pixels means the label's text was drawn rather than left blank.
    int dark = 0;
    for (int y = label.top(); y <= label.bottom(); ++y) {
        for (int x = label.left(); x <= label.right(); ++x) {
            dark += qGray(picture.pixel(x, y)) < 96 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 40);
}

// Each lost reply runs under a shortened client deadline that lasts only for its iteration. 确认 is
// pressed until the dialog ends, and every case expects IDCANCEL. Each case also expects one box
// built from the case's error, one more pending-orders tab, and exactly one request, so the order
// is never sent twice.
TEST_F(ComboOrder, ALostReplyEndsTheDialogAsksForThePendingOrdersAndPlacesOnce) {
    for (const lost_reply& c : lost_replies()) {
        const short_client_deadline deadline;
        server().faults().set("orcOpen.do", c.fault);
        const std::size_t before = requests_to("orcOpen.do").size();
        const std::size_t tabs_before = frame.tabs().size();
        D dlg;
        preset(dlg);
        dialog_runner run(dlg);
        run.click(D::IDC_BUY);
        run.set_text(D::IDC_OPEN_RATE, "1.2300");
        run.set_text(D::IDC_LOTS, "1");
        run.click(D::IDC_TAKE_PROFIT_CHECK);
        run.set_text(D::IDC_TAKE_PROFIT, "1.2500");
        EXPECT_EQ(press_until_ended(run, ui::IDOK), ui::IDCANCEL) << c.name;
        EXPECT_EQ(run.boxes.texts,
                  std::vector<std::string>{boxed("KPA.0811:挂单" + c.error + "，请稍后查询!")})
            << c.name;
        EXPECT_EQ(frame.tabs().size(), tabs_before + 1) << c.name;
        EXPECT_EQ(frame.tabs().back(), "开仓挂单管理") << c.name;
        EXPECT_EQ(requests_to("orcOpen.do").size(), before + 1) << c.name;
    }
}

}  // namespace
