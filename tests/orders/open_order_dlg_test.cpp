// The pending open order dialog over a scripted main window and the test server's trade port,
// with the server's own band distances (500 and 10, gold 2000 and 50): the band and limit
// rules on fixed prices with their exact texts, the checks' order, what travels to
// "/orOpen.do", the rates the controls show, the success's log line, a busy dialog, and its
// picture.

#include "qrx_client/orders/open_order_dlg.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QToolButton>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "tests/frame/dialog_script.h"
#include "tests/integration/client_fixture.h"
#include "tests/orders/dialog_runner.h"
#include "tests/orders/lost_reply.h"
#include "tests/orders/scripted_frame.h"

namespace {

using namespace orders_test;
namespace ts = qrx::testserver;


// Fixture for the open order dialog: it logs in, pins the server's prices and gives the scripted
// main window its quotes. Each test builds its own dialog over that state, and the `placed` helper
// reads back what reached the server.
class OpenOrder : public qrx::integration::integration_session {
protected:
    // The base SetUp runs first, then the session is logged in and checked. Quotes are pinned and
    // set only after that, so every test starts on a live session.
    void SetUp() override {
        integration_session::SetUp();
        log_in();
        check_session();
        // The server holds the prices the main window shows, where no order of a test is due.
        ASSERT_TRUE(server().quotes().pin("EURUSD", 1.2503, 1.2504));
        ASSERT_TRUE(server().quotes().pin("XAUCNY", 451.70, 452.30));
        // A quote here reads as flag, buy, sell and decimals. EURUSD buys at 1.2507 and sells at
        // 1.2500 with four places; XAUCNY has two places. These are the prices `preset` hands the
        // dialog, and the bands in the tests are worked out from them.
        frame.set_quote("EURUSD", {true, 1.2507, 1.2500, 4});
        frame.set_quote("USDJPY", {true, 148.53, 148.47, 2});
        frame.set_quote("XAUCNY", {true, 452.80, 451.20, 2});
    }

    // The dialog as command 235 presets it for its first product.
    static void preset(dlg_open_order& dlg, std::vector<std::string> products = {"EURUSD"},
                       const std::string& sell = "1.2500", const std::string& buy = "1.2507") {
        dlg.product_codes = std::move(products);
        dlg.sell_rate = sell;
        dlg.buy_rate = buy;
        dlg.default_lots = "1";
        // With direction 1 the dialog opens with the sell radio checked and the sell rate in the
        // field, as the preset test checks.
        dlg.direction = 1;
    }

    // The "/orOpen.do" requests the server received.
    std::vector<std::string> placed() {
        std::vector<std::string> out;
        for (const std::string& target : request_targets()) {
            // `rfind` from position 0 is a prefix test. A target counts only if it starts with the
            // order path, query string included. Counting before and after an action tells whether
            // that action sent anything.
            if (target.rfind("/kpaapp/orOpen.do", 0) == 0) {
                out.push_back(target);
            }
        }
        return out;
    }

    // Picks the side, types the rate and the lots and presses 确定; the box's text, empty
    // after a receipt.
    static std::string place(dialog_runner& run, dlg_open_order& dlg, bool sell,
                             const std::string& rate, const std::string& lots = "1") {
        // The side is clicked before the rate is typed: a side click replaces the field with that
        // side's stored rate, and it would overwrite a rate typed earlier.
        run.click(sell ? dlg_open_order::IDC_SELL : dlg_open_order::IDC_BUY);
        dlg.GetDlgItem(dlg_open_order::IDC_RATE)->SetWindowText(rate);
        dlg.GetDlgItem(dlg_open_order::IDC_LOTS)->SetWindowText(lots);
        return press_ok<dlg_open_order_ret>(run, dlg);
    }

    static std::string rate_shown(dlg_open_order& dlg) {
        return dlg.GetDlgItem(dlg_open_order::IDC_RATE)->GetWindowText();
    }

    // Selects the product box's item as the customer would, which tells the dialog.
    static void choose_product(dlg_open_order& dlg, int item) {
        // The product control is treated as a combo box here. The cast only holds because the
        // dialog creates that id as one.
        auto& box = static_cast<ui::CComboBox&>(*dlg.GetDlgItem(dlg_open_order::IDC_PRODUCT));
        box.SetCurSel(item);
        // `SetCurSel` alone sends no notice, so the selection change is sent by hand. Only then
        // does the dialog reload the rate and lots for the chosen product.
        dlg.SendMessage(ui::WM_COMMAND,
                        ui::MAKEWPARAM(dlg_open_order::IDC_PRODUCT, ui::CBN_SELCHANGE),
                        static_cast<ui::LPARAM>(box.GetSafeHwnd()));
    }

    scripted_frame frame;
};

// What travels for an accepted rate: the request after the account.
std::string order_line(const std::string& code, const char* direct, const std::string& limit,
                       const std::string& stop, const std::string& lots = "1") {
    // Exactly one of limit and stop carries the rate; the other travels as "0". A sell travels
    // with direct "B" and a buy with "O", and rates go with six decimals.
    return "/kpaapp/orOpen.do?accountId=8880001&currency=" + code + "&direct=" + direct +
           "&loseRate=" + stop + "&payOffRate=" + limit + "&tradeAmount=" + lots;
}

// Each case opens a fresh dialog, so a refused rate never leaves state behind for the next case. A
// rate beyond the price on the profit side travels as payOffRate; on the other side it travels as
// loseRate.
TEST_F(OpenOrder, ARateOutsideItsBandOrAtThePriceIsRefusedAndItsSideOfThePriceNamesItsSlot) {
    // EURUSD sells at 1.2500 (bands [1.2000,1.2490] and [1.2510,1.3000]) and buys at 1.2507
    // ([1.2007,1.2497] and [1.2517,1.3007]); XAUCNY sells at 451.20 with the gold distances.
    struct band_case {
        const char* name;
        const char* code;
        bool sell;
        const char* rate;
        std::string message;  // empty: placed as `sent`
        std::string sent;
    };
    // EURUSD uses a distance of 500 and 10 points at four places. From the sell price 1.2500 that
    // gives 1.2500−0.0500=1.2000 and 1.2500−0.0010=1.2490 below, and 1.2510 to 1.3000 above.
    const std::string below_sell = "KPA.0804:请填写的正确的开仓挂单汇率，汇率区间为[1.2000,1.2490]！";
    const std::string above_sell = "KPA.0804:请填写的正确的开仓挂单汇率，汇率区间为[1.2510,1.3000]！";
    const std::vector<band_case> cases{
        {"a sell above the price is a limit", "EURUSD", true, "1.2600", "",
         order_line("EURUSD", "B", "1.260000", "0")},
        {"a sell below the price is a stop", "EURUSD", true, "1.2400", "",
         order_line("EURUSD", "B", "0", "1.240000")},
        {"a buy below the price is a limit", "EURUSD", false, "1.2400", "",
         order_line("EURUSD", "O", "1.240000", "0")},
        {"a buy above the price is a stop", "EURUSD", false, "1.2600", "",
         order_line("EURUSD", "O", "0", "1.260000")},
        {"the lower band's outer end", "EURUSD", true, "1.2000", "",
         order_line("EURUSD", "B", "0", "1.200000")},
        {"one step below it", "EURUSD", true, "1.1999", below_sell, ""},
        {"the lower band's inner end", "EURUSD", true, "1.2490", "",
         order_line("EURUSD", "B", "0", "1.249000")},
        {"one step above it", "EURUSD", true, "1.2491", below_sell, ""},
        {"the upper band's inner end", "EURUSD", true, "1.2510", "",
         order_line("EURUSD", "B", "1.251000", "0")},
        {"one step below it", "EURUSD", true, "1.2509", above_sell, ""},
        {"the upper band's outer end", "EURUSD", true, "1.3000", "",
         order_line("EURUSD", "B", "1.300000", "0")},
        {"one step above it", "EURUSD", true, "1.3001", above_sell, ""},
        {"the sell price itself", "EURUSD", true, "1.2500",
         "KPA.0803:开仓挂单汇率不能与当前汇率一样！", ""},
        {"the buy price itself", "EURUSD", false, "1.2507",
         "KPA.0803:开仓挂单汇率不能与当前汇率一样！", ""},
        {"the buy's band is around the buy price", "EURUSD", false, "1.3008",
         "KPA.0804:请填写的正确的开仓挂单汇率，汇率区间为[1.2517,1.3007]！", ""},
        {"a rate typed short travels with six places", "EURUSD", false, "1.23", "",
         order_line("EURUSD", "O", "1.230000", "0")},
        {"gold's own lower band", "XAUCNY", true, "431.20", "",
         order_line("XAUCNY", "B", "0", "431.200000")},
        {"gold one step inside", "XAUCNY", true, "450.71",
         "KPA.0804:请填写的正确的开仓挂单汇率，汇率区间为[431.20,450.70]！", ""},
        {"gold one step beyond", "XAUCNY", true, "471.21",
         "KPA.0804:请填写的正确的开仓挂单汇率，汇率区间为[451.70,471.20]！", ""},
    };
    for (const band_case& c : cases) {
        // The count is taken before the dialog exists, so `before` is compared with what this case
        // alone sent.
        const std::size_t before = placed().size();
        dlg_open_order dlg(nullptr);
        if (std::string(c.code) == "XAUCNY") {
            preset(dlg, {"XAUCNY"}, "451.20", "452.80");
        } else {
            preset(dlg);
        }
        dialog_runner run(dlg);
        EXPECT_EQ(place(run, dlg, c.sell, c.rate), c.message.empty() ? "" : boxed(c.message))
            << c.name;
        const std::vector<std::string> sent = placed();
        // A refused rate sends nothing. It keeps the field enabled with the typed text unchanged,
        // so the user can correct it.
        if (c.sent.empty()) {
            EXPECT_EQ(sent.size(), before) << c.name;
            EXPECT_TRUE(run.enabled(dlg_open_order::IDC_RATE)) << c.name;
            EXPECT_EQ(rate_shown(dlg), c.rate) << c.name << ": the input is kept";
        } else {
            ASSERT_EQ(sent.size(), before + 1) << c.name;
            EXPECT_EQ(sent.back(), c.sent) << c.name;
            // An accepted rate ends the dialog with IDOK after the receipt.
            EXPECT_EQ(run.result, ui::IDOK) << c.name;
        }
    }
}

// Each case lets every earlier check pass and breaks one, so the box names the first check that
// fails. For example, rate 1.2495 with empty lots reports the band, not the lots: 1.2495 lies
// between 1.2490 and 1.2510. This shows the band is checked before the lots.
TEST_F(OpenOrder, TheChecksComeInTheirOrder) {
    struct check_case {
        const char* name;
        std::function<void(scripted_frame&)> world;
        const char* rate;
        const char* lots;
        std::string message;
    };
    const auto as_is = [](scripted_frame&) {};
    const std::vector<check_case> cases{
        {"no main frame", [](scripted_frame& f) { f.set_gate(std::nullopt); }, "1.2600", "",
         "系统异常"},
        {"both connections down", [](scripted_frame& f) { f.set_gate(error_text("0203")); },
         "1.2500", "", "KPA.0203:报价服务网络异常！交易服务网络异常！"},
        {"no quote before the rate", [](scripted_frame& f) { f.remove_quote("EURUSD"); },
         "1.2500", "", "KPA.0802:EURUSD产品目前没有报价，不能进行交易！"},
        {"a price of 0", [](scripted_frame& f) { f.set_quote("EURUSD", {true, 1.2507, 0, 4}); },
         "1.2500", "", "KPA.2501:EURUSD产品价格异常！"},
        {"the band before the lots", as_is, "1.2495", "",
         "KPA.0804:请填写的正确的开仓挂单汇率，汇率区间为[1.2000,1.2490]！"},
        {"lots empty", as_is, "1.2600", " ", "KPA.0805:交易手数不能为空！"},
        {"lots not digits", as_is, "1.2600", "1a", "KPA.0806:交易手数必须是数字！"},
        {"lots zero", as_is, "1.2600", "00", "KPA.0807:交易手数不能为0！"},
        {"lots above the maximum", as_is, "1.2600", "51", "KPA.0808:超过最大交易手数50！"},
    };
    for (const check_case& c : cases) {
        // Each case gets its own scripted frame with the usual EURUSD quote, and then the case's
        // change. A removed quote or a closed gate then never carries into the next case.
        scripted_frame world;
        world.set_quote("EURUSD", {true, 1.2507, 1.2500, 4});
        c.world(world);
        const std::size_t before = placed().size();
        dlg_open_order dlg(nullptr);
        preset(dlg);
        dialog_runner run(dlg);
        EXPECT_EQ(place(run, dlg, true, c.rate, c.lots), boxed(c.message)) << c.name;
        EXPECT_EQ(placed().size(), before) << c.name;
        EXPECT_TRUE(run.enabled(ui::IDOK)) << c.name;
        // A check that refuses writes no log line; only a reply from the server does.
        EXPECT_TRUE(world.logs().empty()) << c.name;
    }
    // The maximum itself, with blanks around it, passes and travels trimmed.
    scripted_frame world;
    world.set_quote("EURUSD", {true, 1.2507, 1.2500, 4});
    dlg_open_order dlg(nullptr);
    preset(dlg);
    dialog_runner run(dlg);
    // 50 is the maximum, since 51 is refused above. The blanks around it are trimmed before both
    // checking and sending.
    EXPECT_EQ(place(run, dlg, true, "1.2600", " 50 "), "");
    ASSERT_FALSE(placed().empty());
    EXPECT_EQ(placed().back(), order_line("EURUSD", "B", "1.260000", "0", "50"));
}

TEST_F(OpenOrder, ItOpensOnThePresetsAndTheRadiosAndAProductChangeShowTheStoredRates) {
    get_cfg_mgr().update([](cfg_values& v) {
        v.amout = "3";
        v.xau_amout = "2";
    });
    // The live prices have moved since the presets were taken.
    frame.set_quote("EURUSD", {true, 1.2602, 1.2600, 4});
    // The preset rates stay those the dialog was given. The moved live quote of 1.2600 does not
    // replace the 1.2500 shown below.
    dlg_open_order dlg(nullptr);
    preset(dlg, {"EURUSD", "USDJPY", "XAUCNY"});
    dialog_runner run(dlg);
    auto& box = static_cast<ui::CComboBox&>(*dlg.GetDlgItem(dlg_open_order::IDC_PRODUCT));
    ASSERT_EQ(box.GetCount(), 3);
    EXPECT_EQ(box.GetWindowText(), "EURUSD") << "the code is the item's whole text";
    EXPECT_EQ(static_cast<ui::CButton*>(dlg.GetDlgItem(dlg_open_order::IDC_SELL))->GetCheck(),
              ui::BST_CHECKED);
    EXPECT_EQ(rate_shown(dlg), "1.2500");
    EXPECT_EQ(dlg.GetDlgItem(dlg_open_order::IDC_LOTS)->GetWindowText(), "1");

    dlg.GetDlgItem(dlg_open_order::IDC_RATE)->SetWindowText("1.2700");
    run.click(dlg_open_order::IDC_BUY);
    EXPECT_EQ(rate_shown(dlg), "1.2507") << "the stored buy rate replaces the typed one";
    run.click(dlg_open_order::IDC_SELL);
    EXPECT_EQ(rate_shown(dlg), "1.2500");

    // Choosing item 2 (XAUCNY) takes its rates from the frame's record, with two decimals. The
    // lots come from the gold amount in the config, which is 2.
    choose_product(dlg, 2);
    EXPECT_EQ(rate_shown(dlg), "451.20") << "the record's sell price with its decimals";
    EXPECT_EQ(dlg.GetDlgItem(dlg_open_order::IDC_LOTS)->GetWindowText(), "2");
    run.click(dlg_open_order::IDC_BUY);
    EXPECT_EQ(rate_shown(dlg), "452.80");
}

// A product chosen without a price shows no rate: the one before would read as its own, and a
// 0 as a rate to place at. 确定 is refused with the same check, and nothing travels.
TEST_F(OpenOrder, AProductWithoutAPriceShowsNoRateAndOkIsRefused) {
    get_cfg_mgr().update([](cfg_values& v) { v.xau_amout = "2"; });
    for (const unpriced_case& c : unpriced_cases("USDJPY", "0802", 0.03, 148.47)) {
        SCOPED_TRACE(c.what);
        frame.set_record("USDJPY", c.record);
        const std::size_t before = placed().size();
        dlg_open_order dlg(nullptr);
        preset(dlg, {"EURUSD", "USDJPY", "XAUCNY"});
        dialog_runner run(dlg);
        // Gold is chosen first so the field holds a real rate (452.80). Switching to the unpriced
        // USDJPY then has to clear it rather than keep it.
        choose_product(dlg, 2);
        run.click(dlg_open_order::IDC_BUY);
        ASSERT_EQ(rate_shown(dlg), "452.80");
        choose_product(dlg, 1);
        // The choice alone raises the box, before any press of 确定, so the loop serves events until
        // a box text appears.
        ASSERT_TRUE(run.serve_until([&] { return !run.boxes.texts.empty(); }));
        EXPECT_EQ(run.boxes.texts.back(), boxed(c.message));
        EXPECT_EQ(rate_shown(dlg), "");
        EXPECT_EQ(dlg.GetDlgItem(dlg_open_order::IDC_LOTS)->GetWindowText(), "2");
        // Neither side has a rate to show.
        for (int side : {dlg_open_order::IDC_SELL, dlg_open_order::IDC_BUY}) {
            run.click(side);
            EXPECT_EQ(rate_shown(dlg), "") << side;
        }
        // Pressing 确定 repeats the same message. Nothing is sent, and the dialog stays open with 确定
        // enabled for another try.
        EXPECT_EQ(press_ok<dlg_open_order_ret>(run, dlg), boxed(c.message));
        EXPECT_EQ(placed().size(), before);
        EXPECT_FALSE(run.ended);
        EXPECT_TRUE(run.enabled(ui::IDOK));
    }
    // Opened on a product without a price, as command 235 presets it then: no rate either.
    dlg_open_order dlg(nullptr);
    // Empty presets stand for a product opened without a price. The saved picture records how the
    // empty rate field looks.
    preset(dlg, {"USDJPY"}, "", "");
    dialog_runner run(dlg);
    EXPECT_EQ(rate_shown(dlg), "");
    frame_test::save_picture(dlg, "open_order_no_rate");
}

TEST_F(OpenOrder, APairWithoutARecordOpensWithFourPlacesAndOkReportsTheMissingQuote) {
    frame.remove_quote("EURUSD");
    dlg_open_order dlg(nullptr);
    // With no record to give decimals, the preset "1.25" is shown padded to four places as 1.2500.
    // 确定 then fails at the quote check, before any band.
    preset(dlg, {"EURUSD"}, "1.25", "1.2507");
    dialog_runner run(dlg);
    EXPECT_EQ(rate_shown(dlg), "1.2500");
    EXPECT_EQ(press_ok<dlg_open_order_ret>(run, dlg),
              boxed("KPA.0802:EURUSD产品目前没有报价，不能进行交易！"));
    EXPECT_TRUE(placed().empty());
}

TEST_F(OpenOrder, TenArrowStepsUpTravelAsTheFieldShowsThem) {
    dlg_open_order dlg(nullptr);
    preset(dlg);
    dialog_runner run(dlg);
    run.click(dlg_open_order::IDC_BUY);
    dlg.GetDlgItem(dlg_open_order::IDC_RATE)->SetWindowText("1.2300");
    // The first tool button found in the spin is taken as the up arrow. Ten clicks from 1.2300
    // reach 1.2310, so each step adds 0.0001 at four places.
    QToolButton* up = run.widget(dlg_open_order::IDC_RATE_SPIN)->findChildren<QToolButton*>().at(0);
    for (int i = 0; i < 10; ++i) {
        QTest::mouseClick(up, Qt::LeftButton);
    }
    EXPECT_EQ(rate_shown(dlg), "1.2310");
    // 1.2310 is below the buy price 1.2507, so it travels as a buy limit.
    EXPECT_EQ(press_ok<dlg_open_order_ret>(run, dlg), "");
    ASSERT_FALSE(placed().empty());
    EXPECT_EQ(placed().back(), order_line("EURUSD", "O", "1.231000", "0"));
}

TEST_F(OpenOrder, SuccessLogsTheReceiptsSideWordShowsTheReceiptAndAsksForThePendingTab) {
    struct side_case {
        bool sell;
        const char* rate;
        const char* slot;    // the order list's member holding the trigger
        const char* logged;  // before the lots
    };
    // A buy below 1.2507 and a sell above 1.2500 land in the profit slot KPYLHL. A sell below
    // 1.2500 lands in the stop slot KPZSHL. The log names the side in words with the rate as
    // typed.
    const std::vector<side_case> cases{{false, "1.2400", "KPYLHL", "买，1.2400"},
                                       {true, "1.2400", "KPZSHL", "卖，1.2400"},
                                       {true, "1.2600", "KPYLHL", "卖，1.2600"}};
    for (const side_case& c : cases) {
        scripted_frame world;
        world.set_quote("EURUSD", {true, 1.2507, 1.2500, 4});
        dlg_open_order dlg(nullptr);
        preset(dlg);
        dialog_runner run(dlg);
        run.click(c.sell ? dlg_open_order::IDC_SELL : dlg_open_order::IDC_BUY);
        dlg.GetDlgItem(dlg_open_order::IDC_RATE)->SetWindowText(c.rate);
        std::string receipt_order;
        // The callback reads the receipt while it is still shown, taking the text of its first
        // value before the helper closes it.
        EXPECT_EQ(press_ok<dlg_open_order_ret>(run, dlg,
                                               [&](dlg_open_order_ret& receipt) {
                                                   receipt_order =
                                                       receipt
                                                           .GetDlgItem(
                                                               COrderReceiptDlg::value_id(0))
                                                           ->GetWindowText();
                                               }),
                  "");
        EXPECT_EQ(run.result, ui::IDOK);
        Json::Value orders;
        ASSERT_TRUE(sender().query_orders("", "", "", "", 0, 100, orders));
        // The server's last array entry is taken as the order just placed, and its GPLSH serial
        // must match both the receipt and the log.
        const Json::Value& last = orders["array"][orders["array"].size() - 1];
        const std::string serial = reply_text(last, "GPLSH");
        EXPECT_EQ(receipt_order, serial) << "the receipt shows the new order";
        EXPECT_EQ(reply_text(last, c.slot), c.rate);
        // A success logs one line at level 1 with product, side, rate, lots and serial. The
        // scripted frame logged nothing else.
        EXPECT_EQ(world.logs(), (std::vector<std::pair<int, std::string>>{
                                    {1, std::string("开仓挂单（EURUSD，") + c.logged + "，1，" +
                                            serial + "）"}}));
        EXPECT_EQ(world.tabs(), std::vector<std::string>{"开仓挂单管理"});
    }
}

TEST_F(OpenOrder, ARefusalKeepsTheDialogOpenAndAnUnreadableReplyOrASessionEndEndsIt) {
    // Each fault has a count of 1, so only the next "orOpen.do" request meets it. Each block opens
    // its own dialog against it.
    ts::fault refused;
    refused.kind = ts::fault_kind::refuse;
    refused.text = "挂单数量超限";
    refused.count = 1;
    server().faults().set("orOpen.do", refused);
    {
        dlg_open_order dlg(nullptr);
        preset(dlg);
        dialog_runner run(dlg);
        EXPECT_EQ(place(run, dlg, true, "1.2600"), boxed("挂单数量超限"));
        EXPECT_FALSE(run.ended);
        EXPECT_TRUE(run.enabled(ui::IDOK));
        // A refusal shows the server's text as is and logs it at level 0. The dialog stays open
        // for another try.
        EXPECT_EQ(frame.logs().back(), (std::pair<int, std::string>{0, "开仓挂单（挂单数量超限）"}));
    }
    ts::fault broken;
    broken.kind = ts::fault_kind::not_json;
    broken.count = 1;
    server().faults().set("orOpen.do", broken);
    {
        dlg_open_order dlg(nullptr);
        preset(dlg);
        dialog_runner run(dlg);
        const std::string error = "数据解析异常！";
        // An unreadable reply is not taken as a refusal. The dialog shows KPA.0811 and ends
        // cancelled, then asks for the pending order page so the user can see whether the order
        // exists.
        EXPECT_EQ(place(run, dlg, true, "1.2600"),
                  boxed("KPA.0811:挂单" + error + "，请稍后查询"));
        // The order may have been placed: the pending orders show whether it was.
        EXPECT_EQ(run.wait_end(), ui::IDCANCEL);
        EXPECT_EQ(frame.tabs().back(), "开仓挂单管理");
        EXPECT_EQ(frame.logs().back(),
                  (std::pair<int, std::string>{0, "开仓挂单（" + error + "，请稍后查询！）"}));
    }
    ts::fault ended;
    ended.kind = ts::fault_kind::session_9999;
    ended.text = "会话已过期";
    ended.count = 1;
    server().faults().set("orOpen.do", ended);
    {
        dlg_open_order dlg(nullptr);
        preset(dlg);
        dialog_runner run(dlg);
        dlg.GetDlgItem(dlg_open_order::IDC_RATE)->SetWindowText("1.2600");
        run.click(ui::IDOK);
        EXPECT_EQ(run.wait_end(), ui::IDCANCEL);
        // The worker hands the text on after it posted the dialog's end.
        EXPECT_TRUE(run.serve_until([&] { return !dlg.is_working(); }));
        // A session end shows no box. Its text goes to the main window's session handling, once.
        EXPECT_TRUE(run.boxes.texts.empty());
        EXPECT_EQ(frame.session_ends(), std::vector<std::string>{"会话已过期"});
    }
}

TEST_F(OpenOrder, WhileTheServerIsSlowNothingMoreIsSentAndTheDialogCannotBeClosed) {
    ts::fault slow;
    slow.kind = ts::fault_kind::delay;
    slow.delay = std::chrono::milliseconds(800);
    slow.count = 1;
    // An 800 ms delay keeps the request in flight long enough to try closing the dialog several
    // ways meanwhile.
    server().faults().set("orOpen.do", slow);
    dlg_open_order dlg(nullptr);
    preset(dlg);
    dialog_runner run(dlg);
    dlg.GetDlgItem(dlg_open_order::IDC_RATE)->SetWindowText("1.2600");
    run.click(ui::IDOK);
    // Cancel is the last control a busy dialog disables.
    ASSERT_TRUE(run.serve_until([&] { return dlg.is_busy() && !run.enabled(ui::IDCANCEL); }));
    for (int id : {dlg_open_order::IDC_PRODUCT, dlg_open_order::IDC_SELL, dlg_open_order::IDC_BUY,
                   dlg_open_order::IDC_RATE, dlg_open_order::IDC_RATE_SPIN,
                   dlg_open_order::IDC_LOTS, ui::IDCANCEL}) {
        EXPECT_FALSE(run.enabled(id)) << id;
    }
    // Return, WM_CLOSE and IDCANCEL are all tried during the request. Each one answered must give
    // the busy box and leave the dialog shown and not ended.
    run.key(Qt::Key_Return);
    dlg.PostMessage(ui::WM_CLOSE);
    dlg.PostMessage(ui::WM_COMMAND, ui::IDCANCEL);
    const std::string busy = boxed("KPA.0812:请稍等，交易正在进行中！");
    ASSERT_TRUE(run.serve_until([&] { return run.boxes.texts.size() >= 2; }));
    EXPECT_EQ(run.boxes.texts[0], busy);
    EXPECT_EQ(run.boxes.texts[1], busy);
    EXPECT_TRUE(run.shown());
    EXPECT_FALSE(run.ended);
    // The receipt after the slow reply; one order only.
    dlg_open_order_ret* receipt = nullptr;
    ASSERT_TRUE(run.serve_until([&] {
        receipt = ui_test::visible_dialog<dlg_open_order_ret>({});
        return receipt != nullptr;
    }));
    // The receipt is closed with IDCANCEL, yet the dialog ends IDOK: the order went through,
    // whatever the receipt's result.
    receipt->EndDialog(ui::IDCANCEL);
    EXPECT_EQ(run.wait_end(), ui::IDOK);
    // Exactly one order reached the server, despite the repeated attempts while it was busy.
    EXPECT_EQ(placed().size(), 1u);
}

TEST_F(OpenOrder, ThePictureShowsTheProductTheSidesTheRateWithItsSpinAndTheLots) {
    dlg_open_order dlg(nullptr);
    preset(dlg, {"EURUSD", "USDJPY"});
    dialog_runner run(dlg);
    const QImage picture = frame_test::picture_of(dlg);
    frame_test::save_picture(dlg, "open_order");
    EXPECT_GT(picture.width(), 300);
    // The spin's arrows draw beside the rate field, inside the dialog.
    const QRect spin = run.widget(dlg_open_order::IDC_RATE_SPIN)->geometry();
    const QRect rate = run.widget(dlg_open_order::IDC_RATE)->geometry();
    EXPECT_EQ(spin.top(), rate.top());
    // The spin must sit on the rate field's top line and start at or right of its right edge, so
    // it does not cover the field.
    EXPECT_GE(spin.left(), rate.right());
    int dark = 0;
    for (int y = spin.top(); y <= spin.bottom(); ++y) {
        for (int x = spin.left(); x <= spin.right(); ++x) {
            // A pixel counts as dark when its gray value is below 128. More than 4 dark pixels in
            // the spin's area show the arrows were drawn.
            dark += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 4) << "the arrows are drawn";
}

TEST_F(OpenOrder, ALostReplyEndsTheDialogAsksForThePendingOrdersAndPlacesOnce) {
    // Every loss sends the order once and makes the user press 确定 repeatedly. The dialog must then
    // show one box only, end IDCANCEL and ask for the pending order page exactly once.
    for (const lost_reply& c : lost_replies()) {
        // The 600 ms deadline lasts one iteration, so the 3 s delay case runs out on the client.
        // The destructor restores 60 s before the next case.
        const short_client_deadline deadline;
        server().faults().set("orOpen.do", c.fault);
        const std::size_t before = placed().size();
        const std::size_t tabs_before = frame.tabs().size();
        dlg_open_order dlg(nullptr);
        preset(dlg);
        dialog_runner run(dlg);
        run.click(dlg_open_order::IDC_SELL);
        dlg.GetDlgItem(dlg_open_order::IDC_RATE)->SetWindowText("1.2600");
        dlg.GetDlgItem(dlg_open_order::IDC_LOTS)->SetWindowText("1");
        EXPECT_EQ(press_until_ended(run, ui::IDOK), ui::IDCANCEL) << c.name;
        EXPECT_EQ(run.boxes.texts,
                  std::vector<std::string>{boxed("KPA.0811:挂单" + c.error + "，请稍后查询")})
            << c.name;
        EXPECT_EQ(frame.tabs().size(), tabs_before + 1) << c.name;
        EXPECT_EQ(frame.tabs().back(), "开仓挂单管理") << c.name;
        EXPECT_EQ(placed().size(), before + 1) << c.name;
    }
    Json::Value orders;
    ASSERT_TRUE(sender().query_orders("", "", "", "", 0, 100, orders));
    // One order per case proves each lost reply still placed exactly one order. This counts on the
    // server holding no earlier orders in this test.
    EXPECT_EQ(orders["array"].size(), lost_replies().size());
}

}  // namespace
