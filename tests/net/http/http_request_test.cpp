/*
 * Exercises http_request end to end against scripted local servers. Most tests script what the
 * server reads and sends, build a request with make_request, call execute once, and then check the
 * bytes the server received along with the request's result, message, cookie and body accessors.
 * Servers given a localhost certificate from trusted_test_pki speak TLS and the others plain HTTP,
 * so a success against each shows which transport the scheme picked. The tests also pin down how a
 * failure leaves result, message, cookie and body.
 */
#include "qrx_client/net/http/http_request.h"

#include "qrx_client/net/http/proxy_step.h"
#include "tests/net/http/exchange_helpers.h"
#include "tests/net/support/scripted_server.h"
#include "tests/net/support/test_proxies.h"

#include <gtest/gtest.h>

namespace {

// Two-step server script: read the request, then send reply byte for byte as given.
std::vector<server_step> answer(const std::string& reply) {
    return {server_step::read_request(), server_step::send(reply)};
}

// Builds a GET for /kpaapp/login.do on localhost with no proxy, leaving the remaining text
// arguments empty and bounding the exchange by NORMAL_DEADLINE.
http_request make_request(const std::string& scheme, const std::string& port) {
    http_request request;
    request.set(scheme, "localhost", port, "/kpaapp/login.do", PROXY_NONE, "", "", "", "");
    request.set_deadline(NORMAL_DEADLINE);
    return request;
}

// The cookie text follows "Cookie:" unchanged, so its own leading space becomes the space after
// the colon. Headers keep the order they were added in and come before Content-Length: 0. Query
// fields are percent-encoded byte by byte, so a space becomes %20 and the bytes D4 AA become
// %D4%AA.
TEST(HttpRequest, SendsEncodedFieldsAndHeaderPairsBeforeContentLength) {
    scripted_server server(answer("HTTP/1.1 200 OK\r\n\r\n{}"), trusted_test_pki().localhost());
    http_request request = make_request("https", server.port());
    request.set_cookie(" SID=ab");
    request.add_header("channelId", "CS");
    request.add_header("fxversion", "2.0");
    request.add_query_field("a", "x y");
    request.add_query_field("b", "1");
    request.add_query_field("c", std::string("\xd4\xaa") /* 元 */);
    ASSERT_TRUE(request.execute());
    EXPECT_EQ(server.received(),
              "GET /kpaapp/login.do?a=x%20y&b=1&c=%D4%AA HTTP/1.1\r\nHost: localhost\r\n"
              "User-Agent: qrx_client\r\nConnection:close\r\nCookie: SID=ab\r\n"
              "channelId: CS\r\nfxversion: 2.0\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(request.get_body_text(), "{}");
    // The reply had no Set-Cookie: the cookie sent is not kept.
    EXPECT_EQ(request.get_cookie(), "");
}

// "Https" and the empty scheme go plain just like "http", and the plain path sends User-Agent:
// net, where the TLS request in the test above sends qrx_client.
TEST(HttpRequest, ChoosesTlsOnlyForTheExactSchemeSpellings) {
    for (const std::string scheme : {"Https", "http", ""}) {
        scripted_server server(answer("HTTP/1.1 200 OK\r\n\r\n"));
        http_request request = make_request(scheme, server.port());
        EXPECT_TRUE(request.execute()) << scheme;
        EXPECT_NE(server.received().find("User-Agent: net\r\n"), std::string::npos) << scheme;
    }
    // Upper-case HTTPS still picks TLS: this server is given a certificate like the TLS servers
    // elsewhere, so success here depends on the scheme choosing TLS.
    scripted_server server(answer("HTTP/1.1 200 OK\r\n\r\n"), trusted_test_pki().localhost());
    http_request request = make_request("HTTPS", server.port());
    EXPECT_TRUE(request.execute());
}

TEST(HttpRequest, KeepsTheCookieTextAndBytesOfASuccessfulReply) {
    // The NUL at index 3 splits the two views: get_body_text stops there and yields "GIF", while
    // get_body and get_body_length keep all 5 bytes. The cookie is stored as the text after
    // "Set-Cookie:", leading space included.
    const std::string body("GIF\0\x01", 5);
    scripted_server server(answer("HTTP/1.1 200 OK\r\nSet-Cookie: SID=new\r\n\r\n" + body));
    http_request request = make_request("http", server.port());
    ASSERT_TRUE(request.execute());
    EXPECT_EQ(request.get_cookie(), " SID=new");
    EXPECT_EQ(request.get_body_text(), "GIF");
    ASSERT_EQ(request.get_body_length(), 5);
    EXPECT_EQ(std::string(request.get_body(), 5), body);
    EXPECT_EQ(request.result, 0);
    EXPECT_EQ(request.message, "");
}

TEST(HttpRequest, ReadsAChunkedReplyOverTls) {
    using namespace std::string_literals;
    // The s suffix keeps the embedded NUL inside the literal. Chunks of 3 and 5 bytes join into 8
    // body bytes, and the text view stops at the NUL, leaving the 7 characters checked below.
    scripted_server server(answer("HTTP/1.1 200 OK\r\nSet-Cookie: SID=c\r\n"
                                  "Transfer-Encoding: chunked\r\n\r\n"
                                  "3\r\n{\"a\r\n5\r\n\":1}\0\r\n0\r\n\r\n"s),
                           trusted_test_pki().localhost());
    http_request request = make_request("https", server.port());
    ASSERT_TRUE(request.execute());
    EXPECT_EQ(request.get_cookie(), " SID=c");
    EXPECT_EQ(request.get_body_text(), "{\"a\":1}");
    ASSERT_EQ(request.get_body_length(), 8);
    EXPECT_EQ(std::string(request.get_body(), 8), std::string("{\"a\":1}\0", 8));
}

TEST(HttpRequest, TakesTheBodyLimitItIsGiven) {
    // One byte past body_buffer::MAX_LENGTH: accepted when the limit is raised to fit it, rejected
    // under the default limit.
    const std::string large(body_buffer::MAX_LENGTH + 1, 'b');
    {
        scripted_server server(answer("HTTP/1.1 200 OK\r\n\r\n" + large));
        http_request request = make_request("http", server.port());
        request.set_body_limit(body_buffer::MAX_LENGTH + 1);
        ASSERT_TRUE(request.execute());
        EXPECT_EQ(request.get_body_length(), body_buffer::MAX_LENGTH + 1);
    }
    {
        scripted_server server(answer("HTTP/1.1 200 OK\r\n\r\n" + large));
        http_request request = make_request("http", server.port());
        EXPECT_FALSE(request.execute()) << "the client's own limit";
    }
    {
        // An 11-byte body against a limit of 10 fails and keeps none of it, not even the first 10
        // bytes.
        scripted_server server(answer("HTTP/1.1 200 OK\r\n\r\n12345678901"));
        http_request request = make_request("http", server.port());
        request.set_body_limit(10);
        EXPECT_FALSE(request.execute());
        EXPECT_EQ(request.get_body_length(), 0);
    }
}

TEST(HttpRequest, AnEmptyBodyIsStillASuccess) {
    scripted_server server(answer("HTTP/1.1 200 OK\r\n\r\n"));
    http_request request = make_request("http", server.port());
    ASSERT_TRUE(request.execute());
    EXPECT_EQ(request.get_body_text(), "");
    EXPECT_EQ(request.get_body_length(), 0);
    // An empty body yields a null pointer, not a pointer to zero bytes.
    EXPECT_EQ(request.get_body(), nullptr);
}

// A non-200 status makes execute false, with result set to the code and message set to the rest of
// the status line after it, leading space and trailing carriage return included. The reply's
// Set-Cookie is ignored, so the earlier cookie stays.
TEST(HttpRequest, AnotherStatusFailsWithTheClientsResultAndMessage) {
    scripted_server server(answer("HTTP/1.1 302 Found\r\nSet-Cookie: SID=x\r\n\r\n"));
    http_request request = make_request("http", server.port());
    request.set_cookie(" SID=old");
    EXPECT_FALSE(request.execute());
    EXPECT_EQ(request.result, 302);
    EXPECT_EQ(request.message, " Found\r");
    EXPECT_EQ(request.get_cookie(), " SID=old");
}

// Headers cut off before their blank line: the end of stream shows up as boost::asio::error::eof
// in result, and the Set-Cookie already received is not kept.
TEST(HttpRequest, AStatusLineWithoutItsHeaderBlockFails) {
    scripted_server server(answer("HTTP/1.1 200 OK\r\nSet-Cookie: SID=new\r\n"));
    http_request request = make_request("http", server.port());
    EXPECT_FALSE(request.execute());
    EXPECT_EQ(request.result, boost::asio::error::eof);
    EXPECT_EQ(request.get_cookie(), "");
    EXPECT_EQ(request.get_body_length(), 0);
}

// A server that reads the request and never answers runs out SHORT_DEADLINE. The deadline leaves
// result at 0, so only the message tells this case apart.
TEST(HttpRequest, ReportsTheDeadlineAndProxyTexts) {
    scripted_server silent({server_step::read_request(), server_step::silence()});
    http_request timed_out = make_request("http", silent.port());
    timed_out.set_deadline(SHORT_DEADLINE);
    EXPECT_FALSE(timed_out.execute());
    EXPECT_EQ(timed_out.result, 0);
    EXPECT_EQ(timed_out.message,
              std::string("\xcd\xf8\xc2\xe7\xc1\xac\xbd\xd3\xb3\xac\xca\xb1") /* 网络连接超时 */);

    // The proxy answers CONNECT with 403 and closes, so the target is never reached. result stays
    // 0 rather than 403, and the message is the proxy's reason text with a fixed suffix appended.
    http_connect_proxy refusing("HTTP/1.1 403 Forbidden\r\n\r\n", proxy_then::close);
    http_request proxied;
    proxied.set("https", "localhost", silent.port(), "/p", PROXY_HTTP, "127.0.0.1", refusing.port(),
                "", "");
    EXPECT_FALSE(proxied.execute());
    EXPECT_EQ(proxied.result, 0);
    EXPECT_EQ(proxied.message,
              std::string(
                  " Forbidden\r\xa3\xa8http\xb4\xfa\xc0\xed\xa3\xa9") /*  Forbidden（http代理） */);
}

// set resets the stored cookie even when no exchange has run.
TEST(HttpRequest, SetClearsTheCookie) {
    http_request request;
    request.set_cookie(" SID=1");
    request.set("https", "h", "443", "/", PROXY_NONE, "", "", "", "");
    EXPECT_EQ(request.get_cookie(), "");
}

}  // namespace
