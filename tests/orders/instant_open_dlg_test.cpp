// The instant-open dialog over a scripted main window and the test server's trade port: the
// checks in their order with their exact texts, what travels to "/insOpen.do", the hint, the
// presets of both creators, live rates from other threads, and its picture.

#include "qrx_client/orders/instant_open_dlg.h"

#include <gtest/gtest.h>

#include <QImage>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/controls/drawing/skin_pictures.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/frame/account_view.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/orders/order_receipt_dlg.h"
#include "tests/frame/dialog_script.h"
#include "tests/integration/client_fixture.h"
#include "tests/orders/dialog_runner.h"
#include "tests/orders/lost_reply.h"
#include "tests/orders/scripted_frame.h"

namespace {

using namespace orders_test;

// A fund record of the account with only its leverage ("BL").
account_fund_record leveraged(int leverage) {
    account_fund_record record;
    record.leverage = leverage;
    return record;
}

class InstantOpen : public qrx::integration::integration_session {
protected:
    void SetUp() override {
        integration_session::SetUp();
        log_in();
        check_session();
        frame.set_quote("EURUSD", {true, 1.2502, 1.2500, 4});
        frame.set_quote("USDJPY", {true, 148.53, 148.47, 2});
        frame.set_quote("XAUCNY", {true, 452.80, 451.20, 2});
    }

    // The dialog as command 236 presets it for EURUSD.
    static void preset(CInstantOpenDlg& dlg, std::vector<std::string> products = {"EURUSD"},
                       int direction = 1, bool free_choice = true) {
        dlg.product_list = std::move(products);
        dlg.preset_rates("1.2500", "1.2502");
        dlg.lots_text = "1";
        dlg.points_text = "0";
        dlg.direction = direction;
        dlg.free_choice = free_choice;
    }

    // The "/insOpen.do" requests the server received.
    std::vector<std::string> opens() {
        std::vector<std::string> out;
        for (const std::string& target : request_targets()) {
            if (target.rfind("/kpaapp/insOpen.do", 0) == 0) {
                out.push_back(target);
            }
        }
        return out;
    }

    // Types the fields and presses 确定; the box's text, empty after a receipt.
    static std::string trade(dialog_runner& run, CInstantOpenDlg& dlg, const std::string& lots,
                             const std::string& points) {
        dlg.GetDlgItem(CInstantOpenDlg::IDC_LOTS)->SetWindowText(lots);
        dlg.GetDlgItem(CInstantOpenDlg::IDC_POINTS)->SetWindowText(points);
        return press_ok<dlg_instant_open_ret>(run, dlg);
    }

    scripted_frame frame;
};

TEST_F(InstantOpen, TheChecksComeInTheirOrderWithTheirTextsAndOnlyPassingInputTravels) {
    struct check_case {
        const char* name;
        std::string lots, points;
        std::function<void(scripted_frame&)> world;
        std::string message;  // empty: sent
        std::string sent;     // the request's fields after the account
    };
    const auto no_quote = [](scripted_frame& f) { f.remove_quote("EURUSD"); };
    const auto no_price = [](scripted_frame& f) { f.set_quote("EURUSD", {true, 0, 1.25, 4}); };
    const auto both_down = [](scripted_frame& f) { f.set_gate(error_text("0203")); };
    const auto as_is = [](scripted_frame&) {};
    const std::vector<check_case> cases{
        {"both connections down first", "", "", both_down,
         "KPA.0203:报价服务网络异常！交易服务网络异常！", ""},
        {"lots empty", "", "0", as_is, "KPA.0603:交易手数不能为空！", ""},
        {"lots not digits", "5.0", "0", as_is, "KPA.0604:交易手数必须是数字！", ""},
        {"lots negative", "-1", "0", as_is, "KPA.0604:交易手数必须是数字！", ""},
        {"lots zero before the quote", "000", "0", no_quote, "KPA.0605:交易手数不能为0！", ""},
        {"lots above the maximum", "51", "0", as_is, "KPA.0606:超过最大交易手数50！", ""},
        {"no quote after the lots", "5", "", no_quote,
         "KPA.0602:EURUSD产品目前没有报价，不能进行交易！", ""},
        {"a price of 0", "5", "0", no_price, "KPA.2501:EURUSD产品价格异常！", ""},
        {"points empty", "5", "", as_is, "KPA.0607:容忍点差不能为空！", ""},
        {"points not digits", "5", "1a", as_is, "KPA.0608:容忍点差必须是数字！", ""},
        {"points above the maximum", "5", "51", as_is, "KPA.0609:超过最大容忍点差50！", ""},
        {"trimmed texts travel", " 5 ", " 08 ", as_is, "",
         "&currency=EURUSD&direct=B&openRate=1.2500&point=08&tradeAmount=5"},
        {"the maximum passes", "50", "50", as_is, "",
         "&currency=EURUSD&direct=B&openRate=1.2500&point=50&tradeAmount=50"},
    };
    for (const check_case& c : cases) {
        scripted_frame world;
        world.set_quote("EURUSD", {true, 1.2502, 1.2500, 4});
        c.world(world);
        const std::size_t sent_before = opens().size();
        CInstantOpenDlg dlg(nullptr);
        preset(dlg);
        dialog_runner run(dlg);
        EXPECT_EQ(trade(run, dlg, c.lots, c.points), c.message.empty() ? "" : boxed(c.message))
            << c.name;
        const std::vector<std::string> sent = opens();
        if (c.sent.empty()) {
            EXPECT_EQ(sent.size(), sent_before) << c.name;
        } else {
            ASSERT_EQ(sent.size(), sent_before + 1) << c.name;
            EXPECT_EQ(sent.back(), "/kpaapp/insOpen.do?accountId=8880001" + c.sent) << c.name;
            EXPECT_EQ(run.result, ui::IDOK) << c.name;
        }
    }
}

TEST_F(InstantOpen, EachProductTravelsAtTheRateItsLabelShowsAsTheServerTakesIt) {
    struct rate_case {
        const char* code;
        int direction;
        const char* sell;
        const char* buy;
        const char* sent;
    };
    const std::vector<rate_case> cases{
        {"EURUSD", 1, "1.23456", "1.23478", "currency=EURUSD&direct=B&openRate=1.2346"},
        {"EURUSD", 2, "1.23456", "1.23478", "currency=EURUSD&direct=O&openRate=1.2348"},
        {"USDJPY", 1, "148.473", "148.531", "currency=USDJPY&direct=B&openRate=148.47"},
        {"USDJPY", 2, "148.473", "148.531", "currency=USDJPY&direct=O&openRate=148.53"},
        {"XAUCNY", 1, "451.20", "452.80", "currency=XAUCNY&direct=B&openRate=451.2000"},
        {"XAUCNY", 2, "451.20", "452.80", "currency=XAUCNY&direct=O&openRate=452.8000"},
    };
    for (const rate_case& c : cases) {
        CInstantOpenDlg dlg(nullptr);
        preset(dlg, {c.code}, c.direction, false);
        dialog_runner run(dlg);
        // A live rate arrives from another thread before 确定.
        std::thread([&] { dlg.set_rates(c.sell, c.buy); }).join();
        const std::string shown = c.direction == 1 ? c.sell : c.buy;
        ASSERT_TRUE(run.serve_until(
            [&] { return dlg.GetDlgItem(CInstantOpenDlg::IDC_RATE)->GetWindowText() == shown; }));
        EXPECT_EQ(trade(run, dlg, "1", "5"), "") << c.code;
        ASSERT_FALSE(opens().empty());
        EXPECT_EQ(opens().back(), std::string("/kpaapp/insOpen.do?accountId=8880001&") + c.sent +
                                      "&point=5&tradeAmount=1");
    }
}

// A label that shows no rate (a product opened before its first quote, or a tick pushed at 0)
// while the record has a price by the time of 确定: the price just checked travels, never the
// label's nothing.
TEST_F(InstantOpen, ALabelWithoutARateSendsThePriceTheCheckPassed) {
    struct label_case {
        const char* name;
        int direction;
        std::function<void(CInstantOpenDlg&)> label;
        const char* sent;
    };
    const std::vector<label_case> cases{
        {"opened without a rate", 1, [](CInstantOpenDlg& dlg) { dlg.set_rates("", ""); },
         "direct=B&openRate=1.2500"},
        {"a tick pushed at 0", 2, [](CInstantOpenDlg& dlg) { dlg.set_rates("-0.0003", "0.0003"); },
         "direct=O&openRate=1.2502"},
    };
    for (const label_case& c : cases) {
        SCOPED_TRACE(c.name);
        CInstantOpenDlg dlg(nullptr);
        preset(dlg, {"EURUSD"}, c.direction, false);
        dialog_runner run(dlg);
        c.label(dlg);
        ASSERT_TRUE(run.serve_until(
            [&] { return dlg.GetDlgItem(CInstantOpenDlg::IDC_RATE)->GetWindowText().empty(); }));
        EXPECT_EQ(trade(run, dlg, "1", "5"), "");
        ASSERT_FALSE(opens().empty());
        EXPECT_EQ(opens().back(),
                  std::string("/kpaapp/insOpen.do?accountId=8880001&currency=EURUSD&") + c.sent +
                      "&point=5&tradeAmount=1");
    }
}

TEST_F(InstantOpen, FromACommandEverythingMayChangeAndTheRateFollowsTheDirection) {
    CInstantOpenDlg dlg(nullptr);
    preset(dlg, {"EURUSD", "USDJPY"});
    dialog_runner run(dlg);
    auto& box = static_cast<ui::CComboBox&>(*dlg.GetDlgItem(CInstantOpenDlg::IDC_PRODUCT));
    EXPECT_EQ(box.GetCount(), 2);
    EXPECT_EQ(box.GetWindowText(), "EURUSD   欧元/美元");
    EXPECT_EQ(dlg.get_product(), "EURUSD");
    for (int id :
         {CInstantOpenDlg::IDC_PRODUCT, CInstantOpenDlg::IDC_SELL, CInstantOpenDlg::IDC_BUY,
          CInstantOpenDlg::IDC_LOTS, CInstantOpenDlg::IDC_POINTS, ui::IDOK, ui::IDCANCEL}) {
        EXPECT_TRUE(run.enabled(id)) << id;
    }
    const auto rate = [&] { return dlg.GetDlgItem(CInstantOpenDlg::IDC_RATE)->GetWindowText(); };
    EXPECT_EQ(rate(), "1.2500");
    run.click(CInstantOpenDlg::IDC_BUY);
    EXPECT_EQ(rate(), "1.2502");
    run.click(CInstantOpenDlg::IDC_SELL);
    EXPECT_EQ(rate(), "1.2500");

    // Another product: its rates, its defaults, and the pushed rates of the new one only.
    get_cfg_mgr().update([](cfg_values& v) {
        v.amout = "3";
        v.point = "7";
    });
    box.SetCurSel(1);
    dlg.SendMessage(ui::WM_COMMAND, ui::MAKEWPARAM(CInstantOpenDlg::IDC_PRODUCT, ui::CBN_SELCHANGE),
                    static_cast<ui::LPARAM>(box.GetSafeHwnd()));
    EXPECT_EQ(dlg.get_product(), "USDJPY");
    EXPECT_EQ(rate(), "148.47");
    EXPECT_EQ(dlg.GetDlgItem(CInstantOpenDlg::IDC_LOTS)->GetWindowText(), "3");
    EXPECT_EQ(dlg.GetDlgItem(CInstantOpenDlg::IDC_POINTS)->GetWindowText(), "7");
}

// A product chosen without a price shows neither the rate nor the hint of the one before, which
// would read as its own.
TEST_F(InstantOpen, AProductWithoutAPriceIsRefusedAndShowsNoRateNorHint) {
    for (const unpriced_case& c : unpriced_cases("USDJPY", "0602", 0.03, 148.47)) {
        SCOPED_TRACE(c.what);
        frame.set_record("USDJPY", c.record);
        CInstantOpenDlg dlg(nullptr);
        preset(dlg, {"EURUSD", "USDJPY"});
        dialog_runner run(dlg);
        EXPECT_EQ(dlg.GetDlgItem(CInstantOpenDlg::IDC_RATE)->GetWindowText(), "1.2500");
        EXPECT_NE(dlg.GetDlgItem(CInstantOpenDlg::IDC_HINT)->GetWindowText(), "");
        auto& box = static_cast<ui::CComboBox&>(*dlg.GetDlgItem(CInstantOpenDlg::IDC_PRODUCT));
        box.SetCurSel(1);
        dlg.SendMessage(ui::WM_COMMAND,
                        ui::MAKEWPARAM(CInstantOpenDlg::IDC_PRODUCT, ui::CBN_SELCHANGE),
                        static_cast<ui::LPARAM>(box.GetSafeHwnd()));
        ASSERT_TRUE(run.serve_until([&] { return !run.boxes.texts.empty(); }));
        EXPECT_EQ(run.boxes.texts.back(), boxed(c.message));
        EXPECT_EQ(dlg.GetDlgItem(CInstantOpenDlg::IDC_RATE)->GetWindowText(), "");
        EXPECT_EQ(dlg.GetDlgItem(CInstantOpenDlg::IDC_HINT)->GetWindowText(), "");
        if (c.record.wrong_price_pushed) {
            frame_test::save_picture(dlg, "instant_open_no_price");
        }
    }
}

TEST_F(InstantOpen, FromATileTheProductAndTheOtherDirectionStayDisabledAlsoAfterAFailedCheck) {
    CInstantOpenDlg dlg(nullptr);
    preset(dlg, {"EURUSD"}, 2, false);
    dialog_runner run(dlg);
    EXPECT_EQ(dlg.GetDlgItem(CInstantOpenDlg::IDC_RATE)->GetWindowText(), "1.2502");
    EXPECT_EQ(static_cast<ui::CButton*>(dlg.GetDlgItem(CInstantOpenDlg::IDC_BUY))->GetCheck(),
              ui::BST_CHECKED);
    EXPECT_EQ(trade(run, dlg, "", "0"), boxed("KPA.0603:交易手数不能为空！"));
    EXPECT_FALSE(run.enabled(CInstantOpenDlg::IDC_PRODUCT));
    EXPECT_FALSE(run.enabled(CInstantOpenDlg::IDC_SELL));
    EXPECT_TRUE(run.enabled(CInstantOpenDlg::IDC_BUY));
    EXPECT_TRUE(run.enabled(ui::IDOK));
}

TEST_F(InstantOpen, TheHintCountsTheLotsTheFundsAfford) {
    struct hint_case {
        const char* code;
        double funds;
        std::optional<int> ratio;  // none: the session has no record of the account
        const char* hint;
        // The dollar rate's record as the quote parser leaves it: arrived by default.
        scripted_frame::record dollar_rate{true, 0.0068, 0.0067, 4};
        const char* dollar_pair = "JPYUSD";
    };
    // Before its first quote the record holds 0; a quote pushed at 0 is moved by the spread.
    const scripted_frame::record not_arrived{false, 0, 0, 4};
    const scripted_frame::record pushed_at_0{true, 0.0003, -0.0003, 4};
    const scripted_frame::record usd_chf{true, 0.9002, 0.9000, 4};
    // The panel shows "--": a position's profit waits for a price.
    const double funds_unknown = std::numeric_limits<double>::quiet_NaN();
    const std::vector<hint_case> cases{
        {"EURUSD", 10000, 100, "( 8 手)"},  // 100 x 10000 / (100000 x 1.25)
        {"EURUSD", 0, 100, "( 0 手)"},
        {"EURUSD", 10000, 0, "( 0 手)"},        // a record without "BL"
        {"EURUSD", 1250000, std::nullopt, ""},  // no record: its panel shows "--"
        {"EURUSD", funds_unknown, 100, ""},     // what the account affords is not known
        {"XAUCNY", funds_unknown, 20, ""},
        {"USDJPY", 10000, 100, "( 10 手)"},       // the rate is not used
        {"EURJPY", 10000, 100, "( 11 手)"},       // 100000 x 130 x 0.0068 per lot in dollars
        {"EURJPY", 10000, 100, "", not_arrived},  // what a lot is worth is not known
        {"EURJPY", 10000, 100, "", pushed_at_0},  // nor at a dollar rate of no price
        {"EURCHF", 10000, 100, "( 9 手)", usd_chf, "USDCHF"},  // 100000 x 0.95 / 0.9000
        {"EURCHF", 10000, 100, "", not_arrived, "USDCHF"},
        {"EURCHF", 10000, 100, "", pushed_at_0, "USDCHF"},
        {"XAUCNY", 100000, 20, "( 4 手)"},  // 20 x 100000 / (1000 x 452.80)
        // 2147483647 x 1e15 / (1 x 0.0001) lots: far beyond a 64-bit count.
        {"GBPUSD", 1e15, 2147483647, "( 9223372036854775807 手)"},
    };
    get_cfg_mgr().update([](cfg_values& v) {
        v.product_table["EURJPY"] = {"0.03", "100000", "0"};
        v.product_table["EURCHF"] = {"0.0003", "100000", "0"};
        v.product_table["GBPUSD"] = {"0.0003", "1", "0"};
    });
    for (const hint_case& c : cases) {
        const std::string code = c.code;
        SCOPED_TRACE(code + " at " + c.dollar_pair + ", funds " + std::to_string(c.funds));
        frame.set_quote(c.dollar_pair, c.dollar_rate);
        fund_record_map records;
        if (c.ratio) {
            records[code == "XAUCNY" ? "CNY" : "USD"].leverage = *c.ratio;
        }
        get_session_account_info().funds.replace(records);
        frame.set_funds(code == "XAUCNY" ? "CNY" : "USD", c.funds);
        CInstantOpenDlg dlg(nullptr);
        dlg.product_list = {c.code};
        dlg.preset_rates("1", code == "EURUSD"   ? "1.25"
                              : code == "EURJPY" ? "130.00"
                              : code == "EURCHF" ? "0.95"
                              : code == "GBPUSD" ? "0.0001"
                                                 : "452.80");
        dialog_runner run(dlg);
        EXPECT_EQ(dlg.GetDlgItem(CInstantOpenDlg::IDC_HINT)->GetWindowText(), c.hint);
    }
}

// Opened without rates (the toolbar's first product had no price), or after a tick pushed at 0,
// the dialog offers no lots; nor while a lot's dollar worth or the available funds are not
// known. Once they are, the product's next tick brings the hint back; and when they are no
// longer known while the dialog is open, its next tick takes the hint away, a price though it
// is.
TEST_F(InstantOpen, TheHintWaitsForAPrice) {
    struct wait_case {
        const char* name;
        const char* code;
        std::function<void(CInstantOpenDlg&)> withhold;  // before the dialog opens
        std::function<void()> give_back;
        const char* sell;  // the product's next tick
        const char* buy;
        const char* hint;  // then shown
        bool withheld_while_open = true;  // `withhold` works on an open dialog too
    };
    const std::vector<wait_case> cases{
        {"the product's own rates", "EURUSD",
         [](CInstantOpenDlg& dlg) { dlg.preset_rates("", ""); }, [] {}, "1.2500", "1.2502",
         "( 7 手)", false},  // 100 x 10000 / (100000 x 1.2502)
        {"the dollar rate before its first quote", "EURJPY",
         [&](CInstantOpenDlg&) {
             frame.set_quote("JPYUSD", {false, 0, 0, 4});
         },
         [&] {
             frame.set_quote("JPYUSD", {true, 0.0068, 0.0067, 4});
         },
         "129.98", "130.00", "( 11 手)"},
        {"the dollar rate pushed at 0", "EURJPY",
         [&](CInstantOpenDlg&) {
             frame.set_quote("JPYUSD", {true, 0.0003, -0.0003, 4});
         },
         [&] {
             frame.set_quote("JPYUSD", {true, 0.0068, 0.0067, 4});
         },
         "129.98", "130.00", "( 11 手)"},
        {"the funds the panel shows as \"--\"", "EURUSD",
         [&](CInstantOpenDlg&) {
             frame.set_funds("USD", std::numeric_limits<double>::quiet_NaN());
         },
         [&] { frame.set_funds("USD", 10000); }, "1.2500", "1.2502", "( 7 手)"},
        {"the account's fund record", "EURUSD",
         [](CInstantOpenDlg&) { get_session_account_info().funds.replace({}); },
         [] {
             get_session_account_info().funds.replace({{"USD", leveraged(100)}});
         },
         "1.2500", "1.2502", "( 7 手)"},
    };
    get_cfg_mgr().update([](cfg_values& v) {
        v.product_table["EURJPY"] = {"0.03", "100000", "0"};
    });
    for (const wait_case& c : cases) {
        get_session_account_info().funds.replace({{"USD", leveraged(100)}});
        SCOPED_TRACE(c.name);
        frame.set_funds("USD", 10000);
        CInstantOpenDlg dlg(nullptr);
        preset(dlg, {c.code});
        if (std::string(c.code) == "EURJPY") {
            dlg.preset_rates("129.98", "130.00");
        }
        c.withhold(dlg);
        dialog_runner run(dlg);
        const auto hint = [&] {
            return dlg.GetDlgItem(CInstantOpenDlg::IDC_HINT)->GetWindowText();
        };
        EXPECT_EQ(hint(), "");
        c.give_back();
        std::thread([&] { dlg.set_rates(c.sell, c.buy); }).join();
        ASSERT_TRUE(run.serve_until([&] { return !hint().empty(); }));
        EXPECT_EQ(hint(), c.hint);
        std::thread([&] { dlg.set_rates("-0.0003", "0.0003"); }).join();
        ASSERT_TRUE(run.serve_until([&] { return hint().empty(); })) << hint();
        EXPECT_EQ(dlg.GetDlgItem(CInstantOpenDlg::IDC_RATE)->GetWindowText(), "");
        if (!c.withheld_while_open) {
            continue;
        }
        std::thread([&] { dlg.set_rates(c.sell, c.buy); }).join();
        ASSERT_TRUE(run.serve_until([&] { return !hint().empty(); }));
        c.withhold(dlg);
        std::thread([&] { dlg.set_rates(c.sell, c.buy); }).join();
        ASSERT_TRUE(run.serve_until([&] { return hint().empty(); })) << hint();
        EXPECT_EQ(dlg.GetDlgItem(CInstantOpenDlg::IDC_RATE)->GetWindowText(), c.sell);
    }
}

// Over the client's own frame and account view: while the US-dollar panel shows "--" for its
// available funds (its positions are not known), the hint offers no lots rather than 0; once
// the panel shows them again, the product's next tick brings the hint back.
TEST_F(InstantOpen, TheHintWaitsForTheFundsTheAccountPanelShows) {
    set_order_frame(nullptr);
    account_fund_record usd;
    usd.cash_balance = 10000;
    usd.leverage = 100;
    get_session_account_info().funds.replace({{"USD", usd}});
    ui::CWnd window;
    ASSERT_TRUE(window.CreateEx(0, "frame", ui::WS_POPUP, ui::CRect(0, 0, 385, 368), nullptr, 0));
    auto* view = new CAccountView;
    ASSERT_TRUE(view->Create("", ui::WS_CHILD | ui::WS_VISIBLE, ui::CRect(0, 0, 385, 368),
                             &window, 1));
    window.SendMessageToDescendants(ui::WM_INITIALUPDATE);
    view->rebuild_panels(skin_picture_path("title.png").c_str());
    view->forget_positions();
    view->recalc("USD");
    std::string available;
    view->find_panel("USD")->GetDlgItemText(CAccountDlg::IDC_AVAILABLE, available);
    ASSERT_EQ(available, "--");
    {
        CInstantOpenDlg dlg(nullptr);
        preset(dlg);
        dialog_runner run(dlg);
        const auto hint = [&] {
            return dlg.GetDlgItem(CInstantOpenDlg::IDC_HINT)->GetWindowText();
        };
        EXPECT_EQ(hint(), "");
        view->clear_positions();
        view->recalc("USD");
        std::thread([&] { dlg.set_rates("1.2500", "1.2502"); }).join();
        ASSERT_TRUE(run.serve_until([&] { return !hint().empty(); }));
        EXPECT_EQ(hint(), "( 7 手)");  // 100 x 10000.00 / (100000 x 1.2502)
    }
    window.DestroyWindow();
    ui_test::flush_deferred();
}

TEST_F(InstantOpen, RatesFromAnotherThreadReachTheLabelWithoutWaitingAlsoAfterTheWindowWent) {
    auto dlg = std::make_unique<CInstantOpenDlg>(nullptr);
    preset(*dlg);
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    // A quote thread that keeps forwarding while the dialog opens, shows and closes.
    std::thread quotes([&] {
        for (int i = 0; !stop; ++i) {
            dlg->set_rates("1.23" + std::to_string(10 + i % 80),
                           "1.24" + std::to_string(10 + i % 80));
            (void)dlg->get_product();
            ++calls;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    {
        dialog_runner run(*dlg);
        ASSERT_TRUE(run.serve_until([&] {
            return dlg->GetDlgItem(CInstantOpenDlg::IDC_RATE)->GetWindowText().rfind("1.23", 0) ==
                       0 &&
                   calls > 50;
        }));
        dlg->set_rates("1.1111", "1.2222");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        run.key(Qt::Key_Escape);
        EXPECT_EQ(run.wait_end(), ui::IDCANCEL);
    }
    const int after_close = calls;
    EXPECT_TRUE(ui_test::serve_until([&] { return calls > after_close + 50; }));
    stop = true;
    quotes.join();
}

TEST_F(InstantOpen, ThePictureShowsTheFieldsTheBoldRateAndTheHint) {
    frame.set_funds("USD", 10000);
    CInstantOpenDlg dlg(nullptr);
    preset(dlg, {"EURUSD", "USDJPY"});
    dialog_runner run(dlg);
    const QImage picture = frame_test::picture_of(dlg);
    frame_test::save_picture(dlg, "instant_open");
    EXPECT_GT(picture.width(), 400);
    // The bold rate draws more dark pixels than the same text would in the dialog's font.
    QRect label = dlg.GetDlgItem(CInstantOpenDlg::IDC_RATE)->GetQWidget()->geometry();
    int dark = 0;
    for (int y = label.top(); y <= label.bottom(); ++y) {
        for (int x = label.left(); x <= label.right(); ++x) {
            dark += qGray(picture.pixel(x, y)) < 96 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 60);
}

// A reply lost after the server opened the position: the message, the dialog ended, the
// holdings asked for, and one position however often 确定 and Enter are pressed.
TEST_F(InstantOpen, ALostReplyEndsTheDialogAsksForTheHoldingsAndOpensOnce) {
    for (const lost_reply& c : lost_replies()) {
        const short_client_deadline deadline;
        server().faults().set("insOpen.do", c.fault);
        const std::size_t before = opens().size();
        const std::size_t tabs_before = frame.tabs().size();
        CInstantOpenDlg dlg(nullptr);
        preset(dlg);
        dialog_runner run(dlg);
        EXPECT_EQ(press_until_ended(run, ui::IDOK), ui::IDCANCEL) << c.name;
        EXPECT_EQ(run.boxes.texts,
                  std::vector<std::string>{boxed("KPA.0610:即时开仓" + c.error + "，请稍后查询！")})
            << c.name;
        EXPECT_EQ(frame.tabs().size(), tabs_before + 1) << c.name;
        EXPECT_EQ(frame.tabs().back(), "持仓管理") << c.name;
        EXPECT_EQ(opens().size(), before + 1) << c.name;
    }
    Json::Value positions;
    ASSERT_TRUE(sender().query_positions(positions));
    EXPECT_EQ(positions["array"].size(), lost_replies().size());
}

}  // namespace
