// The delivery application dialog over canned replies: the contract list with its totals and
// widths, price ticks, the product grid (merging, amounts, the editor, deletion), and the
// submit checks that come before any request.

#include <gtest/gtest.h>

#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <map>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/list_defs.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/ui_thread.h"
#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/controls/lists/control_messages.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/queries/common/floating_pl.h"
#include "qrx_client/queries/delivery/barter_apply_dlg.h"
#include "qrx_client/session/frame_trade_state.h"
#include "tests/frame/dialog_script.h"
#include "tests/frame/frame_test_support.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using A = CBarterApplyDlg;

// Prices the test sets.
class table_prices final : public pl_price_source {
public:
    // Returns nullopt for any code never set, so the dialog sees no quote for it. Otherwise it
    // pairs the stored sell and buy figures with a fixed second field of 2.
    std::optional<product_quote> quote(const std::string& code) const override {
        // The lock lets quote and set run on different threads, as they do when prices stream in
        // while a dialog is open.
        std::lock_guard lock(mutex_);
        const auto it = quotes_.find(code);
        return it == quotes_.end() ? std::nullopt
                                   : std::optional<product_quote>(product_quote{it->second, 2});
    }
    // Every code has a contract size of 1, so each expected P/L below is just price difference
    // times lots.
    int contract_size(const std::string&) const override { return 1; }
    void set(const std::string& code, double sell, double buy) {
        std::lock_guard lock(mutex_);
        quotes_[code] = {sell, buy};
    }

private:
    // Mutable so that the const quote can still take the lock.
    mutable std::mutex mutex_;
    std::map<std::string, customer_prices> quotes_;
};

// Brace lists below fill number, weight and margin in that order. Leaving out the last three gives
// a gold contract opened at 450.00 for one lot.
struct contract {
    std::string number;
    std::string weight;
    std::string margin;
    std::string pair = "XAUCNY";
    std::string open = "450.00";
    std::string lots = "1";
};

// Builds the reply the dialog reads its contracts from, one array entry per contract. The fields
// not varied by the tests are fixed.
Json::Value contracts_reply(const std::vector<contract>& contracts) {
    Json::Value reply(Json::objectValue);
    reply["jsontype"] = "1";
    reply["array"] = Json::Value(Json::arrayValue);
    for (const contract& c : contracts) {
        Json::Value r(Json::objectValue);
        r["CJSJ"] = "2026-12-14 09:00:00";
        r["HYH"] = c.number;
        r["HYZL"] = c.weight;
        r["JYSL"] = c.lots;
        r["HYJG"] = c.open;
        r["ZYBZJ"] = c.margin;
        r["GYLX"] = "0.00";
        // Splits the six-letter pair into its first three letters and the rest, e.g. "XAUCNY" into
        // "XAU" and "CNY".
        r["DYHB"] = c.pair.substr(0, 3);
        r["DEHB"] = c.pair.substr(3);
        r["MMFX"] = "买";
        reply["array"].append(r);
    }
    return reply;
}

Json::Value base_info() {
    Json::Value reply(Json::objectValue);
    reply["THRXM"] = "李四";
    reply["SJH"] = "13800000000";
    reply["ZJLX"] = "身份证";
    reply["ZJH"] = "110101199001011234";
    return reply;
}

Json::Value outlets() {
    Json::Value reply(Json::objectValue);
    reply["array"] = Json::Value(Json::arrayValue);
    // Two outlets in a fixed order, so the sorting test has something to sort.
    for (const auto& [name, number] : {std::pair{"北京营业部", "A001"}, {"上海营业部", "A002"}}) {
        Json::Value r(Json::objectValue);
        r["THJGMC"] = name;
        r["DZBH"] = number;
        // The address is the outlet name plus a suffix, which lets a test match the shown address
        // back to its outlet.
        r["THDZ"] = std::string(name) + "地址";
        r["ZXDH"] = "010-1";
        reply["array"].append(r);
    }
    return reply;
}

// Two decimals, as the grid shows amounts: 9015 becomes "9015.00".
std::string money(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

// A product as the picker hands it over, its cells computed from the quantity.
product_map product(const std::string& code, const std::string& spec, const std::string& base,
                    const std::string& fee, const std::string& quantity) {
    // atoi yields 0 for a blank or non-numeric quantity, so such a product has weight 0. Example:
    // spec "10", quantity "3" gives 30.
    const int weight = std::atoi(quantity.c_str()) * std::atoi(spec.c_str());
    // Gold value and fees both scale with weight: 30 × 300.5 = 9015 and 30 × 12 = 360, for a total
    // of 9375.
    const double gold = weight * std::strtod(base.c_str(), nullptr);
    const double fees = weight * std::strtod(fee.c_str(), nullptr);
    // A zero weight leaves the computed cells blank rather than "0.00", matching what the grid
    // shows for an emptied quantity.
    const bool none = weight == 0;
    return {{"CPBH", code},
            {"CPMC", "金条" + code},
            {"CPGG", spec},
            {"JCJJ", base},
            {"JGF", fee},
            {"SHUL", quantity},
            {"SWJFY", none ? "" : money(gold)},
            {"ZJGF", none ? "" : money(fees)},
            {"ZJE", none ? "" : money(gold + fees)},
            {"JJZL", none ? "" : std::to_string(weight)}};
}

class BarterApply : public ::testing::Test {
protected:
    // Every test starts with 5000 CNY transferable, which is the base of the expected-funds
    // figure, and with gold and silver quotes in place.
    void SetUp() override {
        fund_record_map funds;
        funds["CNY"].cash_transferable = 5000;
        get_session_account_info().funds.replace(funds);
        auto state = std::make_shared<frame_trade_state>();
        // Both gates read the member `online` when they are called, so a test can set it to false
        // before run() and make the dialog's submit refused.
        state->is_trade_online = [this] { return online; };
        state->check_trade_ready = [this](std::string& text) {
            text = online ? "" : "KPA.0202:交易服务网络异常！";
            return online;
        };
        // Installed before any dialog is built, so the dialog finds this state when it checks the
        // trade gate.
        set_frame_trade_state(state);
        prices.set("XAUCNY", 452.0, 452.5);
        prices.set("XAGCNY", 5.0, 5.1);
    }
    // Undoes the global state SetUp installed and flushes deferred UI work, so nothing left over
    // from one test runs in the next.
    void TearDown() override {
        set_frame_trade_state(nullptr);
        get_session_account_info().funds.replace({});
        ui_test::flush_deferred();
    }

    // Runs the dialog over `contracts` and hands it to `act`, which ends it.
    void run(const std::vector<contract>& contracts, const std::function<void(A&)>& act) {
        // The dialog reads its canned replies and price source from these members instead of
        // requesting them.
        A dlg;
        dlg.prices = &prices;
        dlg.contracts_reply = contracts_reply(contracts);
        dlg.base_info_reply = base_info();
        dlg.outlets_reply = outlets();
        frame_test::dialog_script script;
        // The handler runs once the dialog is shown. It closes the dialog with Cancel only if
        // `act` left it open, so DoModal always returns.
        script.on_next<A>([&](A& shown) {
            act(shown);
            if (ui::IsWindow(shown.GetSafeHwnd())) {
                shown.EndDialog(ui::IDCANCEL);
            }
        });
        dlg.DoModal();
        // A script whose step never ran, e.g. because the dialog failed to show, fails here.
        EXPECT_TRUE(script.done());
    }

    static std::string text(A& dlg, int id) { return dlg.GetDlgItem(id)->GetWindowText(); }
    // Changing the check drives the dialog's own tick handling, which is how the totals below get
    // updated.
    static void tick(A& dlg, int row, bool ticked) {
        dlg.contract_list().SetCheck(row, ticked ? ui::TRUE : ui::FALSE);
    }
    // A click on the grid's cell, as the list reports it.
    static void click_cell(A& dlg, int row, int column) {
        ui::NMITEMACTIVATE click{};
        click.hdr.hwndFrom = dlg.product_grid().GetSafeHwnd();
        click.hdr.idFrom = A::IDC_PRODUCT_GRID;
        click.hdr.code = ui::NM_CLICK;
        click.iItem = row;
        click.iSubItem = column;
        dlg.SendMessage(ui::WM_NOTIFY, A::IDC_PRODUCT_GRID, reinterpret_cast<ui::LPARAM>(&click));
    }
    static std::vector<std::string> row_of(A& dlg, int row) {
        std::vector<std::string> cells;
        // Reads columns 0 through CODE_COLUMN inclusive; the expectations below show this is
        // eleven cells, ending with the product code.
        for (int column = 0; column <= A::CODE_COLUMN; ++column) {
            cells.push_back(dlg.product_grid().GetItemText(row, column));
        }
        return cells;
    }

    // Read by the trade-gate lambdas installed in SetUp.
    bool online = true;
    table_prices prices;
};

TEST_F(BarterApply, TickedContractsAddTheirWeightAndMarginToTheExpectedFunds) {
    // Contracts are {number, weight, margin}. With nothing ticked the funds are just the 5000
    // transferable.
    run({{"C1", "1000", "100.5"}, {"C2", "2000", "200"}, {"C3", "500", "50"}}, [&](A& dlg) {
        EXPECT_EQ(text(dlg, A::IDC_CONTRACT_TOTALS), "合约重量：0克  预期可用资金：5000.00元");
        EXPECT_EQ(text(dlg, A::IDC_PRODUCT_TOTALS), "交割重量：0克  金额：0.00元");
        tick(dlg, 0, true);
        tick(dlg, 1, true);
        // Weights 1000 + 2000 = 3000, funds 5000 + 100.5 + 200 = 5300.50.
        EXPECT_EQ(text(dlg, A::IDC_CONTRACT_TOTALS), "合约重量：3000克  预期可用资金：5300.50元");
        tick(dlg, 0, false);
        // Unticking C1 removes its 1000 g and 100.5, leaving 2000 and 5200.00.
        EXPECT_EQ(text(dlg, A::IDC_CONTRACT_TOTALS), "合约重量：2000克  预期可用资金：5200.00元");
        // A recomputation gives what the ticks added up to.
        dlg.update_contract_totals();
        EXPECT_EQ(text(dlg, A::IDC_CONTRACT_TOTALS), "合约重量：2000克  预期可用资金：5200.00元");
    });
}

// Figures the bank pads or leads with "+" show as the numbers they are and add up as such; a
// reply with a contract that cannot be read, which the delivery page refuses, lists none.
TEST_F(BarterApply, ContractsShowTheNumbersTheirFiguresReadAs) {
    // Blanks and a leading "+" are read away: weight 1000, lots 2, margin 100.5.
    run({{"C1", " 1000 ", "+100.5", "XAUCNY", " 450.00", "+2"}, {"C2", "500", "50"}}, [&](A& dlg) {
        CSortListCtrl& list = dlg.contract_list();
        EXPECT_EQ(list.GetItemText(0, 3), "1000");
        EXPECT_EQ(list.GetItemText(0, 4), "2");
        EXPECT_EQ(list.GetItemText(0, 5), "450.00");
        EXPECT_EQ(list.GetItemText(0, 6), "100.5");
        // The P/L column follows (452.0 sell − 450.00 open) × 2 lots = 4.00.
        EXPECT_EQ(list.GetItemText(0, A::PL_COLUMN), "4.00");
        EXPECT_EQ(list.GetItemText(0, 10), "2");
        tick(dlg, 0, true);
        tick(dlg, 1, true);
        // 1000 + 500 = 1500 g and 5000 + 100.5 + 50 = 5150.50, so the padded figures add up as
        // numbers.
        EXPECT_EQ(text(dlg, A::IDC_CONTRACT_TOTALS), "合约重量：1500克  预期可用资金：5150.50元");
    });
    // A blank contract number makes the whole reply unreadable. C1 is not listed either, and the
    // totals stay at the base 5000.
    run({{"C1", "1000", "100"}, {" ", "1000", "100"}}, [&](A& dlg) {
        EXPECT_EQ(dlg.contract_list().GetItemCount(), 0);
        EXPECT_EQ(text(dlg, A::IDC_CONTRACT_TOTALS), "合约重量：0克  预期可用资金：5000.00元");
    });
}

// Only "#" joins the numbers of the application's contract list: a contract whose number holds
// it, a control byte, or a text the list could not hand back as received is left out of the
// offer, and the others are offered and add up without it. A "," is part of a number there and
// is offered as it is. A number missing or blank still makes the reply unreadable.
TEST_F(BarterApply, AContractWhoseNumberCannotTravelBackIsLeftOutAndTheOthersAreOffered) {
    enum class outcome { offered, left_out, refused };
    struct number_case {
        std::string number;
        outcome expected;
    };
    const number_case cases[] = {
        {"C2,1", outcome::offered},
        {",", outcome::offered},
        {"C2,1,3", outcome::offered},
        {"合约,7", outcome::offered},
        {"C2#C4", outcome::left_out},
        {"#", outcome::left_out},
        {"C2#", outcome::left_out},
        {std::string("C2\0X", 4), outcome::left_out},
        {"C2\x01X", outcome::left_out},
        {"\tC2", outcome::left_out},
        {"C2\x7f", outcome::left_out},
        {"C2\x81", outcome::left_out},  // a lead byte without its trail
        {"", outcome::refused},
        {"  ", outcome::refused},
    };
    // Each case puts the number between two ordinary contracts. The parser and the dialog are then
    // checked to agree on which contracts remain.
    for (const number_case& c : cases) {
        SCOPED_TRACE("\"" + c.number + "\"");
        const std::vector<contract> listed = {
            {"C1", "1000", "100"}, {c.number, "2000", "200"}, {"C3", "500", "50"}};
        std::vector<std::string> expected;
        if (c.expected == outcome::offered) {
            expected = {"C1", c.number, "C3"};
        } else if (c.expected == outcome::left_out) {
            expected = {"C1", "C3"};
        }
        std::vector<deliverable_contract> read;
        // Only a blank or missing number makes read_deliverable_contracts fail; a left-out number
        // still succeeds.
        EXPECT_EQ(read_deliverable_contracts(contracts_reply(listed), read),
                  c.expected != outcome::refused);
        std::vector<std::string> numbers;
        for (const deliverable_contract& d : read) {
            numbers.push_back(d.number);
        }
        EXPECT_EQ(numbers, expected);
        run(listed, [&](A& dlg) {
            std::vector<std::string> shown;
            for (int row = 0; row < dlg.contract_list().GetItemCount(); ++row) {
                shown.push_back(dlg.contract_list().GetItemText(row, 2));
                tick(dlg, row, true);
            }
            EXPECT_EQ(shown, expected);
            // Offered means 1000 + 2000 + 500 = 3500 g and 5000 + 100 + 200 + 50 = 5350. Left out
            // drops the 2000 g and 200. Refused lists nothing.
            const char* totals =
                c.expected == outcome::offered ? "合约重量：3500克  预期可用资金：5350.00元"
                : c.expected == outcome::left_out ? "合约重量：1500克  预期可用资金：5150.00元"
                                                  : "合约重量：0克  预期可用资金：5000.00元";
            EXPECT_EQ(text(dlg, A::IDC_CONTRACT_TOTALS), totals);
        });
    }
    // A contract left out is not added up: its weight cannot make the others unreadable.
    std::vector<deliverable_contract> read;
    // The left-out contract carries the largest int as its weight. Reading still succeeds with
    // only C1, so that weight never enters a sum.
    EXPECT_TRUE(read_deliverable_contracts(
        contracts_reply({{"C1", "1000", "100"}, {"C2#", "2147483647", "100"}}), read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].number, "C1");
}

// A weight written with a fraction of zeros is its whole grams; a weight or a margin left blank
// is 0, and the totals add up what the cells show.
TEST_F(BarterApply, BlankAndZeroFractionFiguresAddUpAsTheirNumbers) {
    // Weights "1000.00", blank and " 500.0 "; margins blank, "200" and spaces.
    run({{"C1", "1000.00", ""}, {"C2", "", "200"}, {"C3", " 500.0 ", "  "}}, [&](A& dlg) {
        CSortListCtrl& list = dlg.contract_list();
        EXPECT_EQ(list.GetItemText(0, 3), "1000");
        EXPECT_EQ(list.GetItemText(0, 6), "0");
        EXPECT_EQ(list.GetItemText(1, 3), "0");
        EXPECT_EQ(list.GetItemText(2, 3), "500");
        EXPECT_EQ(list.GetItemText(2, 6), "0");
        for (int row = 0; row < 3; ++row) {
            tick(dlg, row, true);
        }
        // Weights 1000 + 0 + 500 = 1500 and funds 5000 + 0 + 200 + 0 = 5200.
        EXPECT_EQ(text(dlg, A::IDC_CONTRACT_TOTALS), "合约重量：1500克  预期可用资金：5200.00元");
    });
}

TEST_F(BarterApply, WithoutTransferableFundsTheExpectedFundsStartFromThePanelsFigure) {
    struct row {
        bool has_cny;
        double transferable;
        double available;
        const char* shown;
    };
    // A transferable of 0 or of 0.0000001 falls back to the available figure. A transferable of 10
    // wins over it, a NaN available shows "--", and an account without CNY shows 0.00.
    for (const row& r : {row{true, 0, 777.25, "合约重量：0克  预期可用资金：777.25元"},
                         row{true, 0.0000001, 777.25, "合约重量：0克  预期可用资金：777.25元"},
                         row{true, 10, 777.25, "合约重量：0克  预期可用资金：10.00元"},
                         // The account panel cannot tell the funds: its positions or their
                         // prices are not known.
                         row{true, 0, std::numeric_limits<double>::quiet_NaN(),
                             "合约重量：0克  预期可用资金：--"},
                         row{false, 0, 0, "合约重量：0克  预期可用资金：0.00元"}}) {
        fund_record_map funds;
        if (r.has_cny) {
            funds["CNY"].cash_transferable = r.transferable;
            funds["CNY"].available_funds = r.available;
        }
        // Replaces the funds SetUp installed, so each row starts from its own figures.
        get_session_account_info().funds.replace(funds);
        run({{"C1", "1000", "100"}},
            [&](A& dlg) { EXPECT_EQ(text(dlg, A::IDC_CONTRACT_TOTALS), r.shown); });
    }
}

TEST_F(BarterApply, NineContractsLeaveRoomForTheScrollBarAndEightDoNot) {
    int widths[2] = {};
    for (const int count : {8, 9}) {
        std::vector<contract> contracts;
        for (int i = 0; i < count; ++i) {
            contracts.push_back({"C" + std::to_string(i), "100", "10"});
        }
        run(contracts, [&](A& dlg) {
            EXPECT_EQ(dlg.contract_list().GetItemCount(), count);
            // Slot 0 holds the width with eight rows and slot 1 the width with nine.
            widths[count - 8] = dlg.contract_list().GetColumnWidth(A::PL_COLUMN);
            // Columns 9 to 11 are kept at zero width; column 9 holds the pair, as a later test
            // reads it back.
            for (const int hidden : {9, 10, 11}) {
                EXPECT_EQ(dlg.contract_list().GetColumnWidth(hidden), 0);
            }
        });
    }
    // The P/L column is 18 narrower once a ninth row is listed.
    EXPECT_EQ(widths[0] - widths[1], 18);
}

TEST_F(BarterApply, AGoldTickRevaluesOnlyTheGoldRowsAndNoTotals) {
    run({{"C1", "1000", "100", "XAUCNY", "450.00", "2"},
         {"C2", "1000", "100", "XAGCNY", "4.00", "3"},
         {"C3", "1000", "100", "XAUCNY", "451.00", "1"}},
        [&](A& dlg) {
            CSortListCtrl& list = dlg.contract_list();
            // Gold (452 − 450) × 2 = 4.00, silver (5.0 − 4.00) × 3 = 3.00, gold (452 − 451) × 1 =
            // 1.00.
            EXPECT_EQ(list.GetItemText(0, A::PL_COLUMN), "4.00");
            EXPECT_EQ(list.GetItemText(1, A::PL_COLUMN), "3.00");
            EXPECT_EQ(list.GetItemText(2, A::PL_COLUMN), "1.00");
            EXPECT_EQ(list.GetItemText(0, 9), "XAUCNY");
            tick(dlg, 0, true);
            const std::string totals = text(dlg, A::IDC_CONTRACT_TOTALS);
            // The silver quote changes in the table too, but only the gold tick is sent to the
            // dialog. The silver row must keep its value.
            prices.set("XAUCNY", 455.0, 455.5);
            prices.set("XAGCNY", 6.0, 6.1);
            dlg.update_price("XAUCNY", 455.0, 455.5, 2);
            // The rows are revalued in order: the last gold row's new value comes last.
            ASSERT_TRUE(ui_test::serve_until(
                [&] { return list.GetItemText(2, A::PL_COLUMN) == "4.00"; }, 5000));
            // (455 − 450) × 2 = 10.00; the last gold row reached (455 − 451) × 1 = 4.00.
            EXPECT_EQ(list.GetItemText(0, A::PL_COLUMN), "10.00");
            EXPECT_EQ(list.GetItemText(1, A::PL_COLUMN), "3.00");
            // Revaluing P/L leaves the ticked totals as they were before the tick.
            EXPECT_EQ(text(dlg, A::IDC_CONTRACT_TOTALS), totals);
        });
}

TEST_F(BarterApply, TheGridMergesProductsAndComputesTheirAmounts) {
    run({{"C1", "1000", "100"}}, [&](A& dlg) {
        // 3 bars of 10 g give 30 g. The amount is 30 × (300.5 + 12) = 9375.00, and the row ends
        // with the delete link and the code.
        dlg.add_products({product("A1", "10", "300.5", "12", "3")});
        EXPECT_EQ(row_of(dlg, 0), (std::vector<std::string>{"金条A1", "10", "300.5", "12", "3",
                                                            "9015.00", "360.00", "9375.00", "30",
                                                            "删除", "A1"}));
        EXPECT_EQ(text(dlg, A::IDC_PRODUCT_TOTALS), "交割重量：30克  金额：9375.00元");

        // The same product again raises the quantity of its row; a new one adds a row.
        dlg.add_products({product("A1", "10", "300.5", "12", "2"),
                          product("B2", "50", "300.5", "10", "1")});
        ASSERT_EQ(dlg.product_grid().GetItemCount(), 2);
        // The merged A1 row has quantity 3 + 2 = 5, weight 50 and amount 50 × 312.5 = 15625.00.
        EXPECT_EQ(dlg.product_grid().GetItemText(0, A::QUANTITY_COLUMN), "5");
        EXPECT_EQ(dlg.product_grid().GetItemText(0, A::WEIGHT_COLUMN), "50");
        EXPECT_EQ(dlg.product_grid().GetItemText(0, 7), "15625.00");
        EXPECT_EQ(dlg.get_product_codes(), (std::vector<std::string>{"A1", "B2"}));
        // 50 g from A1 plus 50 g from one 50 g bar of B2 gives 100 g. The amount is 15625 + 50 ×
        // 310.5 = 31150.
        EXPECT_EQ(dlg.product_weight(), 100);
        EXPECT_DOUBLE_EQ(dlg.product_amount(), 31150.0);
    });
}

TEST_F(BarterApply, TheEighthRowNarrowsTheWeightColumnAndADeletionWidensIt) {
    run({{"C1", "1000", "100"}}, [&](A& dlg) {
        CLinkListCtrl& grid = dlg.product_grid();
        for (int i = 0; i < 7; ++i) {
            dlg.add_products({product("P" + std::to_string(i), "10", "300", "10", "1")});
        }
        const int wide = grid.GetColumnWidth(A::WEIGHT_COLUMN);
        dlg.add_products({product("P7", "10", "300", "10", "1")});
        // The eighth row takes 18 off the weight column.
        EXPECT_EQ(grid.GetColumnWidth(A::WEIGHT_COLUMN), wide - 18);
        const std::string totals = text(dlg, A::IDC_PRODUCT_TOTALS);
        // 8 × 10 g = 80 g, and 80 × (300 + 10) = 24800.
        EXPECT_EQ(totals, "交割重量：80克  金额：24800.00元");

        // No keeps the row and the totals.
        auto boxes = frame_test::run_answering_here(
            [&] { dlg.SendMessage(WM_LINKLIST_CLICK, 3, A::LINK_COLUMN); }, ui::IDCANCEL);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, frame_test::message_text("2621"));
        EXPECT_EQ(boxes[0].buttons, "是|否");
        EXPECT_EQ(grid.GetItemCount(), 8);
        EXPECT_EQ(text(dlg, A::IDC_PRODUCT_TOTALS), totals);

        boxes = frame_test::run_answering_here(
            [&] { dlg.SendMessage(WM_LINKLIST_CLICK, 3, A::LINK_COLUMN); }, ui::IDOK);
        // Answering OK removes row 3, which is P3, and the weight column gets back its width.
        EXPECT_EQ(grid.GetItemCount(), 7);
        EXPECT_EQ(grid.GetColumnWidth(A::WEIGHT_COLUMN), wide);
        EXPECT_EQ(dlg.get_product_codes(),
                  (std::vector<std::string>{"P0", "P1", "P2", "P4", "P5", "P6", "P7"}));
        // 7 × 10 g = 70 g and 70 × 310 = 21700.
        EXPECT_EQ(text(dlg, A::IDC_PRODUCT_TOTALS), "交割重量：70克  金额：21700.00元");
    });
}

TEST_F(BarterApply, TheEditorOverAQuantityCellWritesWhatIsTyped) {
    run({{"C1", "1000", "100"}}, [&](A& dlg) {
        dlg.add_products({product("A1", "10", "300.5", "12", "1")});
        // A click elsewhere only records the cell.
        click_cell(dlg, 0, 2);
        EXPECT_FALSE(dlg.quantity_edit().IsWindowVisible());
        EXPECT_EQ(dlg.edit_column(), 2);

        click_cell(dlg, 0, A::QUANTITY_COLUMN);
        ASSERT_TRUE(dlg.quantity_edit().IsWindowVisible());
        EXPECT_EQ(dlg.quantity_edit().GetWindowText(), "1");
        // The keystroke is appended to the "1" already in the editor, so the quantity becomes 12.
        // That gives 120 g and 120 × 312.5 = 37500.
        frame_test::type_into(dlg, A::IDC_EDITOR, "2");
        EXPECT_EQ(dlg.product_grid().GetItemText(0, A::QUANTITY_COLUMN), "12");
        EXPECT_EQ(dlg.product_grid().GetItemText(0, A::WEIGHT_COLUMN), "120");
        EXPECT_EQ(text(dlg, A::IDC_PRODUCT_TOTALS), "交割重量：120克  金额：37500.00元");
        // Letters do not go in: the quantity is a whole number.
        frame_test::type_into(dlg, A::IDC_EDITOR, "x.");
        // The non-digits are dropped and the editor keeps "12".
        EXPECT_EQ(dlg.quantity_edit().GetWindowText(), "12");

        // Typing 0 empties the row's quantity, weight and amounts.
        dlg.quantity_edit().SetWindowText("");
        frame_test::type_into(dlg, A::IDC_EDITOR, "0");
        EXPECT_EQ(row_of(dlg, 0), (std::vector<std::string>{"金条A1", "10", "300.5", "12", "", "",
                                                            "", "", "", "删除", "A1"}));
        EXPECT_EQ(text(dlg, A::IDC_PRODUCT_TOTALS), "交割重量：0克  金额：0.00元");
    });
}

// The contact typed by the customer stays while the totals are recomputed.
TEST_F(BarterApply, TypedContactSurvivesARecomputation) {
    run({{"C1", "1000", "100"}}, [&](A& dlg) {
        // The contact starts as the phone number from the base-info reply.
        EXPECT_EQ(text(dlg, A::IDC_CONTACT), "13800000000");
        dlg.GetDlgItem(A::IDC_CONTACT)->SetWindowText("");
        frame_test::type_into(dlg, A::IDC_CONTACT, "139");
        // Both recomputations run after typing; neither may reset the contact to the reply's
        // number.
        dlg.update_contract_totals();
        dlg.add_products({product("A1", "10", "300", "10", "1")});
        EXPECT_EQ(text(dlg, A::IDC_CONTACT), "139");
    });
}

TEST_F(BarterApply, TheOutletsAreSortedAndTheFirstIsShown) {
    run({{"C1", "1000", "100"}}, [&](A& dlg) {
        // The outlet control is a combo box, read back through its first entry.
        auto& box = *static_cast<ui::CComboBox*>(dlg.GetDlgItem(A::IDC_OUTLET));
        ASSERT_EQ(box.GetCount(), 2);
        std::string first;
        box.GetLBText(0, first);
        // outlets() builds each address from its outlet's name, so this ties the shown address to
        // the first entry after sorting.
        EXPECT_EQ(text(dlg, A::IDC_ADDRESS), first + "地址");
        EXPECT_EQ(text(dlg, A::IDC_PICKER_NAME), "李四");
        EXPECT_EQ(text(dlg, A::IDC_ID_TYPE), "身份证");
        EXPECT_EQ(text(dlg, A::IDC_ID_NUMBER), "110101199001011234");
        frame_test::save_picture(dlg, "barter_apply");
    });
}

// A product without a quantity stops 提交 at its cell before the trade gate is asked.
TEST_F(BarterApply, TheBalloonComesBeforeTheGate) {
    // The trade gate refuses from the start, so any gate box would show up.
    online = false;
    run({{"C1", "1000", "100"}}, [&](A& dlg) {
        // B2 has a blank quantity, so its cells are empty.
        dlg.add_products({product("A1", "10", "300", "10", "1"), product("B2", "10", "300", "10", "")});
        dlg.set_product_quantity(1, 0);
        const auto boxes = frame_test::run_answering_here([&] {
            frame_test::click(dlg, ui::IDOK);
            QTest::qWait(30);
        });
        // No box means the gate was never asked. The blank quantity stopped the submit first by
        // opening the editor on its cell.
        EXPECT_TRUE(boxes.empty());
        EXPECT_FALSE(dlg.is_submitting());
        EXPECT_TRUE(dlg.quantity_edit().IsWindowVisible());
        EXPECT_EQ(dlg.edit_row(), 1);
        EXPECT_EQ(dlg.edit_column(), A::QUANTITY_COLUMN);

        // After this call the click gets past the quantity check to the trade gate, which refuses
        // with the offline text from SetUp.
        dlg.set_product_quantity(2, 1);
        const auto gate = frame_test::run_answering_here([&] {
            frame_test::click(dlg, ui::IDOK);
            QTest::qWait(30);
        });
        ASSERT_EQ(gate.size(), 1u);
        EXPECT_EQ(gate[0].text, wrap_message_text("KPA.0202:交易服务网络异常！"));
    });
}

// The worker's checks, in order, each leaving the dialog open.
TEST_F(BarterApply, TheSubmitChecksRefuseInTheirOrder) {
    struct row {
        const char* contact;
        bool tick;
        bool products;
        const char* code;
    };
    // Each row breaks one condition: a blank contact, no ticked contract, or no products. Each
    // expects its own message code.
    for (const row& r : {row{"   ", true, true, "2610"}, row{"139", false, true, "2605"},
                         row{"139", true, false, "2606"}}) {
        run({{"C1", "1000", "100"}}, [&](A& dlg) {
            dlg.GetDlgItem(A::IDC_CONTACT)->SetWindowText(r.contact);
            tick(dlg, 0, r.tick);
            if (r.products) {
                dlg.add_products({product("A1", "10", "300", "10", "1")});
                dlg.set_product_quantity(1, 0);
            }
            const auto boxes = frame_test::run_answering_here([&] {
                frame_test::click(dlg, ui::IDOK);
                // Events are pumped until the submit ends, for up to 5000 ms, so its message box
                // is caught inside this call.
                EXPECT_TRUE(ui_test::serve_until([&] { return !dlg.is_submitting(); }, 5000));
            });
            ASSERT_EQ(boxes.size(), 1u) << r.code;
            EXPECT_EQ(boxes[0].text, frame_test::message_text(r.code));
            // A refused submit leaves the dialog open.
            EXPECT_TRUE(dlg.IsWindowVisible());
        });
    }
}

// The confirmation names the products' weight and amount; Cancel ends the road silently.
TEST_F(BarterApply, TheConfirmationShowsTheProductsWeightAndAmount) {
    // Two contracts totalling 3000 g are ticked. The confirmation below still names the products'
    // 30 g and 9375.00.
    run({{"C1", "1000", "100"}, {"C2", "2000", "100"}}, [&](A& dlg) {
        tick(dlg, 0, true);
        tick(dlg, 1, true);
        dlg.add_products({product("A1", "10", "300.5", "12", "3")});
        const auto boxes = frame_test::run_answering_here(
            [&] {
                frame_test::click(dlg, ui::IDOK);
                EXPECT_TRUE(ui_test::serve_until([&] { return !dlg.is_submitting(); }, 5000));
            },
            ui::IDCANCEL);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  "黄金实物交割信息\n交割重量：30克\n交割金额：9375.00元\n\n是否确认以上实物交割交易？");
        EXPECT_EQ(boxes[0].buttons, "确定|取消");
        // Cancelling the confirmation leaves the dialog open.
        EXPECT_TRUE(dlg.IsWindowVisible());
    });
}

// Prices streaming in while dialogs open and close.
TEST_F(BarterApply, TicksWhileDialogsComeAndGo) {
    std::atomic<bool> stop{false};
    std::atomic<A*> target{nullptr};
    std::mutex target_lock;
    // The feed sends gold ticks as fast as it can. It calls the dialog only while holding
    // target_lock and only when target is set.
    std::thread feed([&] {
        while (!stop) {
            std::lock_guard lock(target_lock);
            if (A* dlg = target.load()) {
                dlg->update_price("XAUCNY", 452.0, 452.5, 2);
            }
        }
    });
    for (int i = 0; i < 5; ++i) {
        A dlg;
        dlg.prices = &prices;
        dlg.contracts_reply = contracts_reply({{"C1", "1000", "100"}, {"C2", "1000", "100"}});
        dlg.base_info_reply = base_info();
        dlg.outlets_reply = outlets();
        {
            std::lock_guard lock(target_lock);
            // The dialog is published before DoModal, so ticks arrive while it is shown.
            target = &dlg;
        }
        frame_test::dialog_script script;
        script.on_next<A>([&](A& shown) {
            // Lets ticks be processed while the dialog is open before it ends.
            QTest::qWait(20);
            shown.EndDialog(ui::IDCANCEL);
        });
        dlg.DoModal();
        // This guard is destroyed before dlg, so target is cleared under the lock. The feed cannot
        // be inside update_price when the dialog is destroyed.
        std::lock_guard lock(target_lock);
        target = nullptr;
    }
    // The feed's loop ends only after every dialog has closed.
    stop = true;
    feed.join();
}

}  // namespace
