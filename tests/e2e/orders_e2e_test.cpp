// The list pages end to end: pending orders placed through the program's order dialogs,
// listed, modified from their rate cell and cancelled on the pending-order page; positions
// opened, closed from the holdings page one by one and all of one account from the toolbar,
// then found on 平仓历史 and exported; the account panels after those closes, after a delivery
// application and after a pending order carried out by the price; a held product whose quotes
// do not come, or come at 0; a cancel under way when the session ends (e2e_client's page
// scripts against a child test server).

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qrx_client/foundation/texts/shared_constants.h"
#include "tests/e2e/e2e_fixture.h"
#include "tools/testserver/quote_book.h"

namespace {

using e2e::count_of;
using e2e::EndToEnd;
using e2e::in_order;
using e2e::lines_from;
using e2e::rest_of;
using e2e::split;

std::string all_of(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) {
        all += line + "\n";
    }
    return all;
}

// The cells of the lines that start with `prefix`, in order.
std::vector<std::vector<std::string>> cells_of(const std::vector<std::string>& lines,
                                               const std::string& prefix) {
    std::vector<std::vector<std::string>> out;
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0) {
            out.push_back(split(line.substr(prefix.size()), '|'));
        }
    }
    return out;
}

// The value of `field` in a request target's query.
std::string query_value(const std::string& target, const std::string& field) {
    const std::size_t at = target.find(field + "=");
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t begin = at + field.size() + 1;
    return target.substr(begin, target.find('&', begin) - begin);
}

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// The balances of the "funds <account> <shown>|<server's>" lines, in order: each panel's
// figure as shown, after checking that it is the server's.
std::vector<std::pair<std::string, double>> shown_balances(const std::vector<std::string>& lines) {
    std::vector<std::pair<std::string, double>> out;
    for (const auto& funds : cells_of(lines, "funds ")) {
        EXPECT_EQ(funds.size(), 2u);
        if (funds.size() != 2 || funds[0].size() < 4) {
            continue;
        }
        const std::string shown = funds[0].substr(4);
        EXPECT_EQ(shown, funds[1]) << funds[0];
        EXPECT_FALSE(funds[1].empty()) << funds[0];
        out.emplace_back(funds[0].substr(0, 3), std::atof(shown.c_str()));
    }
    return out;
}

class PageFlows : public EndToEnd {
protected:
    std::map<std::string, std::string> script_env(const std::string& script) {
        const std::filesystem::path pictures = std::filesystem::path(QRX_BIN_DIR) / "pictures";
        std::filesystem::create_directories(pictures);
        return env({{"QRX_E2E_TRADE", script},
                    {"QRX_E2E_PICTURES", pictures.string()},
                    {"QRX_E2E_EXPORT", (folder_ / "history.csv").string()}});
    }

    // Runs the script to its end, which it must reach with no trade failed, with `more` in the
    // client's environment; its lines.
    void run_script(const std::string& script, std::vector<std::string>& lines,
                    const std::map<std::string, std::string>& more = {}) {
        std::map<std::string, std::string> variables = script_env(script);
        variables.insert(more.begin(), more.end());
        probe_process client(QRX_E2E_CLIENT, {}, variables);
        lines = all_lines(client);
        ASSERT_EQ(count_of(lines, "trade failed"), 0) << all_of(lines);
        ASSERT_EQ(count_of(lines, "trade done"), 1) << all_of(lines);
    }

    // A short GBPUSD and a long EURUSD position held by the customer the client logs in as.
    void hold_gbpusd_and_eurusd() {
        for (const char* position : {"product=GBPUSD&side=B", "product=EURUSD&side=O"}) {
            ASSERT_EQ(
                control(std::string("/testctl/seed?customer=8880001&kind=positions&count=1&") +
                        position)["jsontype"]
                    .asString(),
                "1");
        }
    }

    std::vector<std::string> targets(const std::string& path) {
        std::vector<std::string> out;
        for (const std::string& target : requested()) {
            if (target.rfind(path, 0) == 0) {
                out.push_back(target);
            }
        }
        return out;
    }
};

// Command 235 places a sell above the pinned price, command 239 a buy below it with both
// conditions; the page lists both with the rates typed; the open order's rate cell opens
// 开仓挂单修改 with the row's values, whose new rate the reloaded page shows; 撤销 of the
// combined order asks, cancels, logs, shows its receipt and reloads without it.
TEST_F(PageFlows, PendingOrdersArePlacedListedModifiedAndCancelledThroughThePage) {
    probe_process client(QRX_E2E_CLIENT, {}, script_env("pending"));
    const std::vector<std::string> lines = all_lines(client);
    const std::string all = all_of(lines);
    ASSERT_EQ(count_of(lines, "trade failed"), 0) << all;
    ASSERT_EQ(count_of(lines, "trade done"), 1) << all;

    const std::string open_rate = rest_of(lines, "order sent 开仓挂单 ");
    const std::vector<std::string> combined_rates =
        split(rest_of(lines, "order sent 组合挂单 "), '|');
    ASSERT_EQ(combined_rates.size(), 3u) << all;
    EXPECT_TRUE(in_order(lines, {"order sent 开仓挂单 ", "log 1 开仓挂单（EURUSD，卖，",
                                 "trade receipt ", "order sent 组合挂单 ",
                                 "log 1 组合挂单（EURUSD，", "trade receipt ", "order row "}))
        << all;

    // The page after both: one row each, the rates of the kind and 撤销.
    const auto listed = cells_of(lines_from(lines, "order row "), "order row ");
    ASSERT_GE(listed.size(), 2u) << all;
    const std::vector<std::string>* open = nullptr;
    const std::vector<std::string>* combined = nullptr;
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(listed[i].size(), 10u) << all;
        (listed[i][2] == "开仓挂单" ? open : combined) = &listed[i];
    }
    ASSERT_TRUE(open != nullptr && combined != nullptr) << all;
    EXPECT_EQ((std::vector<std::string>{(*open)[3], (*open)[4], (*open)[6], (*open)[7], (*open)[8],
                                        (*open)[9]}),
              (std::vector<std::string>{"EURUSD", "卖", open_rate, "", "", "撤销"}));
    EXPECT_EQ(
        (std::vector<std::string>{(*combined)[2], (*combined)[3], (*combined)[4], (*combined)[6],
                                  (*combined)[7], (*combined)[8], (*combined)[9]}),
        (std::vector<std::string>{"组合挂单", "EURUSD", "买", combined_rates[0], combined_rates[1],
                                  combined_rates[2], "撤销"}));

    // The modify dialog opened with the row's number, pair, side, lots and rate; OK sent the
    // new rate and the reloaded page shows it.
    const std::string number = (*open)[0];
    EXPECT_EQ(rest_of(lines, "order modify "),
              number + "|EURUSD|卖|" + (*open)[5] + "|" + open_rate)
        << all;
    const std::string moved = rest_of(lines, "order sent 开仓挂单修改 ");
    EXPECT_NE(moved, open_rate);
    EXPECT_TRUE(in_order(lines, {"order modify ", "log 1 开仓挂单修改（EURUSD，", "trade receipt ",
                                 "order modified " + number + " " + moved}))
        << all;

    // 撤销: the question, one cancel, its log line, the receipt, the row gone.
    const std::string cancelled = (*combined)[0];
    EXPECT_TRUE(in_order(lines, {"order modified ", "message 挂单号：" + cancelled,
                                 "log 1 挂单撤销（" + cancelled + "）", "trade receipt ",
                                 "order gone " + cancelled}))
        << all;
    const auto left = cells_of(lines_from(lines, "order gone "), "order row ");
    ASSERT_EQ(left.size(), 1u) << all;
    EXPECT_EQ(left[0][0], number);
    EXPECT_EQ(left[0][6], moved);

    // At the server: one modification of the open order with its new trigger, one cancel of
    // the combined order.
    const std::vector<std::string> updates = targets(PATH_UPDATE_OR);
    ASSERT_EQ(updates.size(), 2u) << ::testing::PrintToString(updates);
    EXPECT_EQ(query_value(updates[0], "sequence"), number);
    EXPECT_EQ(query_value(updates[0], "type"), "1");
    EXPECT_DOUBLE_EQ(std::atof(query_value(updates[0], "payOffRate1").c_str()),
                     std::atof(moved.c_str()));
    EXPECT_EQ(query_value(updates[1], "sequence"), cancelled);
    EXPECT_EQ(query_value(updates[1], "type"), "0");
}

// Four positions opened by command 236 appear on the holdings page; one of gold closes from
// its close rate; the toolbar's close-all of the dollar account closes both dollar positions
// and lists them; 平仓历史's 查 询 (当日) then finds the three closes, and its export writes
// them under their accounts.
TEST_F(PageFlows, PositionsCloseFromTheHoldingsPageAndShowInTheHistoryAndItsExport) {
    const std::string day = today();
    probe_process client(QRX_E2E_CLIENT, {}, script_env("holdings"));
    const std::vector<std::string> lines = all_lines(client);
    const std::string all = all_of(lines);
    ASSERT_EQ(count_of(lines, "trade failed"), 0) << all;
    ASSERT_EQ(count_of(lines, "trade done"), 1) << all;

    // The opened positions, 人民币账户's first.
    const auto held = cells_of(lines, "hold row ");
    ASSERT_GE(held.size(), 4u) << all;
    std::vector<std::string> pairs;
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(held[i].size(), 13u) << all;
        pairs.push_back(held[i][2]);
    }
    EXPECT_EQ(pairs[0], "XAUCNY");
    EXPECT_EQ(pairs[1], "XAUCNY");
    EXPECT_EQ(std::multiset<std::string>(pairs.begin() + 2, pairs.end()),
              (std::multiset<std::string>{"EURUSD", "GBPUSD"}));

    // The instant close from the first gold row's close rate, with the row's values.
    const std::vector<std::string>& gold = held[0];
    const std::string closing_side = gold[3] == "买" ? "卖" : "买";
    EXPECT_EQ(rest_of(lines, "hold close "),
              gold[0] + "|XAUCNY|" + gold[3] + "|" + closing_side + "|" + gold[9] + "|" + gold[4])
        << all;
    EXPECT_TRUE(in_order(lines, {"hold close ", "log 1 即时平仓（XAUCNY，", "trade receipt ",
                                 "hold gone " + gold[0]}))
        << all;

    // After each close the panels show the balances the server now reports, with nothing
    // else asked of the client.
    EXPECT_EQ(shown_balances(lines).size(), 4u) << all;
    EXPECT_TRUE(in_order(lines, {"hold gone ", "funds CNY ", "funds USD ", "hold left ",
                                 "funds CNY ", "funds USD "}))
        << all;

    // Close all of the dollar account: both questions, both closed, their log lines, the list,
    // then the holdings page with the other gold position only.
    std::set<std::string> dollars{held[2][0], held[3][0]};
    EXPECT_TRUE(
        in_order(lines, {"hold gone ", "message KPA.1401:", "message KPA.1402:", "log 1 全部平仓（",
                         "log 1 全部平仓（", "close all ", "close all ", "hold left 1"}))
        << all;
    std::set<std::string> listed;
    for (const auto& result : cells_of(lines, "close all ")) {
        ASSERT_EQ(result.size(), 2u) << all;
        EXPECT_EQ(result[1], "平仓成功");
        listed.insert(result[0]);
    }
    EXPECT_EQ(listed, dollars);
    const auto left = cells_of(lines_from(lines, "hold left "), "hold row ");
    ASSERT_EQ(left.size(), 1u) << all;
    EXPECT_EQ(left[0][0], held[1][0]);

    // 平仓历史 (当日): the three closes, the gold one under 人民币账户 first.
    if (today() != day) {
        GTEST_SKIP() << "the day changed while the client ran: today's closes moved";
    }
    const auto history = cells_of(lines, "history row ");
    ASSERT_EQ(history.size(), 3u) << all;
    EXPECT_EQ(history[0][0], gold[0]);
    EXPECT_EQ(history[0][7], "即时平仓");
    std::set<std::string> closed_dollars;
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(history[i].size(), 11u) << all;
        EXPECT_EQ(history[i][4].substr(0, day.size()), day) << all;
        if (i > 0) {
            EXPECT_EQ(history[i][7], "全部平仓");
            closed_dollars.insert(history[i][0]);
        }
    }
    EXPECT_EQ(closed_dollars, dollars);
    const std::vector<std::string> queries = targets(PATH_CON_QUERY);
    ASSERT_EQ(queries.size(), 1u);
    EXPECT_EQ(query_value(queries[0], "isToday"), "Y");

    // The export: the header, each account's section with its rows, the closing line.
    EXPECT_TRUE(in_order(lines, {"history row ", "message KPA.1806:", "history exported"})) << all;
    std::ifstream in(folder_ / "history.csv", std::ios::binary);
    const std::string file{std::istreambuf_iterator<char>(in), {}};
    const std::size_t cny = file.find("\r\n人民币账户\r\n");
    const std::size_t usd = file.find("\r\n美元账户\r\n");
    ASSERT_NE(cny, std::string::npos) << file;
    ASSERT_NE(usd, std::string::npos) << file;
    EXPECT_EQ(file.rfind(",合约号,货币对,买卖方向,", 0), 0u) << file;
    EXPECT_LT(cny, file.find(gold[0]));
    EXPECT_LT(file.find(gold[0]), usd);
    for (const std::string& contract : dollars) {
        EXPECT_GT(file.find(contract), usd) << contract;
    }
    EXPECT_NE(file.find("以上信息并不作为"), std::string::npos);
}

// One lot of gold bought and delivered from the toolbar's application: after its receipt
// closes, the holdings page the application queries again no longer lists the contract, and
// the panels show the renminbi balance the server now reports, less the processing fees,
// with nothing else asked of the client.
TEST_F(PageFlows, AfterADeliveryApplicationThePanelsShowTheServersNewBalance) {
    probe_process client(QRX_E2E_CLIENT, {}, script_env("delivery"));
    const std::vector<std::string> lines = all_lines(client);
    const std::string all = all_of(lines);
    ASSERT_EQ(count_of(lines, "trade failed"), 0) << all;
    ASSERT_EQ(count_of(lines, "trade done"), 1) << all;
    EXPECT_TRUE(
        in_order(lines, {"funds CNY ", "delivery product ", "message KPA.2620:", "message ",
                         "log 1 黄金实物交割申请（交割编号：", "delivery receipt 合约重量：1000克",
                         "delivery gone ", "funds CNY "}))
        << all;
    // The confirmation named what is delivered.
    EXPECT_EQ(count_of(lines, "交割重量："), 1) << all;
    EXPECT_EQ(targets(PATH_PHY_DEV).size(), 1u);

    const auto balances = shown_balances(lines);
    ASSERT_EQ(balances.size(), 4u) << all;
    EXPECT_EQ(balances[0].first, "CNY");
    EXPECT_EQ(balances[2].first, "CNY");
    EXPECT_LT(balances[2].second, balances[0].second) << all;
    EXPECT_EQ(balances[3].second, balances[1].second) << all;
}

// A combined order that the price carries out, opening at its rate and closing at its
// take-profit at the server: once the customer refreshes the pending-order page, which no
// longer lists it, the panels show the dollar balance the server now reports, with its gain.
TEST_F(PageFlows, AfterAPendingOrderCarriedOutByThePriceThePanelsShowTheServersNewBalance) {
    probe_process client(QRX_E2E_CLIENT, {}, script_env("triggered"));
    const std::vector<std::string> lines = all_lines(client);
    const std::string all = all_of(lines);
    ASSERT_EQ(count_of(lines, "trade failed"), 0) << all;
    ASSERT_EQ(count_of(lines, "trade done"), 1) << all;
    EXPECT_TRUE(in_order(lines, {"order sent 组合挂单 ", "trade receipt ", "funds CNY ",
                                 "funds USD ", "order carried out ", "funds CNY ", "funds USD "}))
        << all;
    const std::vector<std::string> rates = split(rest_of(lines, "order carried out "), '|');
    ASSERT_EQ(rates.size(), 2u) << all;
    EXPECT_EQ(rates[0], split(rest_of(lines, "order sent 组合挂单 "), '|')[0]);

    const auto balances = shown_balances(lines);
    ASSERT_EQ(balances.size(), 4u) << all;
    EXPECT_EQ(balances[1].first, "USD");
    EXPECT_EQ(balances[3].first, "USD");
    EXPECT_GT(balances[3].second, balances[1].second) << all;
    EXPECT_EQ(balances[2].second, balances[0].second) << all;
}

// GBPUSD is held and 即时平仓 is open from its holdings row when the bank ends the session: the
// test server answers the next notice poll with 9999. The dialog goes without the close being
// sent, the session's message shows once, and the frame goes without asking (no KPA.2301) to
// the login of the client started again with "RELOGIN", whose login goes through to the
// quotes; that client then closes as the customer would.
TEST_F(PageFlows, ASessionEndedWhileAnInstantCloseIsOpenSendsNoCloseAndTheClientLogsInAgain) {
    ASSERT_NO_FATAL_FAILURE(hold_gbpusd_and_eurusd());
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(run_script(
        "session_ended", lines, {{"QRX_E2E_NOTICE_MS", "500"}, {"QRX_E2E_CLOSE", "relogin"}}));
    const std::string all = all_of(lines);
    EXPECT_TRUE(in_order(
        lines, {"quotes online", "session close GBPUSD", "message 会话已失效", "exit",
                "login shown", "login submitted", "quotes online", "message KPA.2301", "exit"}))
        << all;
    EXPECT_EQ(count_of(lines, "message 会话已失效"), 1) << all;
    EXPECT_EQ(count_of(lines, "2301"), 1) << all;
    EXPECT_EQ(targets(PATH_INS_CLOSE), std::vector<std::string>{}) << all;
}

// Whether a line of the client's log, in the log folder of its data folder under `home`, holds
// `text`.
bool in_client_log(const std::filesystem::path& home, const std::string& text) {
    const std::filesystem::path folder = home / "data" / "qrx" / "log";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string file{std::istreambuf_iterator<char>(in), {}};
        if (file.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// GBPUSD has a pending open order, 撤销 is confirmed on the pending-order page with its reply
// held 8 s at the test server, and the next notice poll answers 9999. The client waits for the
// cancel: its outcome shows (its receipt) or is logged before the session's message, which
// shows once. The first client ends without a crash within the held time and a few seconds, the
// client started again with "RELOGIN" logs in, and its pending-order page no longer lists the
// order, which was cancelled once.
TEST_F(PageFlows, ACancelUnderWayWhenTheSessionEndsIsWaitedForAndTheNewLoginNoLongerListsIt) {
    // Seven orders: the seventh is GBPUSD's open order.
    ASSERT_EQ(control("/testctl/seed?customer=8880001&kind=orders&count=7")["jsontype"].asString(),
              "1");
    std::map<std::string, std::string> variables = script_env("cancel_session_ended");
    variables.insert({{"QRX_E2E_NOTICE_MS", "500"}, {"QRX_E2E_RELOGIN_TRADE", "relogin_orders"}});
    probe_process client(QRX_E2E_CLIENT, {}, variables);
    // When the cancel reached the server and when the first client's shutdown ran.
    std::optional<std::chrono::steady_clock::time_point> sent_at, exit_at;
    while (const std::optional<std::string> line = client.next_line(e2e::patience)) {
        if (!sent_at && line->rfind("cancel sent ", 0) == 0) {
            sent_at = std::chrono::steady_clock::now();
        } else if (sent_at && !exit_at && *line == "exit") {
            exit_at = std::chrono::steady_clock::now();
        }
    }
    EXPECT_EQ(client.finish(e2e::patience), 0) << "the first client ended without a crash";
    const std::vector<std::string>& lines = client.lines();
    const std::string all = all_of(lines);
    ASSERT_EQ(count_of(lines, "trade failed"), 0) << all;
    ASSERT_EQ(count_of(lines, "trade done"), 2) << all;
    const std::string number = rest_of(lines, "cancel sent ");
    ASSERT_FALSE(number.empty()) << all;

    // The cancel's outcome, then the session's message once, the first client's end and the new
    // login, whose page the client then closes as the customer would.
    const std::string session_ended = "message 会话已失效";
    const std::string outcome_log = "挂单撤销（" + number + "）";
    const std::vector<std::string> after_sent = lines_from(lines, "cancel sent ");
    EXPECT_TRUE(in_order(after_sent, {"cancel sent ", "trade receipt ", session_ended}) ||
                in_order(after_sent, {"cancel sent ", "log 1 " + outcome_log, session_ended}) ||
                in_client_log(folder_, outcome_log))
        << all;
    EXPECT_TRUE(in_order(after_sent,
                         {"cancel sent ", session_ended, "exit", "login shown", "login submitted",
                          "quotes online", "order row ", "message KPA.2301", "exit"}))
        << all;
    EXPECT_EQ(count_of(lines, session_ended), 1) << all;
    ASSERT_TRUE(sent_at && exit_at) << all;
    EXPECT_LE(*exit_at - *sent_at, std::chrono::seconds(8 + 5)) << all;

    const auto listed = cells_of(lines_from(after_sent, "login submitted"), "order row ");
    EXPECT_FALSE(listed.empty()) << all;
    for (const auto& row : listed) {
        EXPECT_NE(row.at(0), number) << all;
    }
    const std::vector<std::string> cancels = targets(PATH_UPDATE_OR);
    ASSERT_EQ(cancels.size(), 1u) << ::testing::PrintToString(cancels);
    EXPECT_EQ(query_value(cancels[0], "sequence"), number);
    EXPECT_EQ(query_value(cancels[0], "type"), "0");
}

// GBPUSD is held and 平仓挂单 is opened from its holdings row with a stop-loss; the test server
// answers the order 9999, and the page's refresh after it 9999 too. The session's message shows
// once and stands until its OK (the client answers it a second after it showed), and so does
// the page's own message of its refused refresh, where it shows; then the client starts once
// again for a new login, whose login goes through to the quotes, and the order reached the
// server once.
TEST_F(PageFlows, ASessionEndedByAnOrderAndThePagesRefreshShowsItsMessageOnceUntilItsOk) {
    ASSERT_NO_FATAL_FAILURE(hold_gbpusd_and_eurusd());
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(
        run_script("session_ended_order", lines,
                   {{"QRX_E2E_CLOSE", "relogin"}, {"QRX_E2E_HOLD", "会话已失效"}}));
    const std::string all = all_of(lines);
    EXPECT_TRUE(in_order(lines, {"quotes online", "session order GBPUSD", "message 会话已失效",
                                 "message stood", "exit", "login shown", "login submitted",
                                 "quotes online", "message KPA.2301", "exit"}))
        << all;
    // The frame's message, and at most the holdings page's own: the page shows its refresh's
    // refusal as well, once the frame is told (the holdings page's tests). Nothing is taken
    // away while the session is on; the page's may go with the frame once the session's
    // message was answered.
    const int told = count_of(lines, "message 会话已失效");
    EXPECT_GE(told, 1) << all;
    EXPECT_LE(told, 2) << all;
    EXPECT_EQ(count_of(lines, "message taken away"), 0) << all;
    EXPECT_GE(count_of(lines, "message stood"), 1) << all;
    EXPECT_EQ(count_of(lines, "message stood") + count_of(lines, "message ended with the session"),
              told)
        << all;
    // The first client's login, and the one of the client it started again.
    EXPECT_EQ(count_of(lines, "login shown"), 2) << all;
    EXPECT_EQ(targets(PATH_OR_CLOSE).size(), 1u) << all;
}

// Whether a cell or a panel's figure is a number: "1.2650", "-12.00", "5758.75%".
bool is_number(const std::string& text) {
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end != text.c_str() && (*end == '\0' || std::string(end) == "%");
}

// The lines of a script that takes GBPUSD's prices away: `gone` the prefix of GBPUSD's row and
// the dollar panel while they are away, "priced " once they are back. GBPUSD's row is listed,
// its close rate and floating profit "--", and the dollar panel shows no figure made from it:
// floating profit, net value, available funds and ratio "--", the lamp at no level; its first
// price then brings the row's and the panel's figures.
void expect_no_figures_until_priced(const std::vector<std::string>& lines,
                                    const std::string& gone) {
    const std::string all = all_of(lines);
    // The lamp's label when it shows no level.
    const std::string no_level = "未开通";

    const std::vector<std::string> unpriced = split(rest_of(lines, gone + "row "), '|');
    ASSERT_EQ(unpriced.size(), 13u) << all;
    EXPECT_EQ(unpriced[2], "GBPUSD");
    EXPECT_EQ(unpriced[3], "卖");
    EXPECT_EQ(unpriced[5], "--") << all;
    EXPECT_EQ(unpriced[8], "--") << all;
    const std::vector<std::string> unpriced_panel = split(rest_of(lines, gone + "panel USD "), '|');
    ASSERT_EQ(unpriced_panel.size(), 6u) << all;
    EXPECT_EQ(std::vector<std::string>(unpriced_panel.begin(), unpriced_panel.begin() + 5),
              (std::vector<std::string>{"--", "--", "--", "--", no_level}))
        << all;
    // The panel knows its positions: only what a price makes is missing.
    EXPECT_TRUE(is_number(unpriced_panel[5]) && std::atof(unpriced_panel[5].c_str()) > 0) << all;

    EXPECT_TRUE(in_order(lines, {gone + "panel USD ", "priced row ", "priced panel USD "})) << all;
    const std::vector<std::string> priced = split(rest_of(lines, "priced row "), '|');
    ASSERT_EQ(priced.size(), 13u) << all;
    EXPECT_EQ(priced[0], unpriced[0]);
    EXPECT_TRUE(is_number(priced[5]) && is_number(priced[8])) << all;
    // The close rate is GBPUSD's price, which moves within a tenth of where it started.
    const double start = qrx::testserver::find_product("GBPUSD")->start_mid;
    EXPECT_NEAR(std::atof(priced[5].c_str()), start, start / 10 + 0.01) << all;
    const std::vector<std::string> priced_panel = split(rest_of(lines, "priced panel USD "), '|');
    ASSERT_EQ(priced_panel.size(), 6u) << all;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(is_number(priced_panel[i])) << all;
    }
    EXPECT_NE(priced_panel[4], no_level) << all;
}

// As expect_no_figures_until_priced, with an instant close of GBPUSD tried while its figures
// read "--": the dialog opened without a close rate, the client refused the close with its
// message, and the dialog stayed, 确定 enabled.
void expect_close_refused_until_priced(const std::vector<std::string>& lines,
                                       const std::string& gone) {
    expect_no_figures_until_priced(lines, gone);
    EXPECT_TRUE(in_order(
        lines, {gone + "panel USD ", gone + "close --", "message KPA.2501:GBPUSD产品价格异常！",
                gone + "close idle 1 1", "priced row "}))
        << all_of(lines);
}

// GBPUSD, held short, is left out of the quote feed from before the login, so no quote of it
// reaches this client, whose data folder is new; EURUSD, held long, is quoted. Once the feed
// carries GBPUSD again, its first quote brings the row's and the panel's figures.
TEST_F(PageFlows, AHeldProductWithoutAQuoteShowsNoFiguresUntilItsFirstQuote) {
    ASSERT_NO_FATAL_FAILURE(hold_gbpusd_and_eurusd());
    leave_out_of_feed("GBPUSD");
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(run_script("unpriced", lines));
    EXPECT_EQ(rest_of(lines, "unpriced quote "), "0") << all_of(lines);
    expect_no_figures_until_priced(lines, "unpriced ");
}

// Both positions priced, GBPUSD's row with its figures; then the feed pushes GBPUSD at 0, which
// is no price: its row and the dollar panel lose what they made from it, as for a product never
// quoted, until its prices return.
TEST_F(PageFlows, AHeldProductPushedAtZeroShowsNoFiguresUntilItsPricesReturn) {
    ASSERT_NO_FATAL_FAILURE(hold_gbpusd_and_eurusd());
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(run_script("zeroed", lines));
    expect_no_figures_until_priced(lines, "zeroed ");
}

// The feed pushes GBPUSD, held short, with its ask alone at 0 and its bid as it stands: half a
// quote is no price either, though its spread added to the 0 would make a customer buy price
// above 0. The row and the dollar panel lose what they made from GBPUSD, and an instant close
// from the row is refused by the client with its message, the dialog left open, and never
// reaches the server; once GBPUSD's prices return, the position is still held and its figures
// come back.
TEST_F(PageFlows, AHeldProductPushedWithItsAskAtZeroShowsNoFiguresAndIsNotClosed) {
    ASSERT_NO_FATAL_FAILURE(hold_gbpusd_and_eurusd());
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(run_script("ask_zeroed", lines));
    expect_close_refused_until_priced(lines, "zeroed ");
    EXPECT_EQ(targets(PATH_INS_CLOSE), std::vector<std::string>{}) << all_of(lines);
}

// The feed pushes GBPUSD, held short, crossed: its bid above its ask, both above 0. No dealer
// quotes that way, so it is no price either: the row and the dollar panel lose what they made
// from GBPUSD, and an instant close from the row is refused by the client with its message and
// never reaches the server; once GBPUSD's prices return, its figures come back.
TEST_F(PageFlows, AHeldProductPushedCrossedShowsNoFiguresAndIsNotClosed) {
    ASSERT_NO_FATAL_FAILURE(hold_gbpusd_and_eurusd());
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(run_script("crossed", lines));
    expect_close_refused_until_priced(lines, "crossed ");
    EXPECT_EQ(targets(PATH_INS_CLOSE), std::vector<std::string>{}) << all_of(lines);
}

}  // namespace
