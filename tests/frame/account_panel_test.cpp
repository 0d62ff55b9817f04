// The account panel's figures without its window: totals, net value, both available-funds
// figures, the ratio, the risk levels and their log lines, the inactive panel.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "qrx_client/frame/account_panel.h"
#include "tests/frame/frame_test_support.h"

namespace {

// Keeps every set of texts the panel hands to its controls.
class recording_panel : public account_panel {
public:
    // The CNY key gets the display name that the risk lines print in parentheses; any other key
    // gets the other name.
    recording_panel(const std::string& key, fund_book& funds)
        : account_panel(key, key == "CNY" ? "人民币" : "美元", funds) {}
    std::vector<account_panel_texts> shown;

protected:
    // Records every text set the panel pushes, so tests can compare what reached the controls with
    // current_texts.
    void show(const account_panel_texts& texts) override { shown.push_back(texts); }
};

// The balance shown is cash plus exchange balance: 600 + 400 = 1000 in the fixture. Level, points
// and leverage are fixed so that their texts can be checked.
account_fund_record record(double cash, double exchange = 0, double debt = 0) {
    account_fund_record r;
    r.cash_balance = cash;
    r.exchange_balance = exchange;
    r.debt_amount = debt;
    r.customer_level = "VIP";
    r.previous_points = "12";
    r.leverage = 20;
    return r;
}

class AccountPanel : public ::testing::Test {
protected:
    void SetUp() override {
        // Forced close at 100 %, warning at 150 %, margin call at 200 %.
        frame_test::set_risk_thresholds(100, 150, 200);
        // Every test starts from a single CNY record with a balance of 1000.
        funds.replace({{"CNY", record(600, 400)}});
    }

    fund_book funds;
};

TEST_F(AccountPanel, OnePositionOnABalanceOf1000) {
    // Balance 1000 and one position with profit 100, rollover 0 and margin 50 give a net value of
    // 1000 + 100 + 0 = 1100. Available is 1100 - 50 = 1050, and the ratio is 1100 / 50 = 2200 %,
    // above every threshold, so the lamp is 0.
    recording_panel panel("CNY", funds);
    panel.refresh_fund_record();
    panel.update_position("C1", 100, 0, 50);
    // The report says whether the renminbi figures were recomputed and carries any risk-level log
    // line.
    const account_recalc_report report = panel.recalc();

    const account_panel_texts t = panel.current_texts();
    EXPECT_EQ(t.balance, "1000.00");
    EXPECT_EQ(t.floating_profit, "100.00");
    EXPECT_EQ(t.rollover, "0.00");
    EXPECT_EQ(t.net_value, "1100.00");
    EXPECT_EQ(t.margin, "50.00");
    EXPECT_EQ(t.available, "1050.00");
    EXPECT_EQ(t.ratio, "2200.00%");
    EXPECT_EQ(t.leverage, "20");
    EXPECT_EQ(t.customer_level, "VIP");
    EXPECT_EQ(t.points, "12");
    EXPECT_EQ(t.lamp, 0);
    EXPECT_DOUBLE_EQ(panel.available_funds(), 1050);
    // The record leaves positive floating profit out: 1100 - 50 - 100.
    EXPECT_DOUBLE_EQ(funds.find("CNY")->available_funds, 950);
    EXPECT_TRUE(report.renminbi_recomputed);
    EXPECT_TRUE(report.risk_line.empty());
    EXPECT_EQ(panel.shown.back().available, "1050.00") << "the controls get what was computed";
}

TEST_F(AccountPanel, SumsEveryContractAndCountsOnlyGainsAgainstTheRecord) {
    recording_panel panel("CNY", funds);
    panel.refresh_fund_record();
    // C1 is replaced by its second update, so profit is 80 - 30.004 = 49.996, rollover 2.5 - 0.5 =
    // 2 and margin 250 + 300 = 550. Net value 1051.996 shows as 1052.00, available 501.996 as
    // 502.00, and the ratio 1051.996 / 550 as 191.27 %, which is level 1.
    panel.update_position("C1", 100, 1.5, 200);
    panel.update_position("C2", -30.004, -0.5, 300);
    panel.update_position("C1", 80, 2.5, 250);  // replaces C1
    panel.recalc();

    const account_panel_texts t = panel.current_texts();
    EXPECT_EQ(t.floating_profit, "50.00");  // 80 - 30.004
    EXPECT_EQ(t.rollover, "2.00");
    EXPECT_EQ(t.net_value, "1052.00");
    EXPECT_EQ(t.margin, "550.00");
    EXPECT_EQ(t.available, "502.00");
    EXPECT_EQ(t.ratio, "191.27%");
    EXPECT_EQ(t.lamp, 1);
    // The record subtracts only C1's positive profit of 80; C2's loss stays in.
    EXPECT_NEAR(funds.find("CNY")->available_funds, 1052.0 - 0.004 - 550 - 80, 1e-9);
}

TEST_F(AccountPanel, NoPositionsIsLevelZeroWhateverTheRatio) {
    funds.replace({{"CNY", record(0.5)}});  // ratio 50 %, under every threshold
    recording_panel panel("CNY", funds);
    panel.refresh_fund_record();
    // Level 0 comes from having no positions, not from the ratio, which on its own would be forced
    // close.
    panel.recalc();

    const account_panel_texts t = panel.current_texts();
    EXPECT_EQ(t.net_value, "0.50");
    EXPECT_EQ(t.margin, "0.00");
    EXPECT_EQ(t.available, "0.50");
    EXPECT_EQ(t.ratio, "50.00%");
    EXPECT_EQ(t.lamp, 0);
    EXPECT_EQ(panel.reported_risk_level(), 0);
}

TEST(RiskLevel, ThresholdsIncludeEquality) {
    struct level_case {
        double ratio;
        int level;
    };
    const level_case cases[] = {{99, 3},    {100, 3}, {100.01, 2}, {150, 2},
                                {150.5, 1}, {200, 1}, {200.01, 0}, {-10, 3}};
    for (const level_case& c : cases) {
        // The level is 3 at or below the first threshold, 2 up to the second, 1 up to the third
        // and 0 above; a negative ratio is 3.
        EXPECT_EQ(risk_level_of(c.ratio, 100, 150, 200), c.level) << c.ratio;
    }
}

TEST_F(AccountPanel, RatioEqualToTheLiquidationThresholdIsForcedClose) {
    // Net value 1000 on a margin of 1000: exactly 100 %.
    recording_panel panel("CNY", funds);
    panel.refresh_fund_record();
    panel.update_position("C1", 0, 0, 1000);
    const account_recalc_report report = panel.recalc();
    EXPECT_EQ(panel.current_texts().ratio, "100.00%");
    EXPECT_EQ(panel.current_texts().lamp, 3);
    // At exactly 100 % the level is forced close, the top level, and the rise is logged at once.
    EXPECT_EQ(report.risk_line, "账户(人民币)风险级别升级为强平！");
}

TEST_F(AccountPanel, ALevelIsLoggedOncePerRise) {
    recording_panel panel("CNY", funds);
    panel.refresh_fund_record();
    std::vector<std::string> lines;
    // With a net value of 1000, the margin sets the ratio: 800 gives 125 %, 750 about 133 %, 100
    // gives 1000 % and 600 about 166.7 %.
    auto recalc_at_margin = [&](double margin) {
        panel.update_position("C1", 0, 0, margin);
        const account_recalc_report report = panel.recalc();
        if (!report.risk_line.empty()) {
            lines.push_back(report.risk_line);
        }
        return panel.current_texts().lamp;
    };

    EXPECT_EQ(recalc_at_margin(800), 2);  // 125 %
    EXPECT_EQ(recalc_at_margin(750), 2);  // 133 %: the same level, no second line
    ASSERT_EQ(lines.size(), 1U);
    EXPECT_EQ(lines[0], "账户(人民币)风险级别升级为警告！");
    // Falling to level 0 logs nothing, and the next rise to warning is then logged again.
    EXPECT_EQ(recalc_at_margin(100), 0);  // 1000 %
    EXPECT_EQ(recalc_at_margin(800), 2);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[1], "账户(人民币)风险级别升级为警告！");
    // A fall from warning to margin call is logged with the same wording.
    EXPECT_EQ(recalc_at_margin(600), 1);  // 166 %
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(lines[2], "账户(人民币)风险级别升级为加仓！");
}

TEST_F(AccountPanel, OnlyTheRenminbiPanelReportsItsRecalculation) {
    funds.replace({{"CNY", record(1000)}, {"USD", record(200)}});
    recording_panel cny("CNY", funds);
    recording_panel usd("USD", funds);
    cny.refresh_fund_record();
    usd.refresh_fund_record();
    // Only the CNY panel sets renminbi_recomputed. The USD record's available funds equal its
    // balance of 200, since it has no positions.
    EXPECT_TRUE(cny.recalc().renminbi_recomputed);
    EXPECT_FALSE(usd.recalc().renminbi_recomputed);
    EXPECT_DOUBLE_EQ(funds.find("USD")->available_funds, 200);
}

TEST_F(AccountPanel, InactivePanelShowsDashesAndIgnoresPositions) {
    recording_panel usd("USD", funds);  // the session has no US-dollar record
    usd.refresh_fund_record();
    EXPECT_FALSE(usd.is_active());
    // An inactive panel drops positions, so this one is not counted once the record arrives.
    usd.update_position("C9", 500, 0, 10);
    const account_recalc_report report = usd.recalc();

    const account_panel_texts t = usd.current_texts();
    for (const std::string& text :
         {t.balance, t.points, t.customer_level, t.floating_profit, t.rollover, t.net_value,
          t.available, t.margin, t.ratio, t.debt, t.leverage}) {
        EXPECT_EQ(text, "--");
    }
    // Lamp 4 is the no-lamp state, shown here and wherever the ratio is not known.
    EXPECT_EQ(t.lamp, 4);
    EXPECT_FALSE(t.debt_in_red);
    EXPECT_DOUBLE_EQ(usd.available_funds(), 0) << "\"--\" reads as 0";
    EXPECT_FALSE(report.renminbi_recomputed);
    // An inactive panel writes nothing into the fund book, so no USD record appears.
    EXPECT_FALSE(funds.find("USD").has_value());

    // Once the session has the record, the position given while inactive is not there.
    funds.replace({{"USD", record(300)}});
    usd.refresh_fund_record();
    usd.recalc();
    EXPECT_EQ(usd.current_texts().net_value, "300.00");
    EXPECT_EQ(usd.current_texts().margin, "0.00");
}

// A figure that is not a finite number (a balance beyond a double, a profit that could not be
// computed) shows "--", and a ratio that is not one reads as no risk level, never as 正常; the
// level remembered stays for the next readable ratio.
TEST_F(AccountPanel, AFigureThatIsNotANumberShowsDashesAndNoLevel) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct figure_case {
        const char* name;
        account_fund_record funds;
        position_figures position;
        bool with_position;
    };
    // Each case starts at warning: a net value of 1000 + 10 = 1010 on a margin of 990 is about 102
    // %, level 2. The non-finite figures that follow must neither show nor change that level.
    for (const figure_case& c : {
             figure_case{"balance beyond a double", record(inf), {}, false},
             figure_case{"balance not a number", record(nan), {}, true},
             figure_case{"profit not a number", record(1000), {nan, 0, 50}, true},
             figure_case{"infinite loss", record(1000), {-inf, 0, 50}, true},
             figure_case{"margin not a number", record(1000), {10, 0, nan}, true},
         }) {
        SCOPED_TRACE(c.name);
        funds.replace({{"CNY", record(1000)}});
        recording_panel panel("CNY", funds);
        panel.refresh_fund_record();
        panel.update_position("C1", 10, 0, 990);  // 102 %: warning
        panel.recalc();
        ASSERT_EQ(panel.reported_risk_level(), 2);
        // The position is cleared and fed again only where the case has one, so the balance-only
        // cases run with no positions.
        funds.replace({{"CNY", c.funds}});
        panel.refresh_fund_record();
        panel.clear_positions();
        if (c.with_position) {
            panel.update_position("C1", c.position.floating_profit, c.position.rollover_interest,
                                  c.position.margin);
        }
        panel.recalc();
        const account_panel_texts t = panel.current_texts();
        EXPECT_EQ(t.ratio, "--");
        EXPECT_EQ(t.lamp, 4);
        EXPECT_EQ(panel.reported_risk_level(), 2);
        EXPECT_TRUE(std::isnan(funds.find("CNY")->available_funds)) << "not known, not 0";
        for (const std::string& text :
             {t.balance, t.floating_profit, t.net_value, t.available, t.margin, t.ratio}) {
            EXPECT_EQ(text.find("nan"), std::string::npos) << text;
            EXPECT_EQ(text.find("inf"), std::string::npos) << text;
        }
    }
}

TEST_F(AccountPanel, AvailableFundsIsZeroBeforeTheFirstRecalculation) {
    recording_panel panel("CNY", funds);
    panel.refresh_fund_record();
    // available_funds stays 0 until recalc runs, while refresh_fund_record already fills the texts
    // from the record.
    EXPECT_DOUBLE_EQ(panel.available_funds(), 0);
    EXPECT_EQ(panel.current_texts().balance, "1000.00");
}

TEST_F(AccountPanel, DebtIsRedUnlessItReadsZero) {
    struct debt_case {
        double debt;
        const char* text;
        bool red;
    };
    // Debt is red exactly when its two-decimal text is not "0.00": 0.001 rounds to zero and stays
    // plain, and a negative debt is red.
    const debt_case cases[] = {
        {0, "0.00", false}, {0.001, "0.00", false}, {0.01, "0.01", true}, {-5, "-5.00", true}};
    for (const debt_case& c : cases) {
        funds.replace({{"CNY", record(100, 0, c.debt)}});
        recording_panel panel("CNY", funds);
        panel.refresh_fund_record();
        EXPECT_EQ(panel.current_texts().debt, c.text);
        EXPECT_EQ(panel.current_texts().debt_in_red, c.red) << c.text;
    }
}

TEST_F(AccountPanel, ReactivatedPanelComparesWithTheLevelItHadAndShowsIt) {
    recording_panel panel("CNY", funds);
    panel.refresh_fund_record();
    // A margin of 800 on a net value of 1000 is 125 %, a warning, logged once here.
    panel.update_position("C1", 0, 0, 800);
    EXPECT_FALSE(panel.recalc().risk_line.empty());

    // An empty book makes the panel inactive, but the position fed while it was active is kept.
    funds.replace({});
    panel.refresh_fund_record();
    panel.recalc();
    EXPECT_EQ(panel.current_texts().lamp, 4);
    EXPECT_EQ(panel.reported_risk_level(), 2) << "the remembered level stays";

    funds.replace({{"CNY", record(1000)}});
    panel.refresh_fund_record();
    // The same 125 % comes back, equal to the remembered level 2, so no line is logged and the
    // lamp shows that level again.
    const account_recalc_report report = panel.recalc();
    EXPECT_TRUE(report.risk_line.empty()) << "the level was reported before";
    EXPECT_EQ(panel.current_texts().lamp, 2);
}

// After a holdings reply that could not be read, the panel knows its funds but not the
// positions: what depends on them is "--" with no lamp, and what is available is not known,
// until a new set of positions begins.
TEST_F(AccountPanel, UnknownPositionsShowNoFigureThatDependsOnThem) {
    recording_panel panel("CNY", funds);
    panel.refresh_fund_record();
    panel.recalc();
    ASSERT_EQ(panel.current_texts().lamp, 0);

    // forget_positions marks the positions as unknown. Every figure built from them becomes "--"
    // and the record's available funds become NaN, while the balance and leverage still show.
    panel.forget_positions();
    const account_recalc_report report = panel.recalc();
    account_panel_texts t = panel.current_texts();
    for (const std::string* text :
         {&t.floating_profit, &t.rollover, &t.net_value, &t.available, &t.margin, &t.ratio}) {
        EXPECT_EQ(*text, "--");
    }
    EXPECT_EQ(t.lamp, 4);
    EXPECT_EQ(t.balance, "1000.00");
    EXPECT_EQ(t.leverage, "20");
    EXPECT_DOUBLE_EQ(panel.available_funds(), 0);
    EXPECT_TRUE(std::isnan(funds.find("CNY")->available_funds)) << "not known, not 0";
    EXPECT_TRUE(report.renminbi_recomputed);
    // Updates after forgetting are ignored until clear_positions starts a new set.
    panel.update_position("C1", 100, 0, 50);  // a quote on a row the page still shows
    panel.recalc();
    EXPECT_EQ(panel.current_texts().net_value, "--");

    // clear_positions begins a new known set, so the same update now gives a net value of 1100 and
    // a ratio of 2200 % again.
    panel.clear_positions();
    panel.update_position("C1", 100, 0, 50);
    panel.recalc();
    t = panel.current_texts();
    EXPECT_EQ(t.net_value, "1100.00");
    EXPECT_EQ(t.ratio, "2200.00%");
    EXPECT_EQ(t.lamp, 0);
}

// Funds that could not be read show nothing, yet the positions go on being followed, so the
// next readable funds show the figures of the positions fed meanwhile.
TEST_F(AccountPanel, UnreadableFundsShowDashesAndKeepFollowingThePositions) {
    recording_panel panel("CNY", funds);
    panel.refresh_fund_record();
    // set_unreadable marks the book's funds as unreadable, so the panel shows dashes but still
    // takes the position below.
    funds.set_unreadable();
    panel.refresh_fund_record();
    panel.clear_positions();
    panel.update_position("C1", 100, 0, 50);
    panel.recalc();
    const account_panel_texts t = panel.current_texts();
    for (const std::string* text : {&t.balance, &t.net_value, &t.ratio, &t.leverage, &t.debt}) {
        EXPECT_EQ(*text, "--");
    }
    EXPECT_EQ(t.lamp, 4);

    funds.replace({{"CNY", record(1000)}});
    panel.refresh_fund_record();
    panel.recalc();
    // 1000 + 100 = 1100: the position fed while the funds were unreadable is counted.
    EXPECT_EQ(panel.current_texts().net_value, "1100.00");
    EXPECT_EQ(panel.current_texts().lamp, 0);
}

// One account whose record could not be read shows "--" and follows its positions; the other
// account shows its figures, and drops positions only an inactive panel gets.
TEST_F(AccountPanel, AnUnknownAccountShowsDashesAndTheOtherItsFigures) {
    // The second argument names accounts whose records could not be read. CNY is unreadable, USD
    // has a record and EUR has none, so the three panels treat the same position differently.
    funds.replace({{"USD", record(300)}}, {"CNY"});
    recording_panel cny("CNY", funds);
    recording_panel usd("USD", funds);
    recording_panel eur("EUR", funds);
    for (account_panel* panel : {&cny, &usd, &eur}) {
        panel->refresh_fund_record();
        panel->clear_positions();
        panel->update_position("C1", 100, 0, 50);
        panel->recalc();
    }
    account_panel_texts t = cny.current_texts();
    for (const std::string* text : {&t.balance, &t.net_value, &t.ratio, &t.leverage, &t.debt}) {
        EXPECT_EQ(*text, "--");
    }
    EXPECT_EQ(t.lamp, 4);
    t = usd.current_texts();
    EXPECT_EQ(t.balance, "300.00");
    // 300 + 100 = 400: the active panel counts the position.
    EXPECT_EQ(t.net_value, "400.00");
    EXPECT_EQ(t.leverage, "20");

    funds.replace({{"CNY", record(1000)}, {"EUR", record(1000)}});
    for (account_panel* panel : {&cny, &eur}) {
        panel->refresh_fund_record();
        panel->recalc();
    }
    EXPECT_EQ(cny.current_texts().net_value, "1100.00") << "the position followed meanwhile";
    // EUR was inactive when fed, so it dropped the position and shows only its balance; CNY was
    // unreadable and kept it.
    EXPECT_EQ(eur.current_texts().net_value, "1000.00") << "an absent account followed none";
}

}  // namespace
