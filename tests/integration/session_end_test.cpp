// The end of a session as the client meets it: after the log-out, without the cookie, with the
// cookie of a session that never logged in, or with one the server never issued, the server
// refuses with "9999"; the sender hands that over as a parsed reply for the caller to test.
#include "tests/integration/client_fixture.h"

#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "tests/net/support/scripted_server.h"

namespace qrx::integration {
namespace {

const std::string session_ended =
    "\xbb\xe1\xbb\xb0\xd2\xd1\xca\xa7\xd0\xa7\xa3\xac\xc7\xeb\xd6\xd8\xd0\xc2\xb5\xc7\xc2\xbc" /* 会话已失效，请重新登录
                                                                                                */
    ;

// Operations of a running session, each refused once the session is gone.
void expect_session_ended(core_txn_sender& sender) {
    Json::Value positions, notice, order, session;
    ASSERT_TRUE(sender.query_positions(positions)) << sender.get_last_txn_error().text;
    ASSERT_TRUE(sender.query_system_notice(notice)) << sender.get_last_txn_error().text;
    ASSERT_TRUE(sender.instant_open("EURUSD", "O", "1.0925", "5", "1", order))
        << sender.get_last_txn_error().text;
    ASSERT_TRUE(sender.get_session("8880001", session)) << sender.get_last_txn_error().text;
    for (const Json::Value* reply : {&positions, &notice, &order, &session}) {
        const verdict v = judge(*reply);
        EXPECT_FALSE(v.accepted);
        EXPECT_EQ(v.jsontype, "9999");
        EXPECT_EQ(v.message, session_ended);
    }
}

TEST_F(integration_session, AfterLogOutTheSessionIsRefusedAndNoCookieTravels) {
    log_in();
    Json::Value bye;
    ASSERT_TRUE(sender().log_out(bye)) << sender().get_last_txn_error().text;
    EXPECT_TRUE(judge(bye).accepted);
    const std::size_t before = request_cookies().size();
    expect_session_ended(sender());
    const std::vector<std::string> cookies = request_cookies();
    ASSERT_EQ(cookies.size(), before + 4);
    for (std::size_t i = before; i < cookies.size(); ++i)
        EXPECT_EQ(cookies[i], "") << i;
}

TEST_F(integration_session, LogOutThatFailsStillEndsTheSessionOnTheClient) {
    log_in();
    testserver::fault reset;
    reset.kind = testserver::fault_kind::reset;
    server().faults().set("logOut.do", reset);
    Json::Value bye;
    EXPECT_FALSE(sender().log_out(bye));
    expect_session_ended(sender());
    EXPECT_EQ(request_cookies().back(), "");
}

TEST_F(integration_session, WithoutTheCookieTheSessionIsRefused) {
    log_in();
    get_simple_txn_adapter().clear_session_cookie();
    expect_session_ended(sender());
}

TEST_F(integration_session, ANewPicturesSessionIsNotLoggedIn) {
    log_in();
    ASSERT_FALSE(fetch_picture().empty());
    expect_session_ended(sender());
}

// The cookie comes from whatever answered the picture request: here a server that hands out a
// session identifier the trade server never issued.
TEST_F(integration_session, ACookieTheServerNeverIssuedIsRefused) {
    log_in();
    scripted_server forger(
        {server_step::read_request(),
         server_step::send("HTTP/1.1 200 OK\r\n"
                           "Set-Cookie: QRXSID=00112233445566778899aabbccddeeff; "
                           "Path=/kpaapp\r\n\r\nPNG")});
    std::vector<char> bytes;
    ASSERT_TRUE(get_simple_txn_adapter().get_bytes("http", "127.0.0.1", forger.port(),
                                                   "/kpaapp/AddInYard/AddInImage", {}, bytes));
    expect_session_ended(sender());
    EXPECT_EQ(request_cookies().back(), "QRXSID=00112233445566778899aabbccddeeff; Path=/kpaapp");
}

}  // namespace
}  // namespace qrx::integration
