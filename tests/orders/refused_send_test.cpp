// Every trade dialog's road while the frame refuses to let a road send (the session ends or the
// client closes): its checks pass, nothing reaches the test server, no box of its own shows,
// the client's log says why and the dialog ends cancelled; once the frame lets roads send
// again, the same road sends.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qrx_client/orders/close_order_dlg.h"
#include "qrx_client/orders/close_order_update_dlg.h"
#include "qrx_client/orders/combo_order_dlg.h"
#include "qrx_client/orders/instant_close_dlg.h"
#include "qrx_client/orders/instant_open_dlg.h"
#include "qrx_client/orders/open_order_dlg.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "qrx_client/orders/update_open_order_dlg.h"
#include "tests/frame/send_switch.h"
#include "tests/integration/client_fixture.h"
#include "tests/orders/dialog_runner.h"
#include "tests/orders/scripted_frame.h"
#include "tests/platform/ui/visible_dialog.h"

namespace {

using orders_test::dialog_runner;
using orders_test::scripted_frame;

// One trade road: the dialog as its creator presets it, what the user types before pressing
// `button`, and the operation it sends.
struct refused_road {
    // Also the key `send_switch::refusals` counts by.
    const char* title;             // its log title
    // Matched by `requests_to` as the start of a request target.
    const char* path;              // the operation, after "/kpaapp/"
    // Installed in the scripted frame before the dialog is made.
    scripted_frame::record quote;  // EURUSD as the main window shows it
    // Called twice per road, so the refused and the allowed run each get a fresh dialog.
    std::function<std::unique_ptr<CTradeDlg>()> make;
    std::function<void(dialog_runner&)> fill;
    int button;
    // Only the cancel-order road asks one before sending; the others ask none.
    std::size_t questions;  // the boxes it asks before it sends
};

// An empty `order_no` presets a new close order (stop and take-profit "0", take-profit unchecked);
// a non-empty one presets an existing order with both set and checked.
std::unique_ptr<CTradeDlg> preset_close_order(const char* side, const char* order_no) {
    auto dlg = std::make_unique<CCloseOrderDlg>();
    dlg->contract_no = "C1";
    dlg->pair = "EURUSD";
    dlg->side = side;
    dlg->open_rate = "1.0920";
    // For "买" this is 1.3000, the sell price of `at_1_3`; otherwise 1.3010, its buy price.
    dlg->close_rate = std::string(side) == "买" ? "1.3000" : "1.3010";
    dlg->lots = "3";
    dlg->order_no = order_no;
    // `order_no` must not be null; the first character tests for an empty string.
    dlg->stop_loss = *order_no != '\0' ? "1.3100" : "0";
    dlg->take_profit = *order_no != '\0' ? "1.2900" : "0";
    dlg->sl_enabled = true;
    dlg->tp_enabled = *order_no != '\0';
    return dlg;
}

std::vector<refused_road> refused_roads() {
    // Fields in order: has_price, buy, sell, decimals.
    const scripted_frame::record at_1_3 = {true, 1.3010, 1.3000, 4};
    const scripted_frame::record at_1_234 = {true, 1.2350, 1.2340, 4};
    const scripted_frame::record at_1_25 = {true, 1.2507, 1.2500, 4};
    const auto nothing = [](dialog_runner&) {};
    return {
        {"即时开仓", "insOpen.do", at_1_3,
         [] {
             auto dlg = std::make_unique<CInstantOpenDlg>(nullptr);
             dlg->product_list = {"EURUSD"};
             dlg->preset_rates("1.3000", "1.3010");
             dlg->lots_text = "1";
             dlg->points_text = "5";
             return dlg;
         },
         nothing, ui::IDOK, 0},
        {"即时平仓", "insClose.do", at_1_3,
         [] {
             auto dlg = std::make_unique<CInstantCloseDlg>();
             // A contract the server does not have, so the allowed run ends with the server's
             // refusal.
             dlg->contract_id = "NOSUCH";
             dlg->product_code = "EURUSD";
             dlg->tolerance_points = "0";
             dlg->lots = "1";
             dlg->position_side = "买";
             dlg->close_side = "卖";
             dlg->open_rate = "1.0920";
             dlg->preset_close_rate("1.3000");
             return dlg;
         },
         nothing, ui::IDOK, 0},
        {"开仓挂单", "orOpen.do", at_1_3,
         [] {
             auto dlg = std::make_unique<dlg_open_order>(nullptr);
             dlg->product_codes = {"EURUSD"};
             dlg->sell_rate = "1.3000";
             dlg->buy_rate = "1.3010";
             dlg->default_lots = "1";
             dlg->direction = 1;
             return dlg;
         },
         [](dialog_runner& run) {
             // Direction preset to 1, then the sell button is clicked before the rate is typed.
             run.click(dlg_open_order::IDC_SELL);
             run.set_text(dlg_open_order::IDC_RATE, "1.3100");
             run.set_text(dlg_open_order::IDC_LOTS, "1");
         },
         ui::IDOK, 0},
        {"组合挂单", "orcOpen.do", at_1_234,
         [] {
             auto dlg = std::make_unique<dlg_combo_order>();
             dlg->product_codes = {"EURUSD", "XAUCNY"};
             dlg->open_rate = "1.2340";
             dlg->lots = "1";
             return dlg;
         },
         [](dialog_runner& run) {
             run.click(dlg_combo_order::IDC_SELL);
             run.set_text(dlg_combo_order::IDC_OPEN_RATE, "1.2300");
             run.set_text(dlg_combo_order::IDC_LOTS, "2");
             // The stop-loss box is ticked before its field is filled.
             run.click(dlg_combo_order::IDC_STOP_LOSS_CHECK);
             run.set_text(dlg_combo_order::IDC_STOP_LOSS, "1.2400");
         },
         ui::IDOK, 0},
        {"平仓挂单", "orClose.do", at_1_3, [] { return preset_close_order("买", ""); },
         [](dialog_runner& run) { run.set_text(CCloseOrderFormDlg::IDC_STOP_LOSS, "1.2700"); },
         ui::IDOK, 0},
        {"平仓挂单修改", "updateOr.do", at_1_3, [] { return preset_close_order("卖", "G1"); },
         [](dialog_runner& run) { run.set_text(CCloseOrderFormDlg::IDC_STOP_LOSS, "1.3200"); },
         ui::IDOK, 0},
        {"挂单撤销", "updateOr.do", at_1_3, [] { return preset_close_order("卖", "G1"); }, nothing,
         CCloseOrderFormDlg::IDC_CANCEL_ORDER, 1},
        {"平仓挂单修改", "updateOr.do", at_1_3,
         [] {
             auto dlg = std::make_unique<CCloseOrederUpdateDlg>();
             dlg->order_no = "G1";
             dlg->pair = "EURUSD";
             dlg->direction = "卖";
             dlg->lots = "3";
             dlg->stop_loss = "0";
             dlg->take_profit = "0";
             dlg->sl_enabled = true;
             dlg->tp_enabled = true;
             return dlg;
         },
         [](dialog_runner& run) {
             run.set_text(CCloseOrderFormDlg::IDC_STOP_LOSS, "1.2990");
             run.set_text(CCloseOrderFormDlg::IDC_TAKE_PROFIT, "1.3010");
         },
         ui::IDOK, 0},
        {"开仓挂单修改", "updateOr.do", at_1_25,
         [] {
             auto dlg = std::make_unique<CUpdateOpenOrderDlg>(nullptr);
             dlg->order_no = "G1";
             dlg->pair = "EURUSD";
             dlg->direction = "卖";
             dlg->lots = "2";
             dlg->open_rate = "1.2600";
             return dlg;
         },
         [](dialog_runner& run) { run.set_text(CUpdateOpenOrderDlg::IDC_RATE, "1.2400"); },
         ui::IDOK, 0},
    };
}

class RefusedSend : public qrx::integration::integration_session {
protected:
    void SetUp() override {
        integration_session::SetUp();
        // Logged in and checked once per test, since every road sends over this session.
        log_in();
        check_session();
    }

    std::size_t requests_to(const std::string& path) {
        std::size_t count = 0;
        for (const std::string& target : request_targets()) {
            // `rfind(..., 0) == 0` is a starts-with test; the trailing "?" requires the exact
            // operation name followed by its query, so "/kpaapp/insOpen.do?..." counts for
            // "insOpen.do".
            count += target.rfind("/kpaapp/" + path + "?", 0) == 0 ? 1 : 0;
        }
        return count;
    }
};

TEST_F(RefusedSend, EveryTradeRoadSendsNothingAndEndsCancelledUntilSendingIsLetAgain) {
    for (const refused_road& road : refused_roads()) {
        SCOPED_TRACE(road.title + std::string(" ") + road.path);
        // A fresh frame for each road, installed until the end of the iteration, so logs and
        // session ends start empty.
        scripted_frame world;
        world.set_quote("EURUSD", road.quote);
        // A new switch each road keeps refusal counts per road, even for the two roads sharing a
        // title.
        frame_test::send_switch sending(false);
        // Request targets accumulate over the whole session, so only the difference from this
        // count is checked.
        const std::size_t before = requests_to(road.path);
        {
            const std::unique_ptr<CTradeDlg> dlg = road.make();
            dialog_runner run(*dlg);
            road.fill(run);
            run.click(road.button);
            EXPECT_EQ(run.wait_end(), ui::IDCANCEL);
            // The dialog ends before its worker finishes, so the checks below wait for the worker.
            ASSERT_TRUE(run.serve_until([&] { return !dlg->is_working(); }));
            // Only the road's own question boxes; the refusal itself shows none.
            EXPECT_EQ(run.boxes.texts.size(), road.questions);
            EXPECT_FALSE(orders_test::wait_indicator_shown());
        }
        EXPECT_EQ(requests_to(road.path), before);
        // The refusal is recorded once under the road's title.
        EXPECT_EQ(sending.refusals(road.title), 1u);
        // No outcome line reaches the frame's log on the refused run.
        EXPECT_TRUE(world.logs().empty());
        EXPECT_TRUE(world.session_ends().empty());

        // The same switch now lets roads send, so its refusal count can be checked as unchanged.
        sending.allowed = true;
        const std::unique_ptr<CTradeDlg> dlg = road.make();
        dialog_runner run(*dlg);
        road.fill(run);
        run.click(road.button);
        // The server's answer (a refusal of the made-up contract or order, or a receipt) ends
        // the road.
        EXPECT_TRUE(run.serve_until([&] {
            if (auto* receipt = ui_test::visible_dialog<COrderReceiptDlg>({})) {
                // A receipt would hold the road open, so it is ended as soon as it is visible.
                receipt->EndDialog(ui::IDCANCEL);
            }
            // Exactly one new request and an idle worker mark the end of the allowed run.
            return requests_to(road.path) == before + 1 && !dlg->is_working();
        }));
        // The allowed run logs its outcome once, whether a refusal or a success.
        EXPECT_EQ(world.logs().size(), 1u);
        EXPECT_EQ(sending.refusals(road.title), 1u);
    }
}

}  // namespace
