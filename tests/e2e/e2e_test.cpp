// The client end to end: its own start-up, login dialog and main frame, run as a separate
// process offscreen against a child test server and driven as a user would (e2e_client).

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "qrx_client/foundation/texts/shared_constants.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/platform/base/test_folder.h"

namespace {

using e2e::count_of;
using e2e::EndToEnd;
using e2e::in_order;
using e2e::lines_from;
using e2e::patience;
using e2e::rest_of;
using e2e::split;

TEST_F(EndToEnd, LogInSeeQuotesAndCloseTheSession) {
    probe_process client(QRX_E2E_CLIENT, {}, env({{"QRX_E2E_CLOSE", "1"}}));
    const std::vector<std::string> lines = all_lines(client);
    EXPECT_TRUE(in_order(lines, {"login shown", "login submitted", "frame maximised",
                                 "quotes online", "message", "exit"}))
        << ::testing::PrintToString(lines);
    // The closing question was asked and the session ended at the server.
    EXPECT_EQ(count_of(lines, "2301"), 1);
    EXPECT_TRUE(requested(PATH_LOG_OUT));
}

// A client that cannot reach its trade server shows the same message each time its login dialog
// tries again: the driver closes the dialog as a user would, and the run fails, saying why.
TEST_F(EndToEnd, ADrivenClientThatCannotReachItsServerGivesUpAndFails) {
    probe_process client(QRX_E2E_CLIENT, {}, env({{"QRX_TRADE_SERVER_PORT", "1"}}));
    while (client.next_line(patience)) {
    }
    EXPECT_NE(client.finish(patience), 0);
    const std::vector<std::string> lines = client.lines();
    EXPECT_TRUE(in_order(lines, {"message", "message", "login given up", "exit"}))
        << ::testing::PrintToString(lines);
    EXPECT_EQ(count_of(lines, "login submitted"), 0);
}

// A run still going at its deadline fails, saying why. A login the server refuses leaves the
// dialog waiting for a user: the driver cancels it as a user would, and the client ends through
// its own shutdown. A login whose reply never comes keeps the wait indicator up over the dialog,
// which the driver cannot close: a few seconds later the client is ended.
TEST_F(EndToEnd, ADrivenRunStillGoingAtItsDeadlineEndsItsClientAndFails) {
    const struct {
        const char* name;
        const char* fault;
        std::vector<std::string> lines;  // in this order
        const char* said;                // on standard error, after the deadline's text
    } cases[] = {
        {"a login the server refused",
         "op=login.do&kind=refuse&text=no",
         {"login submitted", "message", "deadline passed", "exit"},
         ": its lines above say how far it came; the client was closed"},
        {"a login whose reply never comes",
         "op=login.do&kind=delay&ms=600000",
         {"login submitted", "deadline passed", "client ended"},
         ", nor 10 seconds later, when its windows should have closed (a wait indicator or "
         "another modal loop held them): its lines above say how far it came; the client was "
         "ended"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        control("/testctl/clear");
        control(std::string("/testctl/fault?") + c.fault);
        const std::filesystem::path errors = folder_ / "stderr";
        std::optional<probe_process> client;
        {
            const stderr_to_file redirect(errors);
            client.emplace(QRX_E2E_CLIENT, std::vector<std::string>{},
                           env({{"QRX_E2E_DEADLINE_SECONDS", "8"}}));
        }
        while (client->next_line(patience)) {
        }
        EXPECT_NE(client->finish(patience), 0);
        const std::vector<std::string> lines = client->lines();
        EXPECT_TRUE(in_order(lines, c.lines)) << ::testing::PrintToString(lines);
        EXPECT_EQ(count_of(lines, "client ended"), c.lines.back() == "client ended" ? 1 : 0)
            << ::testing::PrintToString(lines);
        const std::string said = read_file(errors);
        EXPECT_NE(said.find(std::string("e2e_client: the run had not ended at its deadline, 8 "
                                        "seconds after the client started "
                                        "(QRX_E2E_DEADLINE_SECONDS)") +
                            c.said),
                  std::string::npos)
            << said;
    }
}

TEST_F(EndToEnd, TheMenusCommandsOpenTheProgramsDialogsOverTheFrame) {
    const struct {
        int command;
        const char* title;
    } cases[] = {
        {32773, "系统参数查询"},
        {32776, "交易设置"},
        {32775, "货币显示"},
        {241, "货币显示"},
        {32771, "个人客户转账"},
        {239, "开仓（组合）挂单"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        probe_process client(
            QRX_E2E_CLIENT, {},
            env({{"QRX_E2E_CLOSE", "1"}, {"QRX_E2E_COMMAND", std::to_string(c.command)}}));
        const std::vector<std::string> lines = all_lines(client);
        EXPECT_TRUE(in_order(lines, {"quotes online", std::string("dialog ") + c.title, "exit"}))
            << ::testing::PrintToString(lines);
    }
}

TEST_F(EndToEnd, AForcedCloseIsShownTwiceThenTheClientLogsOutAndEnds) {
    control("/testctl/notice?qpxx=closing");
    probe_process client(QRX_E2E_CLIENT, {}, env({{"QRX_E2E_NOTICE_MS", "500"}}));
    const std::vector<std::string> lines = all_lines(client);
    EXPECT_EQ(count_of(lines, "2201"), 2) << ::testing::PrintToString(lines);
    EXPECT_EQ(count_of(lines, "login shown"), 1);
    EXPECT_TRUE(requested(PATH_VALIDATE_CLOSE));
    EXPECT_TRUE(requested(PATH_LOG_OUT));
}

TEST_F(EndToEnd, ASessionEndedByTheServerRestartsTheClientForANewLogin) {
    probe_process client(QRX_E2E_CLIENT, {},
                         env({{"QRX_E2E_NOTICE_MS", "500"}, {"QRX_E2E_CLOSE", "relogin"}}));
    ASSERT_TRUE(client.next_line(patience).has_value());
    while (auto line = client.next_line(patience)) {
        if (*line == "quotes online") {
            break;
        }
    }
    control("/testctl/fault?op=sys.do&kind=9999&count=1");
    const std::vector<std::string> lines = all_lines(client);
    EXPECT_TRUE(in_order(lines, {"login submitted", "quotes online", "message", "exit",
                                 "login shown", "login submitted", "quotes online", "exit"}))
        << ::testing::PrintToString(lines);
    EXPECT_EQ(count_of(lines, "会话已失效"), 1);
}

// Seeded fund movements fall on today and the 60 days before it; 122 of them put two on
// today: the 62nd (10:07:01, listed first, the newest) and the first (09:00:00).
TEST_F(EndToEnd, TheLogShowsTheLoginWithATickAndTheMenusFundQueryListsTodaysMovements) {
    const auto today = [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char text[16];
        std::strftime(text, sizeof text, "%Y-%m-%d", &local);
        return std::string(text);
    };
    const std::string day = today();
    EXPECT_EQ(control("/testctl/seed?customer=8880001&kind=flows&count=122")["jsontype"].asString(),
              "1");
    probe_process client(QRX_E2E_CLIENT, {},
                         env({{"QRX_E2E_CLOSE", "1"},
                              {"QRX_E2E_LOG", "1"},
                              {"QRX_E2E_COMMAND", "32772"}}));
    const std::vector<std::string> lines = all_lines(client);
    if (today() != day) {
        GTEST_SKIP() << "the day changed while the client ran: today's movements moved";
    }
    EXPECT_TRUE(in_order(lines, {"quotes online", "log tick 8880001登录成功", "dialog 账户流水查询",
                                 "row CNY|汇|1655.50|转出|" + day + " 10:07:01",
                                 "row USD|钞|100.00|转入|" + day + " 09:00:00", "exit"}))
        << ::testing::PrintToString(lines);
    const auto starting = [&](const std::string& start) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    EXPECT_EQ(starting("log "), 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(starting("row "), 2) << ::testing::PrintToString(lines);
    // The one message box is the closing question.
    EXPECT_EQ(starting("message "), 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(count_of(lines, "2301"), 1);
}

// "trade rate own pinned <label> bid <bid>": the label shows a rate near the pinned bid.
void expect_near_pin(const std::string& rest) {
    const std::size_t bid = rest.find(" bid ");
    ASSERT_NE(bid, std::string::npos) << rest;
    const double shown = std::stod(rest.substr(0, bid));
    const double pinned = std::stod(rest.substr(bid + 5));
    EXPECT_NEAR(shown, pinned, pinned / 100) << rest;
}

// Trades through the program's own windows: command 236 with pinned prices, a refusal, the
// transport failures, a delayed reply, a tile's click, the close of a position the holdings
// query gives, and last a session end on a close, after which the client starts again.
TEST_F(EndToEnd, TradesOpenAndCloseThroughTheProgramsWindows) {
    probe_process client(QRX_E2E_CLIENT, {},
                         env({{"QRX_E2E_TRADE", "trade"}, {"QRX_E2E_CLOSE", "relogin"}}));
    const std::vector<std::string> lines = all_lines(client);
    std::string all;
    for (const std::string& line : lines) {
        all += line + "\n";
    }
    ASSERT_EQ(count_of(lines, "trade failed"), 0) << all;
    ASSERT_EQ(count_of(lines, "trade done"), 1) << all;

    // Command 236: its product's pinned prices reach the rate label, another's do not.
    const std::vector<std::string> opened = lines_from(lines, "trade open ");
    expect_near_pin(rest_of(opened, "trade rate own pinned "));
    const std::string first_pin = split(rest_of(opened, "trade rate own pinned "), ' ')[0];
    EXPECT_EQ(rest_of(opened, "trade rate other pinned "), first_pin) << all;
    expect_near_pin(rest_of(lines_from(opened, "trade rate other pinned "),
                            "trade rate own pinned "));
    // Success: the log line, the receipt over the hidden dialog, the holdings asked for, IDOK,
    // and the position held.
    const std::vector<std::string> held =
        split(rest_of(lines_from(opened, "trade instant open ended 1"), "trade position "), ' ');
    ASSERT_EQ(held.size(), 4u) << all;
    const std::string& contract = held[0];
    EXPECT_TRUE(in_order(opened, {"log 1 即时开仓（" + held[1] + "，" + held[2] + "，",
                                  "trade receipt ", "trade hidden 1", "holdings refresh",
                                  "trade instant open ended 1", "trade position " + contract}))
        << all;
    // The open rate between the side and the lots is the server's own (the receipt's).
    const std::string log_line = rest_of(opened, "log 1 即时开仓（");
    const std::string log_end = "，" + held[3] + "，" + contract + "）";
    EXPECT_TRUE(log_line.size() > log_end.size() &&
                log_line.compare(log_line.size() - log_end.size(), log_end.size(), log_end) == 0)
        << log_line;
    EXPECT_NE(rest_of(opened, "trade receipt ").find(contract), std::string::npos) << all;

    // A refusal: logged, its text shown as text, the dialog open and enabled until cancelled.
    const std::vector<std::string> refused = lines_from(lines, "log 0 即时开仓（<b>no</b> & more）");
    EXPECT_TRUE(in_order(refused, {"log 0 即时开仓（<b>no</b> & more）",
                                   "message &lt;b&gt;no&lt;/b&gt; &amp; more", "trade idle 1 1",
                                   "trade instant open ended 2"}))
        << all;
    // Not JSON, a reset, then the connection cut after the position was opened: logged and
    // shown with the operation's text and ending; the order may have been made, so each dialog
    // ends cancelled and the holdings are asked for.
    const std::vector<std::string> failed = lines_from(refused, "trade open ");
    EXPECT_TRUE(in_order(
        failed, {"log 0 即时开仓（", "message KPA.0610:即时开仓", "holdings refresh",
                 "trade instant open ended 2", "trade open ", "log 0 即时开仓（",
                 "message KPA.0610:即时开仓", "holdings refresh", "trade instant open ended 2",
                 "trade open ",
                 "log 0 即时开仓（失败，请检查网络！（连接在应答收完之前被服务器断开），请稍后查询！）",
                 "message KPA.0610:即时开仓", "holdings refresh", "trade instant open ended 2"}))
        << all;
    EXPECT_EQ(count_of(failed, "，请稍后查询！）"), 3) << all;
    EXPECT_EQ(count_of(failed, "message KPA.0610:即时开仓"), 3) << all;
    // A delayed reply: neither a second 确定, Enter, the close box nor Escape do anything but
    // the busy message, the probe is served, and the one trade goes through.
    const std::vector<std::string> delayed = lines_from(lines, "trade busy ");
    EXPECT_EQ(rest_of(delayed, "trade busy "), "probe 1 shown 1") << all;
    EXPECT_TRUE(in_order(failed, {"trade instant open ended 2", "trade open ",
                                  "message KPA.0611:", "trade receipt ",
                                  "trade instant open ended 1"}))
        << all;
    EXPECT_EQ(count_of(lines, "KPA.0611:"), 1) << all;
    // A tile's click: its product and direction fixed, then the same road.
    const std::vector<std::string> tiled = lines_from(lines, "trade tile ");
    EXPECT_TRUE(in_order(tiled, {"trade tile EURUSD choice 0 other 0", "log 1 即时开仓（EURUSD，",
                                 "trade receipt ", "trade hidden 1", "holdings refresh",
                                 "trade instant open ended 1", "trade position "}))
        << all;
    // Every 确定 but the refused ones sent exactly one request.
    const std::vector<std::string> sent = requested();
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const std::string& t) {
                                return t.rfind(std::string(PATH_INS_OPEN), 0) == 0;
                            }),
              7);

    // The first position closed from its holdings row: the pinned prices reach the close
    // rate, the receipt, the holdings asked for, IDOK, the position gone.
    const std::vector<std::string> closed = lines_from(lines, "trade close " + contract);
    ASSERT_FALSE(closed.empty()) << all;
    expect_near_pin(rest_of(closed, "trade rate own pinned "));
    EXPECT_EQ(rest_of(closed, "trade rate other pinned "),
              split(rest_of(closed, "trade rate own pinned "), ' ')[0])
        << all;
    EXPECT_TRUE(in_order(closed, {"log 1 即时平仓（" + held[1] + "，买，", "trade receipt ",
                                  "trade hidden 1", "holdings refresh",
                                  "trade instant close ended 1",
                                  "trade position gone " + contract}))
        << all;
    // The session's end on the last close: logged, no box of the dialog's own, the dialog
    // cancelled, the frame's one box, and the client starts again for a new login.
    const std::vector<std::string> ended = lines_from(lines, "log 0 即时平仓（会话已失效");
    EXPECT_TRUE(in_order(ended, {"log 0 即时平仓（会话已失效", "trade instant close ended 2",
                                 "exit", "login shown", "quotes online", "exit"}))
        << all;
    EXPECT_EQ(count_of(lines, "message 会话已失效"), 1) << all;
}

TEST_F(EndToEnd, ASessionEndOnOpeningEndsTheDialogAndTheFrameShowsItOnce) {
    probe_process client(QRX_E2E_CLIENT, {},
                         env({{"QRX_E2E_TRADE", "session9998"}, {"QRX_E2E_CLOSE", "relogin"}}));
    const std::vector<std::string> lines = all_lines(client);
    EXPECT_TRUE(in_order(lines, {"trade open ", "log 0 即时开仓（会话已失效",
                                 "trade instant open ended 2", "exit", "login shown", "exit"}))
        << ::testing::PrintToString(lines);
    EXPECT_EQ(count_of(lines, "message 会话已失效"), 1) << ::testing::PrintToString(lines);
}

}  // namespace

namespace {

TEST(Demo, RunsHeadlessOnTheBuiltTreeAndSavesBothPictures) {
    probe_process demo("/bin/bash", {QRX_SOURCE_DIR "/scripts/demo", "--built", QRX_BIN_DIR},
                       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
    std::string pictures;
    while (auto line = demo.next_line(patience)) {
        if (line->rfind("Pictures: ", 0) == 0) {
            pictures = line->substr(10);
        }
    }
    EXPECT_EQ(demo.finish(patience), 0);
    ASSERT_FALSE(pictures.empty()) << ::testing::PrintToString(demo.lines());
    const std::string login = pictures.substr(0, pictures.find(' '));
    const std::string frame = pictures.substr(pictures.find(' ') + 1);
    for (const std::string& picture : {login, frame}) {
        SCOPED_TRACE(picture);
        EXPECT_TRUE(std::filesystem::exists(picture));
        EXPECT_GT(std::filesystem::exists(picture) ? std::filesystem::file_size(picture) : 0u, 0u);
    }
    std::filesystem::remove_all(std::filesystem::path(login).parent_path());
}

}  // namespace
