// The notice poll's scripts, the restart for a new login through a process starter that
// records the start, the readiness gate and the fund reload.

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include <json/reader.h>

#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/util/module_path.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/session/account_funds_refresh.h"
#include "qrx_client/session/notice_poll.h"
#include "qrx_client/session/session_end.h"
#include "tests/support/recorded_log.h"

namespace {

// Parses a scripted reply without checking the parse result; every text the tests below pass in is
// well-formed JSON.
Json::Value json(const std::string& text) {
    Json::Value value;
    Json::Reader().parse(text, value);
    return value;
}

// Answers each poll with the next scripted reply; an empty script entry is a transport failure.
class scripted_transport : public notice_transport {
public:
    // Each call takes the front of the script, so a test must script at least one entry per poll
    // it runs; front() on an empty deque is undefined.
    bool query_system_notice(Json::Value& reply) override {
        const std::string next = replies.front();
        replies.pop_front();
        // An empty entry reports a failed transport and leaves reply as the caller passed it.
        if (next.empty())
            return false;
        reply = json(next);
        return true;
    }
    // Written to the same log as the frame's calls, so a close request would show in order among
    // them.
    void validate_close() override { events.push_back("validate close"); }

    std::deque<std::string> replies;
    // Shared with recording_frame through its reference, so transport and frame calls form one
    // ordered sequence.
    std::vector<std::string> events;
};

// Records what the poll asked of the frame, in order.
class recording_frame : public notice_poll_host {
public:
    explicit recording_frame(std::vector<std::string>& log) : events(log) {}
    virtual ~recording_frame() = default;

    void post_trade_net_state(int state) override {
        events.push_back("lamp " + std::to_string(state));
    }
    void arm_notice_poll(int delay_ms) override {
        events.push_back("arm " + std::to_string(delay_ms));
    }
    void set_notice_line(const std::string& text) override { events.push_back("notice " + text); }
    void show_information(const std::string& text) override { events.push_back("box " + text); }
    void post_closing_notice(const std::string& closed_at) override {
        events.push_back("closing notice " + closed_at);
    }
    // Kept apart from events so the refusal and session-ending tests can check posted errors on
    // their own.
    void post_session_error(const std::string& text) override { posted_errors.push_back(text); }

    std::vector<std::string>& events;
    std::vector<std::string> posted_errors;
};

// The box expected for a forced close: message 2201 with `when` formatted into it.
std::string forced_close_box(const char* when) {
    return "box " + string_format(get_error_message().GetText("2201", true).c_str(), when);
}

// An empty XTGG scrolls as 无系统公告; each answered poll lights lamp 1 before its notice and arms the
// next poll at 60000 ms.
TEST(NoticePoll, AnswerScrollsTheNoticeAndArmsTheNextPollInAMinute) {
    scripted_transport server;
    recording_frame frame(server.events);
    server.replies = {R"({"jsontype":"1","XTGG":"系统维护"})", R"({"jsontype":"1","XTGG":""})"};
    poll_notice(true, server, frame);
    poll_notice(false, server, frame);
    EXPECT_EQ(server.events,
              (std::vector<std::string>{"lamp 1", "notice 系统维护", "arm 60000", "lamp 1",
                                        "notice 无系统公告", "arm 60000"}));
}

// The same reply twice: the first poll shows the box between notice and arm, the second posts the
// closing notice and arms nothing.
TEST(NoticePoll, ForcedCloseIsShownAtTheFirstPollAndEndsTheSessionAtTheNext) {
    scripted_transport server;
    recording_frame frame(server.events);
    const char* forced = R"({"jsontype":"1","XTGG":"","QPXX":"2024-01-05 10:00"})";
    server.replies = {forced, forced};
    poll_notice(true, server, frame);
    poll_notice(false, server, frame);
    const std::string box = forced_close_box("2024-01-05 10:00");
    // The later notice goes to the frame, which tells it and ends the session; the poll is
    // not armed again.
    EXPECT_EQ(server.events,
              (std::vector<std::string>{"lamp 1", "notice 无系统公告", box, "arm 60000", "lamp 1",
                                        "notice 无系统公告", "closing notice 2024-01-05 10:00"}));
}

// A closing notice is the presence of its key: whatever the kind of its value, the session
// ends, and a scalar shows as its text.
TEST(NoticePoll, AClosingNoticeOfAnyKindEndsTheSession) {
    // `value` is the raw JSON after QPXX; `shown` is what the box and closing notice carry, empty
    // for null, an empty string, an array or an object.
    struct shape {
        const char* value;
        const char* shown;
    };
    const shape shapes[] = {
        {R"("2026-12-17 10:30")", "2026-12-17 10:30"},
        {"20261217103000", "20261217103000"},
        {"1030.5", "1030.5"},
        {"-5", "-5"},
        {"true", "true"},
        {"null", ""},
        {R"("")", ""},
        {R"(["10:30"])", ""},
        {R"({"at":"10:30"})", ""},
    };
    // A fresh transport and frame per shape, so each log starts empty and a failure names its
    // value.
    for (const shape& s : shapes) {
        scripted_transport server;
        recording_frame frame(server.events);
        server.replies = {std::string(R"({"jsontype":"1","XTGG":"","QPXX":)") + s.value + "}",
                          std::string(R"({"jsontype":"1","XTGG":"","QPXX":)") + s.value + "}"};
        poll_notice(true, server, frame);
        poll_notice(false, server, frame);
        EXPECT_EQ(server.events,
                  (std::vector<std::string>{"lamp 1", "notice 无系统公告", forced_close_box(s.shown),
                                            "arm 60000", "lamp 1", "notice 无系统公告",
                                            std::string("closing notice ") + s.shown}))
            << s.value;
    }
}

// A failed poll lights lamp 0 and retries at 5000 ms with no notice line; the next, answered, poll
// lights lamp 1 and returns to 60000 ms.
TEST(NoticePoll, TransportFailureTurnsTheLampRedAndRetriesInFiveSeconds) {
    scripted_transport server;
    recording_frame frame(server.events);
    server.replies = {"", R"({"jsontype":"1","XTGG":"x"})"};
    poll_notice(false, server, frame);
    poll_notice(false, server, frame);
    EXPECT_EQ(server.events,
              (std::vector<std::string>{"lamp 0", "arm 5000", "lamp 1", "notice x", "arm 60000"}));
}

// join waits for the poller's thread, so the log is read only after the thread stops writing; one
// reply matches the single poll expected.
TEST(NoticePoll, PollsRunOnAThreadOfTheirOwn) {
    scripted_transport server;
    recording_frame frame(server.events);
    server.replies = {R"({"jsontype":"1","XTGG":"x"})"};
    notice_poller poller(server, frame, ui::worker_tie());
    ASSERT_TRUE(poller.start(true));
    poller.join();
    EXPECT_EQ(server.events, (std::vector<std::string>{"lamp 1", "notice x", "arm 60000"}));
}

// jsontype 0 is a refusal: its jsoninfo scrolls in place of a notice, the poll is re-armed at the
// usual minute, and no error is posted.
TEST(NoticePoll, RefusalScrollsItsTextAndGoesOn) {
    scripted_transport server;
    recording_frame frame(server.events);
    server.replies = {R"({"jsontype":"0","jsoninfo":"暂停服务"})"};
    poll_notice(false, server, frame);
    EXPECT_EQ(server.events, (std::vector<std::string>{"lamp 1", "notice 暂停服务", "arm 60000"}));
    EXPECT_TRUE(frame.posted_errors.empty());
}

// jsontype 9999: jsoninfo, markup and all, scrolls and is posted unchanged as the session error,
// and no arm follows.
TEST(NoticePoll, ASessionEndingReplyGoesToTheFrameAndEndsThePolls) {
    scripted_transport server;
    recording_frame frame(server.events);
    server.replies = {R"({"jsontype":"9999","jsoninfo":"<b>会话已失效</b>"})"};
    poll_notice(false, server, frame);
    EXPECT_EQ(server.events, (std::vector<std::string>{"lamp 1", "notice <b>会话已失效</b>"}));
    EXPECT_EQ(frame.posted_errors, std::vector<std::string>{"<b>会话已失效</b>"});
}

// The injected starter records the program and its argument, or - when none; the restart must
// start this module's own path with RELOGIN.
TEST(SessionEnd, TheRestartStartsThisProgramForANewLogin) {
    std::vector<std::string> starts;
    restart_for_new_login([&](const std::string& program, const std::optional<std::string>& argument) {
        starts.push_back(program + " " + argument.value_or("-"));
        return platform::start_result{4242, 0};
    });
    EXPECT_EQ(starts, std::vector<std::string>{get_module_path(nullptr) + " RELOGIN"});
}

// With a start result of {0, 2} the restart writes the could-not-start line to the recorded log.
TEST(SessionEnd, ARestartThatCannotStartIsLogged) {
    const recorded_log log;
    restart_for_new_login([](const std::string&, const std::optional<std::string>&) {
        return platform::start_result{0, 2};
    });
    const std::vector<std::string> lines = log.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("the client could not be started again") != std::string::npos;
    }));
}

// text starts as stale to show each case overwrites it: cleared when both are up, else the message
// for quote down (0201), trade down (0202) or both (0203).
TEST(TradeReady, EachDownStateHasItsMessage) {
    struct gate_case {
        bool quote;
        bool trade;
        const char* code;
    };
    for (const gate_case& c : {gate_case{true, true, nullptr}, gate_case{true, false, "0202"},
                               gate_case{false, true, "0201"}, gate_case{false, false, "0203"}}) {
        std::string text = "stale";
        EXPECT_EQ(check_trade_ready(c.quote, c.trade, text), c.code == nullptr);
        EXPECT_EQ(text, c.code == nullptr ? "" : get_error_message().GetText(c.code, true));
    }
}

TEST(AccountFunds, AcceptedReplyReplacesTheRecordsAndAFailureKeepsThem) {
    fund_book funds;
    const auto answer = [](const char* text) {
        return [text](Json::Value& reply) {
            reply = json(text);
            return true;
        };
    };
    EXPECT_TRUE(refresh_account_funds(
        answer(
            R"({"jsontype":"1","array":[{"BZ":"CNY","CYE":"100.5","BL":"5"},{"BZ":"USD","CYE":"7"}]})"),
        funds));
    ASSERT_TRUE(funds.find("CNY").has_value());
    EXPECT_DOUBLE_EQ(funds.find("CNY")->cash_balance, 100.5);
    EXPECT_EQ(funds.find("CNY")->leverage, 5);
    EXPECT_EQ(funds.find("USD")->leverage, account_fund_record{}.leverage);

    // A refusal, a failed transport and a reply without array each return false and keep both
    // records, neither marked unknown.
    EXPECT_FALSE(
        refresh_account_funds(answer(R"({"jsontype":"0","jsoninfo":"x","array":[]})"), funds));
    EXPECT_FALSE(refresh_account_funds([](Json::Value&) { return false; }, funds));
    EXPECT_FALSE(refresh_account_funds(answer(R"({"jsontype":"1"})"), funds));
    EXPECT_EQ(funds.snapshot().size(), 2u);
    EXPECT_FALSE(funds.is_unknown("CNY"));
    EXPECT_FALSE(funds.is_unknown("USD"));
}

// An account whose record cannot be read loses its earlier figures: they are unknown, not
// absent, until a readable reply replaces them; the other accounts are read. A reply whose
// array cannot be read at all takes every account's figures away.
TEST(AccountFunds, AnUnreadableRecordLeavesOnlyItsAccountUnknown) {
    fund_book funds;
    account_fund_record earlier;
    earlier.cash_balance = 50;
    funds.replace({{"CNY", earlier}, {"USD", earlier}});
    const auto answer = [](const char* text) {
        return [text](Json::Value& reply) {
            reply = json(text);
            return true;
        };
    };
    // CNY's BL of -20 makes its record unreadable, so CNY turns unknown and leaves find, while USD
    // reads 7 and the call succeeds.
    EXPECT_TRUE(refresh_account_funds(
        answer(R"({"jsontype":"1","array":[{"BZ":"CNY","BL":"-20"},{"BZ":"USD","CYE":"7"}]})"),
        funds));
    EXPECT_TRUE(funds.is_unknown("CNY"));
    EXPECT_FALSE(funds.find("CNY").has_value());
    EXPECT_FALSE(funds.is_unknown("USD"));
    ASSERT_TRUE(funds.find("USD").has_value());
    EXPECT_DOUBLE_EQ(funds.find("USD")->cash_balance, 7);

    // A non-object entry makes the whole array unreadable: USD turns unknown though its own record
    // was readable, and the snapshot empties.
    EXPECT_FALSE(refresh_account_funds(
        answer(R"({"jsontype":"1","array":[{"BZ":"USD","CYE":"7"},"CNY"]})"), funds));
    EXPECT_TRUE(funds.is_unknown("USD"));
    EXPECT_TRUE(funds.snapshot().empty());

    // A readable reply clears the unknown marks, even CNY's, which it does not list; USD is found
    // without a CYE.
    EXPECT_TRUE(refresh_account_funds(answer(R"({"jsontype":"1","array":[{"BZ":"USD"}]})"), funds));
    EXPECT_FALSE(funds.is_unknown("CNY"));
    EXPECT_FALSE(funds.is_unknown("USD"));
    EXPECT_TRUE(funds.find("USD").has_value());
}

}  // namespace
