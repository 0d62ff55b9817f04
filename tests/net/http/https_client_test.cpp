/*
 * Drives CHttpsClient over TLS against scripted local servers through tls_exchange, which pairs a
 * client with its own io_context and TLS context and runs one exchange. Parameterised suites vary
 * how the server ends the reply (close_notify, a close without it, a reset, or silence) after a
 * body that has a length, has none, or is chunked. They check which endings yield status 200 and
 * which fail with status 0, a message and a result kind. Other tests cover certificate
 * verification failures and reaching the target through HTTP CONNECT and SOCKS5 proxies.
 */
#include "qrx_client/net/http/https_client.h"

#include "qrx_client/net/http/proxy_step.h"
#include "qrx_client/net/http/tls_client_context.h"
#include "tests/net/http/exchange_helpers.h"
#include "tests/net/support/scripted_server.h"
#include "tests/net/support/test_proxies.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

const std::string TLS_OK_REPLY = "HTTP/1.1 200 OK\r\nSet-Cookie: SID=9\r\n\r\n{\"jsontype\":\"1\"}";

std::vector<server_step> answer_tls_ok() {
    return {server_step::read_request(), server_step::send(TLS_OK_REPLY)};
}

// io and tls are declared before client because client is built from them, and members are
// initialised in declaration order.
struct tls_exchange {
    boost::asio::io_context io;
    // The comma operator calls trusted_test_pki() first and discards its result; the context
    // itself comes from make_tls_client_context.
    boost::asio::ssl::context tls = (trusted_test_pki(), make_tls_client_context());
    CHttpsClient client{io, tls};

    // The proxy host is fixed at 127.0.0.1. Path and query together give the request line GET
    // /kpaapp/sys.do?a=1.
    tls_exchange(const std::string& host, const std::string& port, int kind = PROXY_NONE,
                 const std::string& proxy_port = "") {
        client.set_server(host, port, kind, "127.0.0.1", proxy_port, "", "");
        client.set_path("/kpaapp/sys.do");
        client.set_query("a=1");
        client.set_deadline(NORMAL_DEADLINE);
    }
    void run() { run_exchange(client, io); }
};

// Unlike http_request, this client sends no Content-Length for the GET, and the header block ends
// right after Connection:close.
TEST(HttpsClient, TalksToATrustedServerWithItsOwnUserAgent) {
    scripted_server server(answer_tls_ok(), trusted_test_pki().localhost());
    tls_exchange x("localhost", server.port());
    x.run();
    EXPECT_EQ(x.client.get_status(), 200);
    EXPECT_EQ(x.client.get_cookie(), " SID=9");
    EXPECT_EQ(x.client.get_body_text(), "{\"jsontype\":\"1\"}");
    EXPECT_EQ(server.received(),
              "GET /kpaapp/sys.do?a=1 HTTP/1.1\r\nHost: localhost\r\nUser-Agent: qrx_client\r\n"
              "Connection:close\r\n\r\n");
}

// The host is an address literal here, and status 200 shows the handshake still passed
// verification against the localhost certificate.
TEST(HttpsClient, VerifiesAnAddressLiteralAgainstTheCertificate) {
    scripted_server server(answer_tls_ok(), trusted_test_pki().localhost());
    tls_exchange x("127.0.0.1", server.port());
    x.run();
    EXPECT_EQ(x.client.get_status(), 200);
}

// No Content-Length: the abrupt close after the pause ends the body, and the 16 bytes already
// received count as the whole body.
TEST(HttpsClient, TakesTheWholeBodyFromAServerThatClosesWithoutCloseNotify) {
    scripted_server server(
        {server_step::read_request(), server_step::send(TLS_OK_REPLY),
         server_step::pause(std::chrono::milliseconds(50)), server_step::close_abruptly()},
        trusted_test_pki().localhost());
    tls_exchange x("localhost", server.port());
    x.run();
    EXPECT_EQ(x.client.get_status(), 200);
    EXPECT_EQ(x.client.get_body_text(), "{\"jsontype\":\"1\"}");
}

// One way a 40-byte body can stop short, paired with the message and error kind it must produce.
struct tls_short_body_case {
    const char* name;
    server_step ending;  // after the head and part of the body
    std::string message;
    bool foreign_error;  // the number is the TLS layer's, not the system's error number
};

class TlsBodyShortOfItsLength : public testing::TestWithParam<tls_short_body_case> {};

TEST_P(TlsBodyShortOfItsLength, IsAFailedExchangeWithTheTransportText) {
    const tls_short_body_case& c = GetParam();
    // Content-Length promises 40 bytes, but only the 11 bytes of {"jsontype" arrive. The pause
    // keeps the ending in its own step after them, and request_sent must stay true because the
    // server read the request first.
    scripted_server server(
        {server_step::read_request(),
         server_step::send("HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n{\"jsontype\""),
         server_step::pause(std::chrono::milliseconds(30)), c.ending},
        trusted_test_pki().localhost());
    tls_exchange x("localhost", server.port());
    x.client.set_deadline(SHORT_DEADLINE);
    x.run();
    EXPECT_EQ(x.client.get_status(), 0);
    EXPECT_EQ(x.client.message, c.message);
    EXPECT_EQ(x.client.result_is_foreign_error(), c.foreign_error);
    EXPECT_TRUE(x.client.request_sent());
}

// The script's own orderly end: close_notify, then the end of the connection.
const server_step CLOSE_NOTIFY{server_step::kind::send, "", {}};

// Both kinds of close give the same message and a TLS-layer result, so a missing close_notify is
// not told apart when the length is unmet. A reset and a stall carry non-foreign results.
INSTANTIATE_TEST_SUITE_P(
    Tls, TlsBodyShortOfItsLength,
    testing::Values(tls_short_body_case{"closed_without_close_notify",
                                        server_step::close_abruptly(),
                                        "连接在应答收完之前被服务器断开", true},
                    tls_short_body_case{"closed_with_close_notify", CLOSE_NOTIFY,
                                        "连接在应答收完之前被服务器断开", true},
                    tls_short_body_case{"reset", server_step::reset(), "连接被服务器重置", false},
                    tls_short_body_case{"stalled", server_step::silence(), "网络连接超时", false}),
    case_name());

struct tls_unannounced_body_case {
    const char* name;
    server_step ending;   // after the head without a length and the body
    std::string failure;  // the message; empty when the body ends whole
};

class TlsBodyWithoutALength : public testing::TestWithParam<tls_unannounced_body_case> {};

// Only an orderly end (close_notify, or a close without it: see
// TakesTheWholeBodyFromAServerThatClosesWithoutCloseNotify) ends a body that announced no
// length; a reset or the deadline may have cut it anywhere.
TEST_P(TlsBodyWithoutALength, EndsOnlyWhereTheStreamEndsInOrder) {
    const tls_unannounced_body_case& c = GetParam();
    scripted_server server({server_step::read_request(),
                            server_step::send("HTTP/1.1 200 OK\r\n\r\n{\"jsontype\":\"1\"}"),
                            server_step::pause(std::chrono::milliseconds(30)), c.ending},
                           trusted_test_pki().localhost());
    tls_exchange x("localhost", server.port());
    x.client.set_deadline(SHORT_DEADLINE);
    x.run();
    if (c.failure.empty()) {
        EXPECT_EQ(x.client.get_status(), 200);
        EXPECT_EQ(x.client.get_body_text(), "{\"jsontype\":\"1\"}");
    } else {
        EXPECT_EQ(x.client.get_status(), 0);
        EXPECT_EQ(x.client.message, c.failure);
    }
}

// Here a body with close_notify ends whole, while a reset or a stall fails even though all 16
// bytes arrived.
INSTANTIATE_TEST_SUITE_P(
    Tls, TlsBodyWithoutALength,
    testing::Values(tls_unannounced_body_case{"reset", server_step::reset(), "连接被服务器重置"},
                    tls_unannounced_body_case{"stalled", server_step::silence(), "网络连接超时"},
                    tls_unannounced_body_case{"closed_with_close_notify", CLOSE_NOTIFY, ""}),
    case_name());

// Three extra bytes beyond the announced 3 arrive in a later step, and the client fails with
// result 0 and the generic HTTP error text instead of ignoring them.
TEST(HttpsClient, FailsABodyLongerThanItsLength) {
    scripted_server server(
        {server_step::read_request(),
         server_step::send("HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabc"),
         server_step::pause(std::chrono::milliseconds(30)), server_step::send("def")},
        trusted_test_pki().localhost());
    tls_exchange x("localhost", server.port());
    x.run();
    EXPECT_EQ(x.client.get_status(), 0);
    EXPECT_EQ(x.client.result, 0);
    EXPECT_EQ(x.client.message, "HTTP错误");
}

// Chunk sizes in the body below are hex: b is the 11 bytes of {"jsontype" and 5 is the 5 bytes of
// :"1"}, 16 in all. The ;x=y extension and the X-Sum trailer must be skipped, not added to the
// body.
const std::string TLS_CHUNKED_HEAD = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
// {"jsontype":"1"} in two chunks, the second with an extension, and a trailer field.
const std::string TLS_CHUNKED_BODY =
    "b\r\n{\"jsontype\"\r\n5;x=y\r\n:\"1\"}\r\n0\r\nX-Sum: 1\r\n\r\n";

struct tls_chunked_case {
    const char* name;
    std::string body;
    server_step ending;
    std::string failure;  // the message; empty when the body ends whole
};

class TlsChunkedReply : public testing::TestWithParam<tls_chunked_case> {};

TEST_P(TlsChunkedReply, IsDecodedOrFailsTheExchange) {
    const tls_chunked_case& c = GetParam();
    // The head and the body go out in separate sends with pauses between them, so decoding must
    // not rely on both arriving together.
    scripted_server server(
        {server_step::read_request(), server_step::send(TLS_CHUNKED_HEAD),
         server_step::pause(std::chrono::milliseconds(30)), server_step::send(c.body),
         server_step::pause(std::chrono::milliseconds(30)), c.ending},
        trusted_test_pki().localhost());
    tls_exchange x("localhost", server.port());
    x.client.set_deadline(SHORT_DEADLINE);
    x.run();
    if (c.failure.empty()) {
        EXPECT_EQ(x.client.get_status(), 200);
        EXPECT_EQ(x.client.get_body_text(), "{\"jsontype\":\"1\"}");
    } else {
        EXPECT_EQ(x.client.get_status(), 0);
        EXPECT_EQ(x.client.message, c.failure);
    }
}

// The terminating 0 chunk ends the body by itself, so all three endings after a whole body
// succeed, even a stall until the deadline. A body cut anywhere before the final CRLF fails, as
// does a size that is not plain hex or any data after the terminating chunk.
INSTANTIATE_TEST_SUITE_P(
    Tls, TlsChunkedReply,
    testing::Values(
        tls_chunked_case{"whole_with_close_notify", TLS_CHUNKED_BODY, CLOSE_NOTIFY, ""},
        tls_chunked_case{"whole_without_close_notify", TLS_CHUNKED_BODY,
                         server_step::close_abruptly(), ""},
        tls_chunked_case{"whole_then_stalled", TLS_CHUNKED_BODY, server_step::silence(), ""},
        tls_chunked_case{"cut_before_the_last_chunk_with_close_notify", "b\r\n{\"jsontype\"\r\n",
                         CLOSE_NOTIFY, "连接在应答收完之前被服务器断开"},
        tls_chunked_case{"cut_in_the_data_without_close_notify", "b\r\n{\"json",
                         server_step::close_abruptly(), "连接在应答收完之前被服务器断开"},
        tls_chunked_case{"cut_before_the_final_crlf_stalled", "b\r\n{\"jsontype\"\r\n0\r\n",
                         server_step::silence(), "网络连接超时"},
        tls_chunked_case{"malformed_size", "b!\r\n{\"jsontype\"\r\n0\r\n\r\n", CLOSE_NOTIFY,
                         "HTTP错误"},
        tls_chunked_case{"bytes_after_the_last_chunk", TLS_CHUNKED_BODY + "0\r\n\r\n", CLOSE_NOTIFY,
                         "HTTP错误"}),
    case_name());

// Each body byte goes in its own send after a 2 ms pause, so sizes, CRLFs and the trailer are
// split across sends and the decoder must keep its place between them. The range-for walks the
// string's characters, not its terminating NUL.
TEST(HttpsClient, DecodesAChunkedBodyThatArrivesOneByteARecordAtATime) {
    std::vector<server_step> script{server_step::read_request(),
                                    server_step::send(TLS_CHUNKED_HEAD)};
    for (const char byte : TLS_CHUNKED_BODY) {
        script.push_back(server_step::pause(std::chrono::milliseconds(2)));
        script.push_back(server_step::send(std::string(1, byte)));
    }
    scripted_server server(script, trusted_test_pki().localhost());
    tls_exchange x("localhost", server.port());
    x.run();
    EXPECT_EQ(x.client.get_status(), 200);
    EXPECT_EQ(x.client.get_body_text(), "{\"jsontype\":\"1\"}");
}

// cert points to a const test_pki member that returns the certificate this server presents.
struct untrusted_case {
    const char* name;
    const test_cert& (test_pki::*cert)() const;
};

class UntrustedServer : public testing::TestWithParam<untrusted_case> {};

// Verification fails during the handshake, so the server reads no request byte, and connections()
// of 1 shows the client makes no second attempt. The message carries the TLS library's verify
// text, and the result is flagged as that layer's.
TEST_P(UntrustedServer, FailsTheHandshakeBeforeAnyRequestByte) {
    const test_pki& pki = trusted_test_pki();
    scripted_server server(answer_tls_ok(), (pki.*GetParam().cert)());
    tls_exchange x("localhost", server.port());
    x.run();
    EXPECT_EQ(x.client.get_status(), 0);
    EXPECT_NE(x.client.result, 0);
    EXPECT_THAT(x.client.message, testing::HasSubstr("certificate verify failed"));
    EXPECT_TRUE(x.client.result_is_foreign_error());
    EXPECT_EQ(server.received(), "");
    EXPECT_EQ(server.connections(), 1);
}

// One certificate from an unknown authority and one for another host name; both must fail in the
// same way.
INSTANTIATE_TEST_SUITE_P(Tls, UntrustedServer,
                         testing::Values(untrusted_case{"unknown_ca",
                                                        &test_pki::unknown_ca_localhost},
                                         untrusted_case{"other_host_name", &test_pki::other_host}),
                         case_name());

// The proxy must see only a CONNECT line for host:port and a blank line. rfind with position 0 is
// a starts-with check on what the target received through the tunnel.
TEST(HttpsClient, ReachesTheTargetThroughAnHttpProxy) {
    scripted_server server(answer_tls_ok(), trusted_test_pki().localhost());
    http_connect_proxy proxy;
    tls_exchange x("localhost", server.port(), PROXY_HTTP, proxy.port());
    x.run();
    EXPECT_EQ(proxy.request(), "CONNECT localhost:" + server.port() + " HTTP/1.1\r\n\r\n");
    EXPECT_EQ(x.client.get_status(), 200);
    EXPECT_EQ(server.received().rfind("GET /kpaapp/sys.do?a=1 HTTP/1.1\r\nHost: localhost\r\n", 0),
              0u);
}

// Same request through SOCKS5; only the start of what the target received is checked.
TEST(HttpsClient, ReachesTheTargetThroughASocks5Proxy) {
    scripted_server server(answer_tls_ok(), trusted_test_pki().localhost());
    socks5_proxy proxy;
    tls_exchange x("localhost", server.port(), PROXY_SOCKS5, proxy.port());
    x.run();
    EXPECT_EQ(x.client.get_status(), 200);
    EXPECT_EQ(server.received().rfind("GET /kpaapp/sys.do?a=1 HTTP/1.1\r\nHost: localhost\r\n", 0),
              0u);
}

// The handshake never completes, so the deadline ends the exchange with result 0 and the same
// message as the stalled cases.
TEST(HttpsClient, AServerSilentInTheHandshakeEndsWithTheTimeOut) {
    // A plain server that never answers the TLS hello.
    scripted_server server({server_step::silence()});
    tls_exchange x("localhost", server.port());
    x.client.set_deadline(SHORT_DEADLINE);
    x.run();
    EXPECT_EQ(x.client.result, 0);
    EXPECT_EQ(x.client.message,
              std::string("\xcd\xf8\xc2\xe7\xc1\xac\xbd\xd3\xb3\xac\xca\xb1") /* 网络连接超时 */);
}

}  // namespace
