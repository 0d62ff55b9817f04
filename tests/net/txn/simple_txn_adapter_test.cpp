/*
 * Exercises the process-wide simple_txn_adapter against local scripted servers. The tests cover
 * how it writes a request's query and headers, how it carries the session cookie, which proxy path
 * it takes, and which error code and text it records for each kind of failure. Because the adapter
 * is one shared instance, the fixture clears its cookie and resets its deadline before each test,
 * and tests that change global settings put them back afterwards. Trade requests go through send
 * or get_bytes and plain text through get_text, while the core txn sender's calls read their
 * failure back through get_last_txn_error.
 */
#include "qrx_client/net/txn/simple_txn_adapter.h"

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "tests/net/support/test_proxies.h"
#include "tests/net/txn/txn_test_helpers.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// A picture reply whose Set-Cookie starts the session; later requests echo the whole header value,
// Path included.
const std::string PICTURE_REPLY =
    "HTTP/1.1 200 OK\r\nSet-Cookie: SID=pic1; Path=/kpaapp\r\n\r\nPNG";

class SimpleTxnAdapter : public testing::Test {
protected:
    // The adapter outlives each test, so a cookie or deadline left by one test would otherwise
    // carry into the next.
    void SetUp() override {
        adapter().clear_session_cookie();
        adapter().set_deadline(NORMAL_DEADLINE);
    }

    static simple_txn_adapter& adapter() { return get_simple_txn_adapter(); }

    // Sends to the given server's port on the loopback trade host and discards the reply,
    // returning only whether the call succeeded.
    static bool send_to(const scripted_server& server, const txn_fields& fields = {}) {
        std::string reply;
        return adapter().send("https", TRADE_HOST, server.port(), "/kpaapp/sys.do", fields, reply);
    }
};

// The query is ordered by the byte values of the names, so "PWD" comes before "accountId" because
// uppercase letters sort first; the request has no body, and Content-Length is 0.
TEST_F(SimpleTxnAdapter, SendsFieldsSortedByNameWithTheTwoHeaderLines) {
    scripted_server server(answer("HTTP/1.1 200 OK\r\n\r\n{}"), server_cert());
    use_trade_server(server.port());
    std::string reply;
    ASSERT_TRUE(adapter().send("https", TRADE_HOST, server.port(), "/kpaapp/x.do",
                               {{"accountId", "1"}, {"PWD", "p"}, {"amount", "2"}}, reply));
    EXPECT_EQ(reply, "{}");
    EXPECT_EQ(server.received(),
              "GET /kpaapp/x.do?PWD=p&accountId=1&amount=2 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
              "User-Agent: qrx_client\r\nConnection:close\r\nchannelId: CS\r\n"
              "fxversion: 2.0\r\nContent-Length: 0\r\n\r\n");
    // A successful send leaves code -1, the no-error value.
    EXPECT_EQ(adapter().last_error().code, -1);
}

// received(i) is the i-th request the trade server read: 0 is the first send, 1 the picture, 2 and
// 3 two sends, 4 get_text, 5 the second picture, and 6 the send after log-out.
TEST_F(SimpleTxnAdapter, CookieLivesFromThePictureToTheLogout) {
    scripted_server trade(answer(PICTURE_REPLY), server_cert());
    use_trade_server(trade.port());

    // Before any picture nothing is sent.
    ASSERT_TRUE(send_to(trade));
    EXPECT_FALSE(has_cookie_line(trade.received(0)));

    // The picture sends none and keeps the reply's.
    std::vector<char> bytes;
    ASSERT_TRUE(adapter().get_bytes("https", TRADE_HOST, trade.port(),
                                    "/kpaapp/AddInYard/AddInImage", {{"imageId", "1"}}, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "PNG");
    EXPECT_FALSE(has_cookie_line(trade.received(1)));

    // Later requests carry it; their own Set-Cookie changes nothing.
    ASSERT_TRUE(send_to(trade));
    ASSERT_TRUE(send_to(trade));
    EXPECT_NE(trade.received(2).find("\r\nCookie: SID=pic1; Path=/kpaapp\r\n"), std::string::npos);
    EXPECT_NE(trade.received(3).find("\r\nCookie: SID=pic1; Path=/kpaapp\r\n"), std::string::npos);
    std::string text;
    ASSERT_TRUE(adapter().get_text("https", TRADE_HOST, trade.port(), "/v", text));
    EXPECT_TRUE(has_cookie_line(trade.received(4)));

    // A second picture sends none either.
    ASSERT_TRUE(adapter().get_bytes("https", TRADE_HOST, trade.port(), "/p", {}, bytes));
    EXPECT_FALSE(has_cookie_line(trade.received(5)));

    // Log-out clears it even when the request fails.
    scripted_server closed({server_step::read_request(), server_step::reset()}, server_cert());
    use_trade_server(closed.port());
    Json::Value reply;
    EXPECT_FALSE(get_core_txn_sender().log_out(reply));
    // Pointing back at the working server shows that no Cookie line follows the log-out.
    use_trade_server(trade.port());
    ASSERT_TRUE(send_to(trade));
    EXPECT_FALSE(has_cookie_line(trade.received(6)));
}

// A later picture whose reply has no Set-Cookie replaces the stored cookie with nothing, so the
// following send, request 1 on trade, goes out without one.
TEST_F(SimpleTxnAdapter, APictureWithoutCookieLeavesNone) {
    scripted_server trade(answer(PICTURE_REPLY), server_cert());
    scripted_server bare(answer("HTTP/1.1 200 OK\r\n\r\nGIF"), server_cert());
    use_trade_server(trade.port());
    std::vector<char> bytes;
    ASSERT_TRUE(adapter().get_bytes("https", TRADE_HOST, trade.port(), "/p", {}, bytes));
    ASSERT_TRUE(adapter().get_bytes("https", TRADE_HOST, bare.port(), "/p", {}, bytes));
    ASSERT_TRUE(send_to(trade));
    EXPECT_FALSE(has_cookie_line(trade.received(1)));
}

// other and download listen on the same host as trade but on other ports, and the cookie is
// withheld from them, just as it is from plain HTTP.
TEST_F(SimpleTxnAdapter, TheCookieGoesToTheTradeServerOnly) {
    scripted_server trade(answer(PICTURE_REPLY), server_cert());
    scripted_server other(answer("HTTP/1.1 200 OK\r\n\r\n{}"), server_cert());
    scripted_server download(answer("HTTP/1.1 200 OK\r\n\r\n1.0.0.1"));
    use_trade_server(trade.port());
    std::vector<char> bytes;
    ASSERT_TRUE(adapter().get_bytes("https", TRADE_HOST, trade.port(), "/p", {}, bytes));

    std::string text;
    ASSERT_TRUE(adapter().get_text("http", TRADE_HOST, download.port(),
                                   "/netbank/download/cn/dwpgr/version.ini", text));
    EXPECT_EQ(text, "1.0.0.1");
    EXPECT_FALSE(has_cookie_line(download.received()));
    ASSERT_TRUE(send_to(other));
    EXPECT_FALSE(has_cookie_line(other.received()));
    // Not even to the trade server's own address over plain HTTP.
    scripted_server plain(answer("HTTP/1.1 200 OK\r\n\r\n{}"));
    use_trade_server(plain.port());
    ASSERT_TRUE(adapter().get_text("http", TRADE_HOST, plain.port(), "/v", text));
    EXPECT_FALSE(has_cookie_line(plain.received()));
    // Pointing back at the TLS trade server shows that the cookie survived the requests it was
    // withheld from.
    use_trade_server(trade.port());
    ASSERT_TRUE(send_to(trade));
    EXPECT_TRUE(has_cookie_line(trade.received(1)));
}

// The proxy kind is read from cfg_mgr only when load_proxy_settings runs, so set_proxy stores the
// values and then reloads them each time.
TEST_F(SimpleTxnAdapter, UsesTheProxySettingsLoadedLast) {
    scripted_server trade(answer("HTTP/1.1 200 OK\r\n\r\n{}"), server_cert());
    http_connect_proxy proxy;
    use_trade_server(trade.port());
    const auto set_proxy = [&](int kind) {
        get_cfg_mgr().update([&](cfg_values& values) {
            values.proxy_type = kind;
            values.proxy_host = TRADE_HOST;
            values.proxy_port = std::stoi(proxy.port());
        });
        adapter().load_proxy_settings();
    };
    set_proxy(1);
    ASSERT_TRUE(send_to(trade));
    // Kind 1 tunnels through an HTTP CONNECT naming the trade server's address and port.
    EXPECT_EQ(request_line(proxy.request()), "CONNECT 127.0.0.1:" + trade.port() + " HTTP/1.1");
    // Kind 0 goes direct although the proxy's address is still stored.
    set_proxy(0);
    ASSERT_TRUE(send_to(trade));
    EXPECT_EQ(proxy.connections(), 1);
    EXPECT_EQ(trade.connections(), 2);
    // An unknown kind reaches neither the stored proxy nor, bypassing it, the server.
    set_proxy(3);
    // The connection counts staying at 1 and 2 show that the failed call reached neither side, and
    // the recorded code is not -1.
    EXPECT_FALSE(send_to(trade));
    EXPECT_NE(adapter().last_error().code, -1);
    EXPECT_EQ(proxy.connections(), 1);
    EXPECT_EQ(trade.connections(), 2);
    // The cfg values are global, so the direct kind is restored for later tests.
    set_proxy(0);
}

// One failure to provoke through query_positions, and the txn_error it must leave.
struct failure_case {
    const char* name;
    std::vector<server_step> script;  // empty: nobody listens
    int code;
    std::string text;
    bool outcome_unknown;  // the request reached the server
    bool reply_unreadable = false;  // a reply came, not the transport's failure
};

// Each case runs against a fresh server with the short deadline. The status and reset cases count
// as having reached the server, a refused connection does not, and only the non-JSON reply is
// marked unreadable.
TEST_F(SimpleTxnAdapter, FailuresGiveTheirTextsToTheCallerThatMetThem) {
    const failure_case cases[] = {
        {"status", answer("HTTP/1.1 404 Not Found\r\n\r\nnone"), 404,
         std::string(
             "HTTP\xb4\xed\xce\xf3\xa3\xac\xb4\xed\xce\xf3\xb4\xfa\xc2\xeb\xa3\xba"
             "404\xa3\xac\xb4\xed\xce\xf3\xd0\xc5\xcf\xa2\xa3\xba") /* HTTP错误，错误代码：404，错误信息：
                                                                     */
             + " Not Found\r",
         true},
        {"reset",
         {server_step::read_request(), server_step::reset()},
         ECONNRESET,
         std::string("\xb7\xfe\xce\xf1\xc6\xf7\xd2\xec\xb3\xa3\xa3\xac\xc7\xeb\xc9\xd4\xb5"
                     "\xc8") /* 服务器异常，请稍等 */,
         true},
        {"refused",
         {},
         ECONNREFUSED,
         "失败，请检查网络！错误代码：" + std::to_string(ECONNREFUSED),
         false},
        // A body without a length that a reset ends may have been cut anywhere.
        {"reset_after_a_body_without_length",
         {server_step::read_request(),
          server_step::send("HTTP/1.1 200 OK\r\n\r\n{\"jsontype\":\"1\"}"),
          server_step::pause(std::chrono::milliseconds(30)), server_step::reset()},
         ECONNRESET,
         "服务器异常，请稍等",
         true},
        {"time_out",
         {server_step::read_request(), server_step::silence()},
         0,
         std::string("\xcd\xf8\xc2\xe7\xc1\xac\xbd\xd3\xb3\xac\xca\xb1") /* 网络连接超时 */,
         true},
        // Over TLS a peer that closes without close_notify: the words, not the number
        // the TLS layer gives it (1 is no system error number here).
        {"cut",
         {server_step::read_request(), server_step::close_abruptly()},
         1,
         "失败，请检查网络！（连接在应答收完之前被服务器断开）",
         true},
        {"cut_short_of_its_length",
         {server_step::read_request(),
          server_step::send("HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n{\"jsontype\":\"1\"}"),
          server_step::close_abruptly()},
         1,
         "失败，请检查网络！（连接在应答收完之前被服务器断开）",
         true},
        // A chunked body cut before its last chunk, or followed by more bytes, is no reply.
        {"chunked_cut_before_its_last_chunk",
         {server_step::read_request(),
          server_step::send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                            "10\r\n{\"jsontype\":\"1\"}\r\n"),
          server_step::close_abruptly()},
         1,
         "失败，请检查网络！（连接在应答收完之前被服务器断开）",
         true},
        {"chunked_followed_by_more_bytes",
         answer("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                "10\r\n{\"jsontype\":\"1\"}\r\n0\r\n\r\n{}"),
         0, "HTTP错误", true},
        {"not_json", answer("HTTP/1.1 200 OK\r\n\r\n<html>busy</html>"), 0, "数据解析异常！", true,
         true},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string port;
        std::unique_ptr<scripted_server> server;
        if (c.script.empty()) {
            // A port that was just freed: connecting to it is refused.
            port = scripted_server(answer("")).port();
        } else {
            server = std::make_unique<scripted_server>(c.script, server_cert());
            port = server->port();
        }
        use_trade_server(port);
        // The short deadline keeps the silent-server case from waiting the normal time before it
        // times out.
        adapter().set_deadline(SHORT_DEADLINE);
        Json::Value reply;
        EXPECT_FALSE(get_core_txn_sender().query_positions(reply));
        // The error is read back through the core txn sender that made the call, and
        // outcome_unknown and reply_unreadable are checked along with the code and text.
        const txn_error error = get_core_txn_sender().get_last_txn_error();
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.text, c.text);
        EXPECT_EQ(error.outcome_unknown, c.outcome_unknown);
        EXPECT_EQ(error.reply_unreadable, c.reply_unreadable);
    }
}

// set_error plants a 404 first; a refused get_text and then a successful one both leave it in
// place, so a text fetch neither overwrites nor clears the error a trade call left.
TEST_F(SimpleTxnAdapter, GetTextNeitherResetsNorRecordsTheError) {
    adapter().set_error(404, " Not Found\r");
    std::string text;
    EXPECT_FALSE(
        adapter().get_text("http", TRADE_HOST, scripted_server(answer("")).port(), "/v", text));
    EXPECT_EQ(adapter().last_error().code, 404);
    scripted_server server(answer("HTTP/1.1 200 OK\r\n\r\n1.2.3.4"));
    ASSERT_TRUE(adapter().get_text("http", TRADE_HOST, server.port(), "/v", text));
    EXPECT_EQ(adapter().last_error().code, 404);
}

// set_error turns a code and message into the text a caller sees. Code 0 passes the message
// through, 201 to 599 become an HTTP error showing the code and message, and ECONNRESET gets a
// fixed text. Any other code, including 200, 199, 600 and -1, gives the network-failure prefix
// followed by the number, and its message is dropped.
TEST(SimpleTxnAdapterErrors, MapEachCodeToItsText) {
    struct mapping {
        int code;
        std::string message;
        std::string text;
    };
    const std::string network_failed = "失败，请检查网络！错误代码：";
    const mapping mappings[] = {
        {0, "http代理出错", "http代理出错"},
        {0, "网络连接超时", "网络连接超时"},
        {201, " Created\r", "HTTP错误，错误代码：201，错误信息： Created\r"},
        {404, " Not Found\r", "HTTP错误，错误代码：404，错误信息： Not Found\r"},
        {599, "", "HTTP错误，错误代码：599，错误信息："},
        {ECONNRESET, "连接被服务器重置", "服务器异常，请稍等"},
        // Every other code keeps its number, whatever words came with it.
        {ECONNREFUSED, "服务器拒绝连接", network_failed + std::to_string(ECONNREFUSED)},
        {ECONNREFUSED, "", network_failed + std::to_string(ECONNREFUSED)},
        {200, " OK\r", network_failed + "200"},
        {600, " Odd\r", network_failed + "600"},
        {199, " Early\r", network_failed + "199"},
        {-1, "未知错误", network_failed + "-1"},
    };
    simple_txn_adapter& adapter = get_simple_txn_adapter();
    for (const mapping& m : mappings) {
        adapter.set_error(m.code, m.message);
        EXPECT_EQ(adapter.last_error().code, m.code);
        EXPECT_EQ(adapter.last_error().text, m.text) << m.code;
    }
    // reset_error returns to the no-error state: code -1 and empty text.
    adapter.reset_error();
    EXPECT_EQ(adapter.last_error().code, -1);
    EXPECT_EQ(adapter.last_error().text, "");
}

}  // namespace
