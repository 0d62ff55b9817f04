/*
 * Drives CHttpClient through HTTP CONNECT and SOCKS5 proxies that run inside the test, and checks
 * two things: the exact bytes each proxy receives, and how each kind of failure ends the exchange.
 * Each test builds a scripted target server and a proxy, then a proxied_exchange that points the
 * client at the target through that proxy and runs it on its own io_context. Successful cases
 * expect the target's 200 reply with body "through". Failure cases expect status 0, a result code
 * and a message text, and for HTTP proxies they also expect that the target never saw a
 * connection.
 */
#include "qrx_client/net/http/http_client.h"

#include "qrx_client/net/http/proxy_step.h"
#include "tests/net/http/exchange_helpers.h"
#include "tests/net/support/scripted_server.h"
#include "tests/net/support/test_proxies.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// The target reads one request and answers with this reply, so status 200 with body "through"
// proves the request went all the way through the proxy.
const std::string PROXIED_OK_REPLY = "HTTP/1.1 200 OK\r\n\r\nthrough";

std::vector<server_step> answer_proxied_ok() {
    return {server_step::read_request(), server_step::send(PROXIED_OK_REPLY)};
}

// io is declared before client because the client is built from it, and members are initialised in
// declaration order.
struct proxied_exchange {
    boost::asio::io_context io;
    CHttpClient client{io};

    proxied_exchange(int kind, const std::string& proxy_port, const std::string& target_port,
                     const std::string& user = "", const std::string& password = "",
                     const std::string& target_host = "127.0.0.1") {
        client.set_server(target_host, target_port, kind, "127.0.0.1", proxy_port, user, password);
        client.set_path("/p");
        // The failure suites shorten this deadline after construction so that the silent cases end
        // quickly.
        client.set_deadline(NORMAL_DEADLINE);
    }
    void run() { run_exchange(client, io); }
};

// connect_request is the text expected after the CONNECT request line. greeting and auth are the
// SOCKS5 bytes the proxy should read, and an empty auth means no username/password subnegotiation
// takes place.
struct credentials_case {
    const char* name;
    std::string user;
    std::string password;
    std::string connect_request;
    std::string greeting;
    std::string auth;
};

class ProxyCredentials : public testing::TestWithParam<credentials_case> {};

TEST_P(ProxyCredentials, HttpConnectRequestIsExact) {
    const credentials_case& c = GetParam();
    scripted_server target(answer_proxied_ok());
    http_connect_proxy proxy;
    proxied_exchange x(PROXY_HTTP, proxy.port(), target.port(), c.user, c.password);
    x.run();
    // The request line names the target as host:port. The case then supplies the headers and the
    // closing blank line.
    EXPECT_EQ(proxy.request(),
              "CONNECT 127.0.0.1:" + target.port() + " HTTP/1.1\r\n" + c.connect_request);
    EXPECT_EQ(x.client.get_status(), 200);
    EXPECT_EQ(x.client.get_body_text(), "through");
    // The target sees the request itself, naming the target as host.
    EXPECT_EQ(target.received().rfind("GET /p HTTP/1.1\r\nHost: 127.0.0.1\r\n", 0), 0u);
}

TEST_P(ProxyCredentials, Socks5MessagesAreExact) {
    const credentials_case& c = GetParam();
    scripted_server target(answer_proxied_ok());
    socks5_script script;
    // The proxy selects 0x00 (no authentication) when the case expects no subnegotiation, and 0x02
    // (username/password) otherwise.
    script.method = c.auth.empty() ? 0x00 : 0x02;
    socks5_proxy proxy(script);
    proxied_exchange x(PROXY_SOCKS5, proxy.port(), target.port(), c.user, c.password);
    x.run();
    EXPECT_EQ(proxy.greeting(), c.greeting);
    EXPECT_EQ(proxy.auth(), c.auth);
    // The port goes on the wire in network byte order; for example, port 8080 becomes the bytes
    // 0x1F then 0x90.
    const auto port = static_cast<unsigned>(std::stoi(target.port()));
    EXPECT_EQ(proxy.connect_request(), std::string("\x05\x01\x00\x01\x7f\x00\x00\x01", 8) +
                                           static_cast<char>(port >> 8) +
                                           static_cast<char>(port & 0xFF));
    EXPECT_EQ(x.client.get_status(), 200);
    EXPECT_EQ(x.client.get_body_text(), "through");
}

const std::string BASIC_U_P = "Proxy-Authorization: Basic dTpw\r\n\r\n";  // "u:p"
const std::string BASIC_U = "Proxy-Authorization: Basic dQ==\r\n\r\n";    // "u"
// The space before each CRLF is part of the expected text. These headers appear only when a user
// is given.
const std::string CREDENTIAL_HEADERS =
    "User-agent: qrx_client 0.1 \r\nProxy-Connection: keep-alive \r\n";

// A greeting of "\x05\x01\x00" offers no-auth only; any credential makes it "\x05\x02\x00\x02",
// which offers both methods. The auth bytes are version 1, user length, user, password length,
// password, so user_only ends with a zero password length.
INSTANTIATE_TEST_SUITE_P(
    Proxy, ProxyCredentials,
    testing::Values(
        credentials_case{"none", "", "", "\r\n", std::string("\x05\x01\x00", 3), ""},
        credentials_case{"user_and_password", "u", "p", CREDENTIAL_HEADERS + BASIC_U_P,
                         std::string("\x05\x02\x00\x02", 4), std::string("\x01\x01u\x01p", 5)},
        credentials_case{"user_only", "u", "", CREDENTIAL_HEADERS + BASIC_U,
                         std::string("\x05\x02\x00\x02", 4), std::string("\x01\x01u\x00", 4)},
        // A password without a user: no credentials for HTTP; SOCKS5 still offers both methods.
        credentials_case{"password_only", "", "p", "\r\n", std::string("\x05\x02\x00\x02", 4),
                         std::string("\x01\x00\x01p", 4)}),
    case_name());

struct http_proxy_failure {
    const char* name;
    std::string reply;
    // What the proxy does once its reply is written: close, stay silent, or reset.
    proxy_then then;
    int result;
    std::string message;  // empty: any non-empty transport text
};

class HttpProxyFailure : public testing::TestWithParam<http_proxy_failure> {};

TEST_P(HttpProxyFailure, EndsTheExchangeWithItsText) {
    const http_proxy_failure& c = GetParam();
    scripted_server target(answer_proxied_ok());
    http_connect_proxy proxy(c.reply, c.then);
    proxied_exchange x(PROXY_HTTP, proxy.port(), target.port());
    // Bounds the "silent" case, where only the deadline can end the exchange.
    x.client.set_deadline(SHORT_DEADLINE);
    x.run();
    EXPECT_EQ(x.client.get_status(), 0);
    EXPECT_EQ(x.client.result, c.result);
    // Transport error texts come from the platform, so for those cases the test only requires that
    // some text is present.
    if (c.message.empty()) {
        EXPECT_FALSE(x.client.message.empty());
    } else {
        EXPECT_EQ(x.client.message, c.message);
    }
    // None of these proxies forwards after a failed CONNECT, so no case may reach the target.
    EXPECT_EQ(target.connections(), 0);
}

// For "refused", the message is the rest of the proxy's status line after the code, carriage
// return included, followed by fixed text. Timeouts and malformed replies report result 0; reset
// and close report their error codes.
INSTANTIATE_TEST_SUITE_P(Proxy, HttpProxyFailure,
                         testing::Values(
                             http_proxy_failure{"refused",
                                                "HTTP/1.0 407 Proxy Authentication "
                                                "Required\r\n\r\n",
                                                proxy_then::close, 0,
                                                " Proxy Authentication "
                                                "Required\r\xa3\xa8http\xb4\xfa\xc0\xed\xa3\xa9" /*  Proxy Authentication Required（http代理） */},
                             http_proxy_failure{
                                 "not_http", "SOCKS/1.0 200 OK\r\n\r\n", proxy_then::close, 0,
                                 "http\xb4\xfa\xc0\xed\xb3\xf6\xb4\xed" /* http代理出错 */},
                             http_proxy_failure{"silent", "", proxy_then::silence, 0,
                                                "http\xb4\xfa\xc0\xed\xcd\xf8\xc2\xe7\xc1\xac\xbd"
                                                "\xd3\xb3\xac\xca\xb1" /* http代理网络连接超时 */},
                             // Transport errors inside CONNECT end the exchange with their code and
                             // text.
                             http_proxy_failure{"reset", "", proxy_then::reset, ECONNRESET, ""},
                             http_proxy_failure{"closed", "", proxy_then::close,
                                                boost::asio::error::eof, ""}),
                         case_name());

struct socks5_failure {
    const char* name;
    socks5_script script;
    // Passed as the proxy user with an empty password.
    std::string user;
};

// The proxy answers the greeting by selecting this method.
socks5_script with_method(std::uint8_t method) {
    socks5_script s;
    s.method = method;
    return s;
}

// Selects username/password and answers the subnegotiation with this status; a nonzero status
// refuses.
socks5_script with_auth_status(std::uint8_t status) {
    socks5_script s;
    s.method = 0x02;
    s.auth_status = status;
    return s;
}

// The default bound address is type 1 followed by four zero address bytes and a zero port, 7 bytes
// in all.
socks5_script with_reply(std::uint8_t code,
                         std::string bound = std::string("\x01\0\0\0\0\0\0", 7)) {
    socks5_script s;
    s.reply_code = code;
    s.bound = std::move(bound);
    return s;
}

// The proxy reads the greeting and then never answers, so the short deadline ends the exchange.
socks5_script silent() {
    socks5_script s;
    s.silent_after_greeting = true;
    return s;
}

class Socks5Failure : public testing::TestWithParam<socks5_failure> {};

TEST_P(Socks5Failure, EndsTheExchangeWithItsText) {
    const socks5_failure& c = GetParam();
    scripted_server target(answer_proxied_ok());
    socks5_proxy proxy(c.script);
    proxied_exchange x(PROXY_SOCKS5, proxy.port(), target.port(), c.user);
    x.client.set_deadline(SHORT_DEADLINE);
    x.run();
    EXPECT_EQ(x.client.get_status(), 0);
    // Every SOCKS5 failure gives result 0 and the same text, whichever step failed.
    EXPECT_EQ(x.client.result, 0);
    EXPECT_EQ(
        x.client.message,
        std::string(
            "SOCKS5\xb4\xfa\xc0\xed\xc1\xac\xbd\xd3\xca\xa7\xb0\xdc") /* SOCKS5代理连接失败 */);
}

// 0xFF means no method was acceptable. 0x02 is selected here although the client had no user to
// send. 0x01 was never offered by the client. Reply code 0x05 refuses the CONNECT. Address type
// 0x05 is none of 1, 3 or 4. A 256-byte user cannot fit in the one-byte length field, whose
// maximum is 255.
INSTANTIATE_TEST_SUITE_P(
    Proxy, Socks5Failure,
    testing::Values(socks5_failure{"no_acceptable_method", with_method(0xFF), ""},
                    socks5_failure{"auth_method_without_credentials", with_method(0x02), ""},
                    socks5_failure{"other_method", with_method(0x01), "u"},
                    socks5_failure{"auth_refused", with_auth_status(0x01), "u"},
                    socks5_failure{"connect_refused", with_reply(0x05), ""},
                    socks5_failure{"unknown_address_type",
                                   with_reply(0x00, std::string("\x05\0\0\0\0\0\0", 7)), ""},
                    socks5_failure{"silent", silent(), ""},
                    socks5_failure{"user_too_long", socks5_script{}, std::string(256, 'u')}),
    case_name());

TEST(Proxy, Socks5AcceptsABoundDomainName) {
    scripted_server target(answer_proxied_ok());
    // Type 3 with length 9, then "localhost", then port 0x0050: 1 + 1 + 9 + 2 = 13 bytes. The
    // client must read this variable-length address to finish the reply.
    socks5_proxy proxy(with_reply(0x00, std::string("\x03\x09localhost\x00\x50", 13)));
    proxied_exchange x(PROXY_SOCKS5, proxy.port(), target.port());
    x.run();
    EXPECT_EQ(x.client.get_status(), 200);
    EXPECT_EQ(x.client.get_body_text(), "through");
}

TEST(Proxy, Socks5SendsAnIpv6TargetAsAddressType4) {
    scripted_server target(answer_proxied_ok(), "::1");
    // Type 4 is followed by a 16-byte address and a 2-byte port, all zero.
    socks5_proxy proxy(with_reply(0x00, std::string("\x04", 1) + std::string(18, '\0')));
    proxied_exchange x(PROXY_SOCKS5, proxy.port(), target.port(), "", "", "::1");
    x.run();
    const std::string request = proxy.connect_request();
    // 4 header bytes, 16 address bytes and 2 port bytes make 22.
    ASSERT_EQ(request.size(), 22u);
    EXPECT_EQ(request.substr(0, 4), std::string("\x05\x01\x00\x04", 4));
    // ::1 is fifteen zero bytes followed by a single 1.
    EXPECT_EQ(request.substr(4, 16), std::string(15, '\0') + '\x01');
    EXPECT_EQ(x.client.get_status(), 200);
}

}  // namespace
