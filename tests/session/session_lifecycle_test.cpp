// The session's lifecycle on its own, without a window: from each state, under each event,
// the next state, whether a road may send, and what the frame is told to do; a close answered
// Cancel; one logout a session; every change of state written once to the client's log.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "qrx_client/session/session_lifecycle.h"
#include "tests/support/recorded_log.h"

namespace {

using ev = session_event;
using ph = session_phase;
using act = session_action;

// A state the lifecycle reaches from a started session by `path`.
struct start_state {
    const char* name;
    std::vector<ev> path;
};

const start_state at_rest{"at rest", {}};
const start_state close_asked{"a close asked", {ev::close_request}};
const start_state error_ending{"the session ending, not yet told", {ev::session_error}};
const start_state message_open{"the session's message open",
                               {ev::session_error, ev::message_shown}};
const start_state notice_ending{"a closing notice", {ev::closing_notice}};
const start_state ending_under_question{"the session ending under the exit question",
                                        {ev::close_request, ev::session_error}};
const start_state ended{"ended", {ev::close_request, ev::exit_ok}};

// Every path is replayed after `session_started`, so each start state is reached from a started
// session. The tests that need a lifecycle that has not started construct it and call `on`
// directly instead of using this helper.
void walk(session_lifecycle& lifecycle, const std::vector<ev>& path) {
    lifecycle.on(ev::session_started);
    for (const ev e : path) {
        lifecycle.on(e);
    }
}

// One row of the table below: the start state, the event sent from it, the phase expected
// afterwards and the action `on` is expected to return for that event.
struct cell {
    const start_state* from;
    ev event;
    ph next;
    act action;
};

// may_send holds exactly at rest.
const cell table[] = {
    // a session-ending text
    {&at_rest, ev::session_error, ph::session_ending, act::tell_session_end},
    {&close_asked, ev::session_error, ph::session_ending, act::tell_session_end},
    {&error_ending, ev::session_error, ph::session_ending, act::none},
    {&message_open, ev::session_error, ph::session_ending, act::none},
    {&notice_ending, ev::session_error, ph::session_ending, act::none},
    {&ending_under_question, ev::session_error, ph::session_ending, act::none},
    {&ended, ev::session_error, ph::ended, act::none},
    // a closing notice
    {&at_rest, ev::closing_notice, ph::session_ending, act::tell_closing_notice},
    {&close_asked, ev::closing_notice, ph::session_ending, act::tell_closing_notice},
    {&error_ending, ev::closing_notice, ph::session_ending, act::none},
    {&message_open, ev::closing_notice, ph::session_ending, act::none},
    {&notice_ending, ev::closing_notice, ph::session_ending, act::none},
    {&ended, ev::closing_notice, ph::ended, act::none},
    // a close or the quit: never a question over the session's message or KPA.2201
    {&at_rest, ev::close_request, ph::close_asked, act::ask_exit_question},
    {&close_asked, ev::close_request, ph::close_asked, act::none},
    {&error_ending, ev::close_request, ph::session_ending, act::none},
    {&message_open, ev::close_request, ph::session_ending, act::end_message},
    {&notice_ending, ev::close_request, ph::session_ending, act::none},
    {&ending_under_question, ev::close_request, ph::session_ending, act::none},
    {&ended, ev::close_request, ph::ended, act::close_now},
    // KPA.2301 OK
    {&at_rest, ev::exit_ok, ph::at_rest, act::none},
    {&close_asked, ev::exit_ok, ph::ended, act::log_out_and_close},
    {&ending_under_question, ev::exit_ok, ph::session_ending, act::none},
    {&notice_ending, ev::exit_ok, ph::session_ending, act::none},
    {&ended, ev::exit_ok, ph::ended, act::none},
    // KPA.2301 Cancel: back to trading, unless the session's end arrived meanwhile
    {&at_rest, ev::exit_cancel, ph::at_rest, act::none},
    {&close_asked, ev::exit_cancel, ph::at_rest, act::none},
    {&ending_under_question, ev::exit_cancel, ph::session_ending, act::none},
    {&notice_ending, ev::exit_cancel, ph::session_ending, act::none},
    {&ended, ev::exit_cancel, ph::ended, act::none},
    // the session's message answered
    {&message_open, ev::message_answered, ph::session_ending, act::relogin},
    {&ending_under_question, ev::message_answered, ph::ended, act::log_out_and_close},
    {&at_rest, ev::message_answered, ph::at_rest, act::none},
    // KPA.2201 OK
    {&notice_ending, ev::notice_ok, ph::ended, act::validate_log_out_and_close},
    {&at_rest, ev::notice_ok, ph::at_rest, act::none},
    {&error_ending, ev::notice_ok, ph::session_ending, act::none},
    // the re-login started (a password change, a failed session check, the session's end)
    {&at_rest, ev::relogin_started, ph::ended, act::restart_and_close},
    {&close_asked, ev::relogin_started, ph::ended, act::restart_and_close},
    {&error_ending, ev::relogin_started, ph::session_ending, act::none},
    {&message_open, ev::relogin_started, ph::session_ending, act::none},
    {&notice_ending, ev::relogin_started, ph::session_ending, act::none},
    {&ended, ev::relogin_started, ph::ended, act::none},
    // the logout returned
    {&at_rest, ev::logout_returned, ph::ended, act::none},
    {&close_asked, ev::logout_returned, ph::ended, act::none},
    {&error_ending, ev::logout_returned, ph::ended, act::none},
    {&notice_ending, ev::logout_returned, ph::ended, act::none},
    {&ended, ev::logout_returned, ph::ended, act::none},
};

// Each row gets a fresh lifecycle, so no row's events leak into the next. `may_send` is checked
// against the rule above the table: it must hold exactly when the expected next phase is
// `at_rest`.
TEST(SessionLifecycle, EachStateUnderEachEvent) {
    for (const cell& c : table) {
        session_lifecycle lifecycle;
        walk(lifecycle, c.from->path);
        const act got = lifecycle.on(c.event);
        // The failure label joins the start state's name and the event's name, for example "a
        // close asked / ...". This shows which of the many rows broke.
        const std::string where = std::string(c.from->name) + " / " + event_name(c.event);
        // The streamed `phase_name` prints the phase actually reached, since the enum value alone
        // would not be readable in the failure output.
        EXPECT_EQ(lifecycle.phase(), c.next) << where << ": " << phase_name(lifecycle.phase());
        EXPECT_EQ(got, c.action) << where;
        EXPECT_EQ(lifecycle.may_send(), c.next == ph::at_rest) << where;
    }
}

// Cancel must leave the close fully undone. After it, a second close request asks the exit
// question again instead of returning `none`, as it does while a close is still asked.
TEST(SessionLifecycle, ACloseAnsweredCancelTradesAgainAndAskedAgainAsksAgain) {
    session_lifecycle lifecycle;
    walk(lifecycle, {ev::close_request});
    EXPECT_FALSE(lifecycle.may_send());
    lifecycle.on(ev::exit_cancel);
    EXPECT_TRUE(lifecycle.may_send());
    EXPECT_EQ(lifecycle.on(ev::close_request), act::ask_exit_question);
    lifecycle.on(ev::exit_cancel);
    EXPECT_TRUE(lifecycle.may_send());
}

// Cancel while the session is ending keeps the phase at `session_ending`, as the table's
// `ending_under_question` / `exit_cancel` row shows. The close is dropped, so the message's answer
// still leads to a re-login rather than a logout.
TEST(SessionLifecycle, ASessionEndUnderACancelledQuestionGoesOnToANewLogin) {
    session_lifecycle lifecycle;
    walk(lifecycle, {ev::close_request, ev::session_error, ev::exit_cancel, ev::message_shown});
    EXPECT_FALSE(lifecycle.may_send());
    // With the close cancelled, the ending is not marked as one that skips the re-login.
    EXPECT_FALSE(lifecycle.ends_without_relogin());
    EXPECT_EQ(lifecycle.on(ev::message_answered), act::relogin);
    EXPECT_EQ(lifecycle.on(ev::relogin_started), act::restart_and_close);
    EXPECT_EQ(lifecycle.phase(), ph::ended);
}

// Each road puts a close request somewhere inside a session's ending. The final event then returns
// `log_out_and_close` and reaches `ended`, where without the close the same event would return
// `relogin` (message answered) or `restart_and_close` (re-login started).
TEST(SessionLifecycle, ACloseOnceTheSessionsEndIsToldEndsTheClientWithoutANewLogin) {
    struct road {
        const char* name;
        std::vector<ev> path;
        ev last;
        act expected;
    };
    const road roads[] = {
        // the close before the message shows: the message is told, then the end
        {"before the message", {ev::session_error, ev::close_request, ev::message_shown},
         ev::message_answered, act::log_out_and_close},
        // the close ends the message that stands
        {"under the message", {ev::session_error, ev::message_shown, ev::close_request},
         ev::message_answered, act::log_out_and_close},
        // the exit question answered OK while the session's end waited under it
        {"under the question", {ev::close_request, ev::session_error, ev::exit_ok, ev::message_shown},
         ev::message_answered, act::log_out_and_close},
        // the message answered, its re-login not yet taken
        {"before the re-login",
         {ev::session_error, ev::message_shown, ev::message_answered, ev::close_request},
         ev::relogin_started, act::log_out_and_close},
    };
    // Each road runs on its own lifecycle, and every failure is labelled with the road's name.
    for (const road& r : roads) {
        session_lifecycle lifecycle;
        walk(lifecycle, r.path);
        // Before the last event, the lifecycle must already report that this ending will not go on
        // to a new login.
        EXPECT_TRUE(lifecycle.ends_without_relogin()) << r.name;
        EXPECT_EQ(lifecycle.on(r.last), r.expected) << r.name;
        EXPECT_EQ(lifecycle.phase(), ph::ended) << r.name;
    }
}

// `take_logout` grants the logout at most once a session: true once after the session starts, then
// false. A hand-over ends the session without leaving a logout to take.
TEST(SessionLifecycle, OneLogoutASessionAndNoneBeforeItStartsOrAfterAHandOver) {
    session_lifecycle lifecycle;
    EXPECT_FALSE(lifecycle.take_logout());  // not logged in yet
    lifecycle.on(ev::session_started);
    EXPECT_TRUE(lifecycle.logged_in());
    // Taking the logout also clears `logged_in`, which is why the second call below returns false.
    EXPECT_TRUE(lifecycle.take_logout());
    EXPECT_FALSE(lifecycle.logged_in());
    EXPECT_FALSE(lifecycle.take_logout());

    session_lifecycle handed;
    handed.on(ev::session_started);
    // After `handed_over` the phase is `ended`, so a close request closes at once, as in the
    // table's `ended` / `close_request` row.
    handed.on(ev::handed_over);
    EXPECT_FALSE(handed.take_logout());
    EXPECT_EQ(handed.phase(), ph::ended);
    EXPECT_EQ(handed.on(ev::close_request), act::close_now);
}

// Before `session_started` there is nothing to ask about, so a close goes straight to `ended` with
// `close_now`.
TEST(SessionLifecycle, ACloseBeforeTheSessionStartsClosesWithoutAsking) {
    session_lifecycle lifecycle;
    EXPECT_EQ(lifecycle.on(ev::close_request), act::close_now);
    EXPECT_EQ(lifecycle.phase(), ph::ended);
}

// Nine events give only three changes. The repeated close and error, the cancel, the message shown
// and the message answered all leave the phase unchanged; the re-login moves it to `ended`; and
// the logout returned stays in `ended`.
TEST(SessionLifecycle, EveryChangeOfStateIsLoggedOnce) {
    const recorded_log log;
    session_lifecycle lifecycle;
    walk(lifecycle, {ev::close_request, ev::close_request, ev::session_error, ev::session_error,
                     ev::exit_cancel, ev::message_shown, ev::message_answered,
                     ev::relogin_started, ev::logout_returned});
    std::vector<std::string> changes;
    for (const std::string& line : log.lines()) {
        // `rfind` with a start position of 0 only matches at the front, so this keeps just the
        // lines beginning with "session: ".
        if (line.rfind("session: ", 0) == 0) {
            changes.push_back(line);
        }
    }
    EXPECT_EQ(changes,
              (std::vector<std::string>{
                  "session: at rest -> a close asked (a close request)",
                  "session: a close asked -> the session ending (a session-ending text)",
                  "session: the session ending -> ended (the re-login started)"}));
}

}  // namespace
