// The instant-close dialog over a scripted main window and the test server's positions: the
// checks in their order, what travels to "/insClose.do" for a bought and a sold position, the
// live close rate, the outcome and its picture.

#include "qrx_client/orders/instant_close_dlg.h"

#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/core/ui_thread.h"
#include "qrx_client/foundation/config/price_text.h"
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
using log_lines = std::vector<std::pair<int, std::string>>;


// Each test logs in and checks the session before it gives the fixture's scripted frame a EURUSD
// quote of 1.0925 and 1.0915 at 4 digits; preset's rates are these same two figures, so a bought
// position's preset close rate agrees with the frame's second price.
class InstantClose : public qrx::integration::integration_session {
protected:
    void SetUp() override {
        integration_session::SetUp();
        log_in();
        check_session();
        frame.set_quote("EURUSD", {true, 1.0925, 1.0915, 4});
    }

    // A position opened at the server: "O" buys, "B" sells. Its contract id.
    std::string open(const char* direct, const char* lots) {
        Json::Value reply;
        EXPECT_TRUE(sender().instant_open("EURUSD", direct, "1.0920", "5", lots, reply));
        EXPECT_TRUE(qrx::integration::judge(reply).accepted);
        return qrx::integration::text_of(reply, "HYH");
    }

    // The dialog as the holdings page presets it for the position.
    static void preset(CInstantCloseDlg& dlg, const std::string& contract, const char* side,
                       const char* lots) {
        dlg.contract_id = contract;
        dlg.product_code = "EURUSD";
        dlg.tolerance_points = "0";
        dlg.lots = lots;
        dlg.position_side = side;
        // The close side is always the opposite of the position side. A bought position closes at
        // 1.0915, a sold one at 1.0925.
        dlg.close_side = std::string(side) == "买" ? "卖" : "买";
        dlg.open_rate = "1.0920";
        dlg.preset_close_rate(std::string(side) == "买" ? "1.0915" : "1.0925");
    }

    // The prefix test keeps the server's order, so back() is the latest close request and size()
    // counts the close requests.
    std::vector<std::string> closes() {
        std::vector<std::string> out;
        for (const std::string& target : request_targets()) {
            if (target.rfind("/kpaapp/insClose.do", 0) == 0) {
                out.push_back(target);
            }
        }
        return out;
    }

    // Types the points and presses 确定; the box's text, empty after a receipt, whose values
    // are kept.
    std::string trade(dialog_runner& run, CInstantCloseDlg& dlg, const std::string& points) {
        // Set from the test thread as a program would set it, so the dialog sees the change
        // notified before 确定.
        dlg.GetDlgItem(CInstantCloseDlg::IDC_POINTS)->SetWindowText(points);
        // The receipt's values 0 and 3 are copied only when a receipt shows; after a box,
        // receipt_values keeps whatever an earlier trade left.
        return press_ok<CInstantCloseRetDlg>(run, dlg, [this](CInstantCloseRetDlg& receipt) {
            receipt_values = {receipt.GetDlgItem(COrderReceiptDlg::value_id(0))->GetWindowText(),
                              receipt.GetDlgItem(COrderReceiptDlg::value_id(3))->GetWindowText()};
        });
    }

    scripted_frame frame;
    std::vector<std::string> receipt_values;
};

TEST_F(InstantClose, TheChecksComeInTheirOrderWithTheirTexts) {
    struct check_case {
        const char* name;
        std::string points;
        std::function<void(scripted_frame&)> world;
        std::string message;
    };
    const auto no_quote = [](scripted_frame& f) { f.remove_quote("EURUSD"); };
    const auto no_price = [](scripted_frame& f) { f.set_quote("EURUSD", {true, 1.09, 0, 4}); };
    const auto both_down = [](scripted_frame& f) { f.set_gate(error_text("0203")); };
    const auto as_is = [](scripted_frame&) {};
    // The order is proven by pairs: empty points with no quote gives the points message, so points
    // are checked before the quote; "0" with no quote gives 0706.
    const std::vector<check_case> cases{
        {"both connections down first", "", both_down,
         "KPA.0203:报价服务网络异常！交易服务网络异常！"},
        {"points empty before the quote", "", no_quote, "KPA.0701:容忍点差不能为空！"},
        {"points not digits", "12a", as_is, "KPA.0702:容忍点差必须是数字！"},
        {"points above the maximum", "51", as_is, "KPA.0703:超过最大容忍点差50！"},
        {"no store", "0", no_quote, "KPA.0706:EURUSD产品目前没有报价，不能进行交易！"},
        {"a price of 0", "0", no_price, "KPA.2501:EURUSD产品价格异常！"},
    };
    // One position serves every case, because no case may send; the check at the end confirms no
    // close request left.
    const std::string contract = open("O", "1");
    for (const check_case& c : cases) {
        // Each case gets a fresh scripted frame with the passing quote, then changes only what its
        // lambda changes.
        scripted_frame world;
        world.set_quote("EURUSD", {true, 1.0925, 1.0915, 4});
        c.world(world);
        CInstantCloseDlg dlg;
        preset(dlg, contract, "买", "1");
        dialog_runner run(dlg);
        EXPECT_EQ(trade(run, dlg, c.points), boxed(c.message)) << c.name;
        // After a refusal the points stay editable, so the user can retype and press again.
        EXPECT_TRUE(run.enabled(CInstantCloseDlg::IDC_POINTS)) << c.name;
    }
    EXPECT_TRUE(closes().empty());
}

TEST_F(InstantClose, EachPositionIsClosedWholeAtTheLastPushedRateOfItsClosingSide) {
    struct close_case {
        const char* open_direct;
        const char* side;
        const char* direct;
        const char* rate;  // the last pushed rate of the closing side
    };
    const std::vector<close_case> cases{
        {"O", "买", "B", "1.0913"},  // a bought position sells at the sell price
        {"B", "卖", "O", "1.0931"},  // a sold one buys at the buy price
    };
    for (const close_case& c : cases) {
        // Two lots each time, so tradeAmount=2 with closeAllFlag=1 shows the whole position is
        // closed.
        const std::string contract = open(c.open_direct, "2");
        CInstantCloseDlg dlg;
        preset(dlg, contract, c.side, "2");
        dialog_runner run(dlg);
        // The prices come from a second thread that is joined at once; the label changes only when
        // the user-interface thread is served, hence the wait below. At 4 digits 1.09127 shows as
        // 1.0913 and 1.09312 as 1.0931.
        std::thread([&] {
            dlg.update_price("EURUSD", 1.09127, 1.09312, 4);
            dlg.update_price("GBPUSD", 1.5, 1.6, 4);  // another product changes nothing
        }).join();
        ASSERT_TRUE(run.serve_until([&] {
            return dlg.GetDlgItem(CInstantCloseDlg::IDC_CLOSE_RATE)->GetWindowText() == c.rate;
        }));
        // The spaces are trimmed: " 5 " travels as point=5.
        EXPECT_EQ(trade(run, dlg, " 5 "), "") << c.side;
        ASSERT_FALSE(closes().empty());
        EXPECT_EQ(closes().back(),
                  "/kpaapp/insClose.do?accountId=8880001&closeAllFlag=1&contractId=" + contract +
                      "&currency=EURUSD&direct=" + c.direct + "&point=5&rate=" + c.rate +
                      "&tradeAmount=2");
        EXPECT_EQ(run.result, ui::IDOK);
        // Value 0 of the receipt is the contract id; value 3 is kept but not checked here.
        ASSERT_EQ(receipt_values.size(), 2u);
        EXPECT_EQ(receipt_values[0], contract);
        const auto logs = frame.logs();
        ASSERT_FALSE(logs.empty());
        // A successful close logs at level 1, and its text begins with the product and the closing
        // side, for example "即时平仓（EURUSD，卖，" for a bought position.
        EXPECT_EQ(logs.back().first, 1);
        EXPECT_EQ(logs.back().second.rfind(std::string("即时平仓（EURUSD，") +
                                               (std::string(c.side) == "买" ? "卖" : "买") + "，",
                                           0),
                  0u)
            << logs.back().second;
        // After the receipt the main window's last tab is the holdings page.
        EXPECT_EQ(frame.tabs().back(), "持仓管理");
    }
    // Both positions are gone.
    Json::Value positions;
    // The server itself reports no positions, so both cases really closed.
    ASSERT_TRUE(sender().query_positions(positions));
    EXPECT_EQ(positions["array"].size(), 0u);
}

// The row showed no close rate (the product's first quote reached its record after the row
// last read it), or a tick pushed at 0 reached the dialog: by 确定 the record has a price, and
// that price travels, never the "--" the label shows.
TEST_F(InstantClose, ALabelWithoutARateClosesAtThePriceTheCheckPassed) {
    struct label_case {
        const char* name;
        const char* open_direct;
        const char* side;
        bool zero_tick;
        const char* sent;
    };
    const std::vector<label_case> cases{
        {"the row showed no rate", "O", "买", false, "direct=B&point=0&rate=1.0915"},
        {"a tick pushed at 0", "B", "卖", true, "direct=O&point=0&rate=1.0925"},
    };
    for (const label_case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string contract = open(c.open_direct, "1");
        CInstantCloseDlg dlg;
        preset(dlg, contract, c.side, "1");
        // This replaces the rate preset gave. "1.0900" differs from the frame's 1.0915, so the
        // rate sent is shown to come from the record and not from this label.
        dlg.preset_close_rate(c.zero_tick ? "1.0900" : no_figure_text);
        dialog_runner run(dlg);
        if (c.zero_tick) {
            EXPECT_EQ(dlg.GetDlgItem(CInstantCloseDlg::IDC_CLOSE_RATE)->GetWindowText(), "1.0900");
            // A tick of -0.0003 and 0.0003 is a price of 0 moved by the spread; the label turns to
            // no_figure_text.
            std::thread([&] { dlg.update_price("EURUSD", -0.0003, 0.0003, 4); }).join();
        }
        ASSERT_TRUE(run.serve_until([&] {
            return dlg.GetDlgItem(CInstantCloseDlg::IDC_CLOSE_RATE)->GetWindowText() ==
                   no_figure_text;
        }));
        // The rate sent is the record's price for the closing side: 1.0915 when a bought position
        // sells, 1.0925 when a sold one buys.
        EXPECT_EQ(trade(run, dlg, "0"), "");
        ASSERT_FALSE(closes().empty());
        EXPECT_EQ(closes().back(),
                  "/kpaapp/insClose.do?accountId=8880001&closeAllFlag=1&contractId=" + contract +
                      "&currency=EURUSD&" + c.sent + "&tradeAmount=1");
    }
}

TEST_F(InstantClose, ARefusalKeepsTheDialogAndShowsTheServersText) {
    CInstantCloseDlg dlg;
    // "NOSUCH" has no position, so the server refuses it with its own text.
    preset(dlg, "NOSUCH", "买", "1");
    dialog_runner run(dlg);
    EXPECT_EQ(trade(run, dlg, "0"), boxed("合约不存在：NOSUCH"));
    // A refusal logs once, at level 0, with the server's text inside the brackets.
    EXPECT_EQ(frame.logs(), (log_lines{{0, "即时平仓（合约不存在：NOSUCH）"}}));
    EXPECT_TRUE(run.shown());
    EXPECT_TRUE(run.enabled(ui::IDOK));
}

TEST_F(InstantClose, PricesFromAnotherThreadReachTheCloseRateWithoutWaitingAlsoAfterTheWindowWent) {
    // Held by a unique_ptr declared before the thread, so the object outlives both the runner's
    // scope and the price thread, which is joined first.
    auto dlg = std::make_unique<CInstantCloseDlg>();
    preset(*dlg, "20231114000001", "买", "1");
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    // A price thread that keeps forwarding while the dialog opens, shows and closes.
    std::thread prices([&] {
        for (int i = 0; !stop; ++i) {
            // i % 80 keeps the rate from 1.2000 up to 1.2079, so every label it produces starts
            // with "1.20"; the GBPUSD call must not change it.
            dlg->update_price("EURUSD", 1.2 + (i % 80) * 0.0001, 1.3, 4);
            dlg->update_price("GBPUSD", 1.5, 1.6, 4);
            (void)dlg->close_rate();
            ++calls;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    {
        dialog_runner run(*dlg);
        ASSERT_TRUE(run.serve_until([&] {
            return dlg->GetDlgItem(CInstantCloseDlg::IDC_CLOSE_RATE)->GetWindowText().rfind(
                       "1.20", 0) == 0 &&
                   calls > 50;
        }));
        // Escape ends the dialog with IDCANCEL while the thread keeps pushing.
        run.key(Qt::Key_Escape);
        EXPECT_EQ(run.wait_end(), ui::IDCANCEL);
    }
    const int after_close = calls;
    // Fifty more calls after the close prove that update_price and close_rate neither block nor
    // stop working once the window has gone.
    EXPECT_TRUE(ui_test::serve_until([&] { return calls > after_close + 50; }));
    // Stop is set before the join; otherwise the loop never ends.
    stop = true;
    prices.join();
}

TEST_F(InstantClose, ThePictureShowsThePositionAndTheBoldCloseRate) {
    CInstantCloseDlg dlg;
    // No trade happens, so a made-up contract id does.
    preset(dlg, "20231114000001", "买", "3");
    dialog_runner run(dlg);
    // The picture is taken while the dialog is on screen; save_picture writes it for a person to
    // look at.
    const QImage picture = frame_test::picture_of(dlg);
    frame_test::save_picture(dlg, "instant_close");
    EXPECT_EQ(dlg.GetDlgItem(CInstantCloseDlg::IDC_CLOSE_SIDE)->GetWindowText(), "卖");
    EXPECT_EQ(dlg.GetDlgItem(CInstantCloseDlg::IDC_LOTS)->GetWindowText(), "3");
    EXPECT_EQ(dlg.GetDlgItem(CInstantCloseDlg::IDC_CLOSE_RATE)->GetWindowText(), "1.0915");
    EXPECT_TRUE(run.enabled(CInstantCloseDlg::IDC_POINTS));
    EXPECT_GT(picture.height(), 250);
}

TEST_F(InstantClose, ALostReplyEndsTheDialogAsksForTheHoldingsAndClosesOnce) {
    for (const lost_reply& c : lost_replies()) {
        const std::string contract = open("O", "2");
        // The short deadline and the fault apply to this iteration's press only.
        const short_client_deadline deadline;
        server().faults().set("insClose.do", c.fault);
        const std::size_t before = closes().size();
        const std::size_t tabs_before = frame.tabs().size();
        CInstantCloseDlg dlg;
        preset(dlg, contract, "买", "2");
        dialog_runner run(dlg);
        // press_until_ended keeps pressing OK until the dialog ends; a lost reply ends it with
        // IDCANCEL, not IDOK.
        EXPECT_EQ(press_until_ended(run, ui::IDOK), ui::IDCANCEL) << c.name;
        EXPECT_EQ(run.boxes.texts,
                  std::vector<std::string>{boxed("KPA.0704:即时平仓" + c.error + "，请稍后查询！")})
            << c.name;
        EXPECT_EQ(frame.tabs().size(), tabs_before + 1) << c.name;
        EXPECT_EQ(frame.tabs().back(), "持仓管理") << c.name;
        // However often OK was pressed, only one close request reached the server.
        EXPECT_EQ(closes().size(), before + 1) << c.name;
    }
    Json::Value positions;
    ASSERT_TRUE(sender().query_positions(positions));
    // Every position is gone: the server closed each one although its reply was lost.
    EXPECT_EQ(positions["array"].size(), 0u);
}

// Escape or the close box already queued behind OK, handled in the same step of the
// user-interface thread: the dialog stays, the position is closed once, at the rate shown.
TEST_F(InstantClose, EscapeOrTheCloseBoxQueuedBehindOkClosesOnceAtTheRateShown) {
    // false queues Escape, true sends WM_CLOSE as the close box does.
    for (const bool close_box : {false, true}) {
        const std::string contract = open("O", "1");
        CInstantCloseDlg dlg;
        preset(dlg, contract, "买", "1");
        dialog_runner run(dlg);
        // The rate is read before OK so it can be compared with the rate that travels.
        const std::string shown = dlg.GetDlgItem(CInstantCloseDlg::IDC_CLOSE_RATE)->GetWindowText();
        ASSERT_EQ(shown, "1.0915");
        const std::size_t before = closes().size();
        run.ok_then_escape_or_close_box(close_box);
        CInstantCloseRetDlg* receipt = nullptr;
        // If the dialog ends before a receipt shows, the queued Escape or close has cancelled it
        // under its trade, which the next assertion reports.
        ASSERT_TRUE(run.serve_until([&] {
            receipt = ui_test::visible_dialog<CInstantCloseRetDlg>({});
            return receipt != nullptr || run.ended;
        })) << close_box;
        ASSERT_NE(receipt, nullptr) << "the dialog ended under its trade";
        receipt->EndDialog(ui::IDCANCEL);
        // IDOK, not IDCANCEL: the queued Escape or close did not end the dialog.
        EXPECT_EQ(run.wait_end(), ui::IDOK);
        ASSERT_EQ(closes().size(), before + 1);
        EXPECT_NE(closes().back().find("&rate=" + shown + "&"), std::string::npos)
            << closes().back();
        // Only the close box shows a box while the dialog is busy; Escape shows none.
        EXPECT_EQ(run.boxes.texts.size(), close_box ? 1u : 0u) << "the close box's busy message";
    }
}

}  // namespace
