/*
 * Drives CHttpClient through whole exchanges with a scripted_server on a local port: each test
 * scripts what the server reads and sends, with pauses, silence, an orderly close or a reset, and
 * runs the client's io_context to its end. It then checks status, result, message, cookie, body
 * bytes and text, and the progress calls. plain_exchange sets the server, path and deadline before
 * any per-test setter, and run() calls start() before io.run(), so every setter must come between
 * construction and run(). Parameterised suites cover the request bytes, status lines, bodies with
 * a Content-Length, without one and chunked, refused requests and failed connects.
 */
#include "qrx_client/net/http/http_client.h"

#include "qrx_client/net/http/proxy_step.h"
#include "tests/net/http/exchange_helpers.h"
#include "tests/net/support/scripted_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

// io is declared before client, so it is constructed first and destroyed last, and client is built
// on a live io_context and gone before it.
struct plain_exchange {
    boost::asio::io_context io;
    CHttpClient client{io};

    explicit plain_exchange(const std::string& port, const std::string& host = "127.0.0.1") {
        client.set_server(host, port, PROXY_NONE, "", "", "", "");
        client.set_path("/kpaapp/sys.do");
        client.set_deadline(NORMAL_DEADLINE);
    }
    // Returns start()'s verdict. False means the request was refused before any connection, as
    // RefusedRequest checks with connections() == 0.
    bool run() { return run_exchange(client, io); }
};

// The status line alone: every script adds its own header lines and the blank line that ends the
// head.
const std::string OK_HEAD = "HTTP/1.1 200 OK\r\n";
// The request's bytes around an empty path, for a 9-byte host.
const std::size_t FIXED_REQUEST_BYTES =
    std::string("GET  HTTP/1.1\r\nHost: localhost\r\nUser-Agent: net\r\nConnection:close\r\n\r\n")
        .size();

// An empty cookie means set_cookie is never called, and the bare case expects no Cookie line at
// all. expected holds the exact bytes the server must read.
struct request_case {
    const char* name;
    std::string query;
    std::string cookie;
    std::string headers;
    std::string expected;
};

class RequestBytes : public testing::TestWithParam<request_case> {};

// The host is "localhost" so that the Host line can be compared byte for byte. The reply is a bare
// 200 head with no body, so only the request bytes and the status are checked.
TEST_P(RequestBytes, AreSentExactly) {
    const request_case& c = GetParam();
    scripted_server server({server_step::read_request(), server_step::send(OK_HEAD + "\r\n")});
    plain_exchange x(server.port(), "localhost");
    x.client.set_query(c.query);
    x.client.set_headers(c.headers);
    if (!c.cookie.empty()) {
        x.client.set_cookie(c.cookie);
    }
    ASSERT_TRUE(x.run());
    EXPECT_EQ(x.client.get_status(), 200);
    EXPECT_EQ(server.received(), c.expected);
}

// The cookie " SID=ab; Path=/kpaapp" opens with a blank, and the expected line "Cookie: SID=ab;
// Path=/kpaapp" has a single blank after the colon. So the client writes "Cookie:" and the value
// as given. The query follows "?" unchanged, and the headers follow the Cookie line verbatim,
// before the closing blank line.
INSTANTIATE_TEST_SUITE_P(
    Http, RequestBytes,
    testing::Values(
        request_case{"bare", "", "", "",
                     "GET /kpaapp/sys.do HTTP/1.1\r\nHost: localhost\r\nUser-Agent: net\r\n"
                     "Connection:close\r\n\r\n"},
        request_case{"query_cookie_headers", "a=x%20y&b=1", " SID=ab; Path=/kpaapp",
                     "channelId: CS\r\nfxversion: 2.0\r\nContent-Length: 0\r\n",
                     "GET /kpaapp/sys.do?a=x%20y&b=1 HTTP/1.1\r\nHost: localhost\r\n"
                     "User-Agent: net\r\nConnection:close\r\nCookie: SID=ab; Path=/kpaapp\r\n"
                     "channelId: CS\r\nfxversion: 2.0\r\nContent-Length: 0\r\n\r\n"}),
    case_name());

// status is what get_status() reports and result the client's failure number. For an HTTP status
// that is not 200, message holds the rest of the status line.
struct status_case {
    const char* name;
    std::string reply;
    int status;
    int result;
    std::string message;
};

class StatusLine : public testing::TestWithParam<status_case> {};

// The reply goes on with a Set-Cookie line and a body. An empty cookie and a body length of 0 show
// the client stopped at the status line.
TEST_P(StatusLine, DecidesTheOutcome) {
    const status_case& c = GetParam();
    // Header lines after a refusing status line are never read: they would set the cookie.
    scripted_server server(
        {server_step::read_request(), server_step::send(c.reply + "Set-Cookie: x\r\n\r\nbody")});
    plain_exchange x(server.port());
    x.run();
    EXPECT_EQ(x.client.get_status(), c.status);
    EXPECT_EQ(x.client.result, c.result);
    EXPECT_EQ(x.client.message, c.message);
    EXPECT_EQ(x.client.get_cookie(), "");
    EXPECT_EQ(x.client.get_body_length(), 0);
}

// For 404 the message is " Not Found\r": the text after the code, with its leading blank and the
// CR that is left when lines are split at LF. Status and result both take the code. A line that is
// not HTTP, has no number or is empty gives status 0, result 0 and the HTTP error text.
INSTANTIATE_TEST_SUITE_P(
    Http, StatusLine,
    testing::Values(
        status_case{"not_found", "HTTP/1.1 404 Not Found\r\n", 404, 404, " Not Found\r"},
        status_case{"redirect", "HTTP/1.0 302 Found\r\n", 302, 302, " Found\r"},
        status_case{"not_http", "XTTP/1.1 200 OK\r\n", 0, 0, "HTTP\xb4\xed\xce\xf3" /* HTTP错误 */},
        status_case{"no_number", "HTTP/1.1 OK\r\n", 0, 0, "HTTP\xb4\xed\xce\xf3" /* HTTP错误 */},
        status_case{"empty_line", "\r\n", 0, 0, "HTTP\xb4\xed\xce\xf3" /* HTTP错误 */}),
    case_name());

// Three Set-Cookie lines, the middle one in lower case. get_cookie() gives the last line's value
// with the blank after its colon, so a later line replaces an earlier one. "{}" has no length and
// is read until the stream ends.
TEST(HttpClient, KeepsTheLastSetCookieWithItsBlank) {
    scripted_server server(
        {server_step::read_request(),
         server_step::send(OK_HEAD + "Set-Cookie: first=1\r\nset-cookie: lower=2\r\n"
                                     "Set-Cookie: SID=ab; Path=/kpaapp\r\n\r\n{}")});
    plain_exchange x(server.port());
    x.run();
    EXPECT_EQ(x.client.get_status(), 200);
    EXPECT_EQ(x.client.get_cookie(), " SID=ab; Path=/kpaapp");
    EXPECT_EQ(x.client.get_body_text(), "{}");
}

// Each script goes on from a head that announces 3 bytes, so any body longer than "abc" overruns
// it.
struct long_body_case {
    const char* name;
    std::vector<server_step> body;  // after a head that announces 3 bytes
};

class BodyLongerThanItsLength : public testing::TestWithParam<long_body_case> {};

// Bytes beyond the announced length: the stream does not hold the reply it claims to.
TEST_P(BodyLongerThanItsLength, IsAFailedExchange) {
    // The head ends the announced length at 3. The extra bytes fail the exchange whether they come
    // in the same read as the body or in a later one.
    std::vector<server_step> script{server_step::read_request(),
                                    server_step::send(OK_HEAD + "Content-Length: 3\r\n\r\n")};
    script.insert(script.end(), GetParam().body.begin(), GetParam().body.end());
    scripted_server server(script);
    plain_exchange x(server.port());
    x.run();
    EXPECT_EQ(x.client.get_status(), 0);
    EXPECT_EQ(x.client.result, 0);
    EXPECT_EQ(x.client.message, "HTTP错误");
}

INSTANTIATE_TEST_SUITE_P(
    Http, BodyLongerThanItsLength,
    testing::Values(long_body_case{"in_one_piece", {server_step::send("abcdef")}},
                    // The first piece is the whole body; the extra bytes follow a pause.
                    long_body_case{"in_a_later_piece",
                                   {server_step::send("abc"),
                                    server_step::pause(std::chrono::milliseconds(50)),
                                    server_step::send("def")}}),
    case_name());

// The body length counts all 9 bytes, NULs included, while get_body_text() ends at the first NUL,
// after "ab".
TEST(HttpClient, KeepsEveryBodyByteAndCutsTheTextAtNulBytes) {
    const std::string body("ab\0cd\0\0ef", 9);
    scripted_server server(
        {server_step::read_request(), server_step::send(OK_HEAD + "\r\n" + body)});
    plain_exchange x(server.port());
    x.run();
    ASSERT_EQ(x.client.get_body_length(), 9);
    EXPECT_EQ(std::string(x.client.get_body(), 9), body);
    EXPECT_EQ(x.client.get_body_text(), "ab");
}

// The server reads the request and then sends nothing, so SHORT_DEADLINE (300 ms) ends the
// exchange with result 0 and the time-out text.
TEST(HttpClient, ASilentServerEndsWithTheTimeOut) {
    scripted_server server({server_step::read_request(), server_step::silence()});
    plain_exchange x(server.port());
    x.client.set_deadline(SHORT_DEADLINE);
    x.run();
    EXPECT_EQ(x.client.get_status(), 0);
    EXPECT_EQ(x.client.result, 0);
    EXPECT_EQ(x.client.message,
              std::string("\xcd\xf8\xc2\xe7\xc1\xac\xbd\xd3\xb3\xac\xca\xb1") /* 网络连接超时 */);
}

// foreign_error is true only for boost::asio::error::eof, which is no errno value. ECONNRESET is
// an errno, and the time-out carries 0.
struct short_body_case {
    const char* name;
    server_step ending;  // after the head and part of the body
    int result;
    std::string message;
    bool foreign_error;  // the number is not the system's error number
};

class BodyShortOfItsLength : public testing::TestWithParam<short_body_case> {};

// A 200 whose body ends before its Content-Length is a cut reply, never the whole answer.
TEST_P(BodyShortOfItsLength, IsAFailedExchangeWithTheTransportText) {
    const short_body_case& c = GetParam();
    scripted_server server({server_step::read_request(),
                            server_step::send(OK_HEAD + "Content-Length: 100\r\n\r\npartial"),
                            server_step::pause(std::chrono::milliseconds(30)), c.ending});
    plain_exchange x(server.port());
    x.client.set_deadline(SHORT_DEADLINE);
    x.run();
    EXPECT_EQ(x.client.get_status(), 0);
    EXPECT_EQ(x.client.result, c.result);
    EXPECT_EQ(x.client.message, c.message);
    EXPECT_EQ(x.client.result_is_foreign_error(), c.foreign_error);
    EXPECT_TRUE(x.client.request_sent());
}

// Each way the stream can end short gives status 0: an orderly close, a reset and a stall each
// leave their own result and text.
INSTANTIATE_TEST_SUITE_P(Http, BodyShortOfItsLength,
                         testing::Values(short_body_case{"closed", server_step::close_abruptly(),
                                                         boost::asio::error::eof,
                                                         "连接在应答收完之前被服务器断开", true},
                                         short_body_case{"reset", server_step::reset(), ECONNRESET,
                                                         "连接被服务器重置", false},
                                         short_body_case{"stalled", server_step::silence(), 0,
                                                         "网络连接超时", false}),
                         case_name());

// A small JSON body sent with no Content-Length, so only the end of the stream can close it.
const std::string JSON_BODY = "{\"jsontype\":\"1\"}";

struct unannounced_body_case {
    const char* name;
    server_step ending;  // after the head without a length and the body
    int status;
    int result;           // when the exchange fails
    std::string message;  // when the exchange fails
};

class BodyWithoutALength : public testing::TestWithParam<unannounced_body_case> {};

// Only the stream's orderly end ends a body that announced no length: a reset or the deadline
// may have cut it anywhere.
TEST_P(BodyWithoutALength, EndsOnlyWhereTheStreamEndsInOrder) {
    const unannounced_body_case& c = GetParam();
    scripted_server server({server_step::read_request(),
                            server_step::send(OK_HEAD + "\r\n" + JSON_BODY),
                            server_step::pause(std::chrono::milliseconds(30)), c.ending});
    plain_exchange x(server.port());
    x.client.set_deadline(SHORT_DEADLINE);
    x.run();
    ASSERT_EQ(x.client.get_status(), c.status);
    if (c.status == 200) {
        EXPECT_EQ(x.client.get_body_text(), JSON_BODY);
    } else {
        EXPECT_EQ(x.client.result, c.result);
        EXPECT_EQ(x.client.message, c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Http, BodyWithoutALength,
    testing::Values(unannounced_body_case{"reset", server_step::reset(), 0, ECONNRESET,
                                          "连接被服务器重置"},
                    unannounced_body_case{"stalled", server_step::silence(), 0, 0, "网络连接超时"},
                    unannounced_body_case{"closed", server_step::close_abruptly(), 200, 0, ""}),
    case_name());

// "partial" is 7 bytes, so the first head's Content-Length is met exactly, and the second head has
// no length at all. In both cases the close after the body ends a whole reply with 200.
TEST(HttpClient, ABodyOfItsWholeLengthOrWithoutOneEndsWhenTheServerCloses) {
    for (const std::string& head : {OK_HEAD + "Content-Length: 7\r\n\r\n", OK_HEAD + "\r\n"}) {
        scripted_server server({server_step::read_request(), server_step::send(head + "partial"),
                                server_step::close_abruptly()});
        plain_exchange x(server.port());
        x.run();
        EXPECT_EQ(x.client.get_status(), 200) << head;
        EXPECT_EQ(x.client.get_body_text(), "partial");
    }
}

TEST(HttpClient, NothingIsSentWhenNoConnectionIsMade) {
    // The server is a temporary destroyed at the end of the full expression, so its port is closed
    // before the client connects.
    const std::string port = scripted_server({}).port();  // freed: connecting is refused
    plain_exchange x(port);
    x.run();
    EXPECT_EQ(x.client.result, ECONNREFUSED);
    EXPECT_EQ(x.client.message, "服务器拒绝连接");
    EXPECT_FALSE(x.client.result_is_foreign_error());
    EXPECT_FALSE(x.client.request_sent());
}

// The reset comes 50 ms after the status line, while the client waits for more header lines. Only
// the errno result and a non-empty message are checked.
TEST(HttpClient, AResetDuringTheHeadersIsATransportError) {
    scripted_server server({server_step::read_request(), server_step::send(OK_HEAD),
                            server_step::pause(std::chrono::milliseconds(50)),
                            server_step::reset()});
    plain_exchange x(server.port());
    x.run();
    EXPECT_EQ(x.client.result, ECONNRESET);
    EXPECT_FALSE(x.client.message.empty());
}

// after_request holds the steps after the request is read. result and message are the failure the
// client must report.
struct cut_header_case {
    const char* name;
    std::vector<server_step> after_request;
    int result;
    std::string message;
};

class CutHeaderBlock : public testing::TestWithParam<cut_header_case> {};

// A 200 whose header block never ends is no reply: whoever trusts status 200 must not take an
// empty body for the answer.
TEST_P(CutHeaderBlock, IsAFailedExchangeWithTheTransportText) {
    // The 300 ms deadline bounds the stall case. Each case expects status 0 and an empty body,
    // even though the status line read was a 200.
    const cut_header_case& c = GetParam();
    std::vector<server_step> script{server_step::read_request()};
    script.insert(script.end(), c.after_request.begin(), c.after_request.end());
    scripted_server server(script);
    plain_exchange x(server.port());
    x.client.set_deadline(SHORT_DEADLINE);
    x.run();
    EXPECT_EQ(x.client.get_status(), 0);
    EXPECT_EQ(x.client.result, c.result);
    EXPECT_EQ(x.client.message, c.message);
    EXPECT_EQ(x.client.get_body_length(), 0);
}

// The words for a connection that ended before the reply was whole.
const std::string END_OF_FILE = "连接在应答收完之前被服务器断开";

// An orderly end before the blank line gives the eof result with END_OF_FILE. Silence after a
// header line runs into the deadline, with result 0 and the time-out text.
INSTANTIATE_TEST_SUITE_P(
    Http, CutHeaderBlock,
    testing::Values(
        cut_header_case{"end_after_the_status_line",
                        {server_step::send(OK_HEAD)},
                        boost::asio::error::eof,
                        END_OF_FILE},
        cut_header_case{"end_inside_a_header_line",
                        {server_step::send(OK_HEAD + "Set-Cookie: SID=1\r\nContent-Le")},
                        boost::asio::error::eof,
                        END_OF_FILE},
        cut_header_case{
            "stall_after_a_header_line",
            {server_step::send(OK_HEAD + "Set-Cookie: SID=1\r\n"), server_step::silence()},
            0,
            "\xcd\xf8\xc2\xe7\xc1\xac\xbd\xd3\xb3\xac\xca\xb1" /* 网络连接超时 */}),
    case_name());

// A head with only Transfer-Encoding: chunked and the blank line. Its body is decoded by the chunk
// framing, not by a length.
const std::string CHUNKED_HEAD = OK_HEAD + "Transfer-Encoding: chunked\r\n\r\n";
// "hello world" in two chunks, with an extension and a trailer field.
const std::string CHUNKED_BODY = "5;n=v\r\nhello\r\n6\r\n world\r\n0\r\nX-Sum: 1\r\n\r\n";
// The HTTP error text, in the same bytes the StatusLine cases expect.
const std::string HTTP_ERROR = "HTTP\xb4\xed\xce\xf3"; /* HTTP错误 */

// body_limit goes to set_body_limit and defaults to body_buffer::MAX_LENGTH. Only the over-limit
// cases lower it.
struct chunked_case {
    const char* name;
    std::string head;  // from the status line to the blank line
    std::string body;
    server_step ending;
    int status;
    std::string text;  // when the status is 200
    int result;        // when it is not
    std::string message;
    int body_limit = body_buffer::MAX_LENGTH;
};

class ChunkedReply : public testing::TestWithParam<chunked_case> {};

// A chunked body is whole at its last chunk and nowhere else; whatever is not a whole framing
// fails the exchange as a cut reply or one with bytes beyond its length does.
TEST_P(ChunkedReply, IsDecodedOrFailsTheExchange) {
    // The 30 ms pause puts the ending after the head and body. Both the text and the raw bytes are
    // compared, so the decoded body must hold no framing.
    const chunked_case& c = GetParam();
    scripted_server server({server_step::read_request(), server_step::send(c.head + c.body),
                            server_step::pause(std::chrono::milliseconds(30)), c.ending});
    plain_exchange x(server.port());
    x.client.set_deadline(SHORT_DEADLINE);
    x.client.set_body_limit(c.body_limit);
    x.run();
    ASSERT_EQ(x.client.get_status(), c.status);
    if (c.status == 200) {
        EXPECT_EQ(x.client.get_body_text(), c.text);
        EXPECT_EQ(std::string(x.client.get_body(), x.client.get_body_length()), c.text);
    } else {
        EXPECT_EQ(x.client.result, c.result);
        EXPECT_EQ(x.client.message, c.message);
    }
}

// CHUNKED_BODY decodes to the 11 bytes of "hello world", so a limit of 11 passes and 10 fails with
// the limit text. After the last chunk, "{}" makes bytes beyond the body and fails like an overrun
// length. "1000001" is 0x1000001 = 16,777,217 bytes, refused at the size line while the server
// stays silent. 80 padded chunks make 80 x 1009 + 5 = 80,725 bytes of framing around 80 bytes of
// data, refused at a limit of 100.
INSTANTIATE_TEST_SUITE_P(
    Http, ChunkedReply,
    testing::Values(
        chunked_case{"whole", CHUNKED_HEAD, CHUNKED_BODY, server_step::close_abruptly(), 200,
                     "hello world", 0, ""},
        // Field names are matched in any case, as HTTP means them; so are codings.
        chunked_case{"lower_case_header", OK_HEAD + "transfer-encoding: Chunked\r\n\r\n",
                     CHUNKED_BODY, server_step::close_abruptly(), 200, "hello world", 0, ""},
        // The transfer coding decides the length, not a length line beside it.
        chunked_case{"beside_a_shorter_content_length",
                     OK_HEAD + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n",
                     CHUNKED_BODY, server_step::close_abruptly(), 200, "hello world", 0, ""},
        chunked_case{"beside_a_longer_content_length",
                     OK_HEAD + "Transfer-Encoding: chunked\r\nContent-Length: 500\r\n\r\n",
                     CHUNKED_BODY, server_step::close_abruptly(), 200, "hello world", 0, ""},
        // Like a body of its whole length: the last chunk came, the stream's end does not matter.
        chunked_case{"whole_then_reset", CHUNKED_HEAD, CHUNKED_BODY, server_step::reset(), 200,
                     "hello world", 0, ""},
        chunked_case{"cut_before_the_last_chunk", CHUNKED_HEAD, "5\r\nhello\r\n",
                     server_step::close_abruptly(), 0, "", boost::asio::error::eof, END_OF_FILE},
        chunked_case{"cut_in_a_size_line", CHUNKED_HEAD, "5\r\nhello\r\n6",
                     server_step::close_abruptly(), 0, "", boost::asio::error::eof, END_OF_FILE},
        chunked_case{"cut_before_the_final_crlf", CHUNKED_HEAD, "5\r\nhello\r\n0\r\n",
                     server_step::close_abruptly(), 0, "", boost::asio::error::eof, END_OF_FILE},
        chunked_case{"cut_in_the_data_by_a_reset", CHUNKED_HEAD, "5\r\nhel", server_step::reset(),
                     0, "", ECONNRESET, "连接被服务器重置"},
        chunked_case{"cut_in_the_data_by_the_deadline", CHUNKED_HEAD, "5\r\nhel",
                     server_step::silence(), 0, "", 0, "网络连接超时"},
        chunked_case{"malformed_size", CHUNKED_HEAD, "5x\r\nhello\r\n0\r\n\r\n",
                     server_step::close_abruptly(), 0, "", 0, HTTP_ERROR},
        chunked_case{"no_crlf_after_the_data", CHUNKED_HEAD, "5\r\nhelloX0\r\n\r\n",
                     server_step::close_abruptly(), 0, "", 0, HTTP_ERROR},
        chunked_case{"bytes_after_the_last_chunk", CHUNKED_HEAD, CHUNKED_BODY + "{}",
                     server_step::close_abruptly(), 0, "", 0, HTTP_ERROR},
        chunked_case{"another_transfer_coding",
                     OK_HEAD + "Transfer-Encoding: gzip, chunked\r\n\r\n", CHUNKED_BODY,
                     server_step::close_abruptly(), 0, "", 0, HTTP_ERROR},
        chunked_case{"size_beyond_the_limit", CHUNKED_HEAD, "1000001\r\nabc",
                     server_step::silence(), 0, "", 0, "内存异常"},
        chunked_case{"size_beyond_64_bits", CHUNKED_HEAD, "10000000000000000\r\nabc",
                     server_step::silence(), 0, "", 0, HTTP_ERROR},
        // The limit holds for the decoded body; the bytes that carry it may pass it by the
        // framing allowance.
        chunked_case{"decoded_body_of_the_limit", CHUNKED_HEAD, CHUNKED_BODY,
                     server_step::close_abruptly(), 200, "hello world", 0, "", 11},
        chunked_case{"decoded_body_over_the_limit", CHUNKED_HEAD, CHUNKED_BODY,
                     server_step::close_abruptly(), 0, "", 0, "内存异常", 10},
        // Framing no server writes: an extension longer than a line, or one running on into the
        // data.
        chunked_case{"extension_longer_than_a_line", CHUNKED_HEAD,
                     "1;e=" + std::string(61000, 'a') + "\r\nx\r\n0\r\n\r\n",
                     server_step::close_abruptly(), 0, "", 0, HTTP_ERROR},
        chunked_case{"quoted_extension_closed_in_the_data", CHUNKED_HEAD,
                     "5;etx=\"2h123456789\r\n0;a=\"", server_step::close_abruptly(), 0, "", 0,
                     HTTP_ERROR},
        // A small body in framing out of all measure with it: the bytes that carry a body are
        // held to its limit and a small allowance.
        chunked_case{"small_body_in_much_framing", CHUNKED_HEAD, padded_chunks(80, 1000),
                     server_step::close_abruptly(), 0, "", 0, "内存异常", 100}),
    case_name());

// A 2 ms pause before each byte spreads the body over many reads, so each size line, data run and
// CRLF is cut somewhere. The loop runs over the std::string, without any terminator.
TEST(HttpClient, DecodesAChunkedBodyThatArrivesOneByteAtATime) {
    std::vector<server_step> script{server_step::read_request(), server_step::send(CHUNKED_HEAD)};
    for (const char byte : CHUNKED_BODY) {
        script.push_back(server_step::pause(std::chrono::milliseconds(2)));
        script.push_back(server_step::send(std::string(1, byte)));
    }
    scripted_server server(script);
    plain_exchange x(server.port());
    x.run();
    EXPECT_EQ(x.client.get_status(), 200);
    EXPECT_EQ(x.client.get_body_text(), "hello world");
}

// As a servlet container sends a reply that outgrows its output buffer: 8 KiB chunks, here
// over many reads.
TEST(HttpClient, DecodesALongChunkedBodyOfManyChunks) {
    std::string body;
    std::string framing;
    for (int i = 0; body.size() < 200000; ++i) {
        const std::string data(8192, static_cast<char>('a' + i % 26));
        body += data;
        framing += "2000\r\n" + data + "\r\n";
    }
    scripted_server server(
        {server_step::read_request(), server_step::send(CHUNKED_HEAD + framing + "0\r\n\r\n")});
    plain_exchange x(server.port());
    x.run();
    ASSERT_EQ(x.client.get_status(), 200);
    EXPECT_EQ(x.client.get_body_text(), body);
}

// One body sent plain and chunked, cut 4 + 5 so that the first chunk holds the first NUL (at index
// 2). Both must give the same 9 bytes and the same text, "ab".
TEST(HttpClient, KeepsTheBytesAndTextOfAChunkedBodyAsOfTheSameBodySentAsItIs) {
    const std::string body("ab\0cd\0\0ef", 9);
    scripted_server plain(
        {server_step::read_request(), server_step::send(OK_HEAD + "\r\n" + body)});
    scripted_server chunked({server_step::read_request(),
                             server_step::send(CHUNKED_HEAD + "4\r\n" + body.substr(0, 4) +
                                               "\r\n5\r\n" + body.substr(4) + "\r\n0\r\n\r\n")});
    plain_exchange as_it_is(plain.port());
    as_it_is.run();
    plain_exchange decoded(chunked.port());
    decoded.run();
    ASSERT_EQ(decoded.client.get_status(), 200);
    ASSERT_EQ(decoded.client.get_body_length(), 9);
    EXPECT_EQ(std::string(decoded.client.get_body(), 9), body);
    EXPECT_EQ(decoded.client.get_body_text(), as_it_is.client.get_body_text());
    EXPECT_EQ(decoded.client.get_body_text(), "ab");
}

// A plain body one byte over body_buffer::MAX_LENGTH fails with status 0, result 0 and the limit
// text.
TEST(HttpClient, RefusesABodyLargerThanTheLimit) {
    const std::string body(body_buffer::MAX_LENGTH + 1, 'b');
    scripted_server server(
        {server_step::read_request(), server_step::send(OK_HEAD + "\r\n" + body)});
    plain_exchange x(server.port());
    x.run();
    EXPECT_EQ(x.client.get_status(), 0);
    EXPECT_EQ(x.client.result, 0);
    EXPECT_EQ(x.client.message, std::string("\xc4\xda\xb4\xe6\xd2\xec\xb3\xa3") /* 内存异常 */);
}

// Exactly MAX_LENGTH bytes are taken whole with status 0 replaced by 200, so the bound is
// inclusive.
TEST(HttpClient, TakesABodyOfExactlyTheLimit) {
    const std::string body(body_buffer::MAX_LENGTH, 'b');
    scripted_server server(
        {server_step::read_request(), server_step::send(OK_HEAD + "\r\n" + body)});
    plain_exchange x(server.port());
    x.run();
    EXPECT_EQ(x.client.get_status(), 200);
    EXPECT_EQ(x.client.get_body_length(), body_buffer::MAX_LENGTH);
}

// path replaces "/kpaapp/sys.do". message is the refusal text expected from start().
struct refused_value {
    const char* name;
    std::string path;
    std::string cookie;
    std::string headers;
    std::string message;
};

class RefusedRequest : public testing::TestWithParam<refused_value> {};

// run() returns false, and connections() == 0 shows the refusal comes from start(), before any
// connection is made.
TEST_P(RefusedRequest, FailsAtStartWithoutConnecting) {
    const refused_value& c = GetParam();
    scripted_server server({server_step::read_request(), server_step::send(OK_HEAD + "\r\n")});
    plain_exchange x(server.port());
    x.client.set_path(c.path);
    x.client.set_cookie(c.cookie);
    x.client.set_headers(c.headers);
    EXPECT_FALSE(x.run());
    EXPECT_EQ(x.client.result, 0);
    EXPECT_EQ(x.client.message, c.message);
    EXPECT_EQ(server.connections(), 0);
}

// FIXED_REQUEST_BYTES is 15 + 17 + 17 + 18 + 2 = 69, so too_long's path is 10,171 bytes and its
// request 10,240 bytes. A CR or LF in the cookie, a header without its CRLF, and a NUL kept by the
// 7-byte string constructor are each refused as bad characters.
INSTANTIATE_TEST_SUITE_P(
    Http, RefusedRequest,
    testing::Values(
        // A request of 10,240 bytes: one more than the request buffer holds.
        refused_value{"too_long", std::string(10240 - FIXED_REQUEST_BYTES, 'p'), "", "",
                      "\xc7\xeb\xc7\xf3\xb9\xfd\xb3\xa4" /* 请求过长 */},
        refused_value{
            "cookie_line_break", "/a", "x\r\nEvil: 1", "",
            "\xc7\xeb\xc7\xf3\xba\xac\xb7\xc7\xb7\xa8\xd7\xd6\xb7\xfb" /* 请求含非法字符 */},
        refused_value{
            "header_without_line_end", "/a", "", "channelId: CS",
            "\xc7\xeb\xc7\xf3\xba\xac\xb7\xc7\xb7\xa8\xd7\xd6\xb7\xfb" /* 请求含非法字符 */},
        refused_value{
            "header_with_nul", "/a", "", std::string("a: \0b\r\n", 7),
            "\xc7\xeb\xc7\xf3\xba\xac\xb7\xc7\xb7\xa8\xd7\xd6\xb7\xfb" /* 请求含非法字符 */}),
    case_name());

// A path of 10239 - 69 = 10,170 bytes makes a 10,239-byte request, which is sent whole and
// answered with 200.
TEST(HttpClient, SendsARequestOfTheLargestLength) {
    const std::string path(10239 - FIXED_REQUEST_BYTES, 'p');
    scripted_server server({server_step::read_request(), server_step::send(OK_HEAD + "\r\n")});
    plain_exchange x(server.port(), "localhost");
    x.client.set_path(path);
    ASSERT_TRUE(x.run());
    EXPECT_EQ(server.received().size(), 10239u);
    EXPECT_EQ(x.client.get_status(), 200);
}

// Proxy kind 3 with a proxy host and port. Only the failure is checked: status 0, a result other
// than 0 and -1, and some message. The exact code is left open.
TEST(HttpClient, AnUnknownProxyKindLeavesNothingToResolve) {
    boost::asio::io_context io;
    CHttpClient client(io);
    client.set_server("127.0.0.1", "80", 3, "127.0.0.1", "8080", "", "");
    client.set_path("/");
    run_exchange(client, io);
    EXPECT_EQ(client.get_status(), 0);
    EXPECT_NE(client.result, 0);
    EXPECT_NE(client.result, -1);
    EXPECT_FALSE(client.message.empty());
}

TEST(HttpClient, AClosedPortIsRefused) {
    std::string port;
    {
        // The server lives only in this block, so its port is closed by the time the client
        // connects.
        scripted_server gone({});
        port = gone.port();
    }
    plain_exchange x(port);
    x.run();
    EXPECT_EQ(x.client.result, ECONNREFUSED);
}

// Records every OnRecv call in order. The defaulted operator== lets EXPECT_EQ compare the whole
// vector of calls at once.
class recorded_progress : public CHttpRecvHandler {
public:
    void OnRecv(int received, int content_length, bool finished) override {
        calls.push_back({received, content_length, finished});
    }
    struct call {
        int received;
        int content_length;
        bool finished;
        bool operator==(const call&) const = default;
    };
    std::vector<call> calls;
};

TEST(HttpClient, ReportsProgressAtTheHeadersEndAfterEachReadAndAtTheEnd) {
    // "Content-Length:  5" has two blanks and still reads as 5. The pauses put the head and the
    // body in separate reads.
    scripted_server server(
        {server_step::read_request(), server_step::send(OK_HEAD + "Content-Length:  5\r\n\r\n"),
         server_step::pause(std::chrono::milliseconds(50)), server_step::send("12345"),
         server_step::pause(std::chrono::milliseconds(50))});
    recorded_progress progress;
    plain_exchange x(server.port());
    x.client.set_recv_handler(&progress);
    x.run();
    using call = recorded_progress::call;
    // One call at the end of the head with 0 of 5, one after the read that brings all 5 bytes with
    // finished set, and a second finished call at the end.
    EXPECT_EQ(progress.calls, (std::vector<call>{{0, 5, false}, {5, 5, true}, {5, 5, true}}));
}

TEST(HttpClient, ReportsTheDecodedBytesOfAChunkedBodyWithALengthOfZero) {
    // The Content-Length of 99 beside chunked is ignored: content_length is reported as 0.
    // received counts decoded bytes: 3 after "hel", 8 after "lo" and " wo", and 11 at the last
    // chunk, reported twice as finished.
    scripted_server server(
        {server_step::read_request(),
         server_step::send(OK_HEAD + "Content-Length: 99\r\nTransfer-Encoding: chunked\r\n\r\n"),
         server_step::pause(std::chrono::milliseconds(50)), server_step::send("5\r\nhel"),
         server_step::pause(std::chrono::milliseconds(50)), server_step::send("lo\r\n6\r\n wo"),
         server_step::pause(std::chrono::milliseconds(50)), server_step::send("rld\r\n0\r\n\r\n"),
         server_step::pause(std::chrono::milliseconds(50))});
    recorded_progress progress;
    plain_exchange x(server.port());
    x.client.set_recv_handler(&progress);
    x.run();
    using call = recorded_progress::call;
    EXPECT_EQ(progress.calls,
              (std::vector<call>{
                  {0, 0, false}, {3, 0, false}, {8, 0, false}, {11, 0, true}, {11, 0, true}}));
}

TEST(HttpClient, ReportsNoEndOfAChunkedBodyCutBeforeItsLastChunk) {
    // The body stops after the first chunk and the last chunk never comes, so the exchange fails
    // with status 0.
    scripted_server server({server_step::read_request(), server_step::send(CHUNKED_HEAD),
                            server_step::pause(std::chrono::milliseconds(50)),
                            server_step::send("5\r\nhello\r\n"),
                            server_step::pause(std::chrono::milliseconds(50))});
    recorded_progress progress;
    plain_exchange x(server.port());
    x.client.set_recv_handler(&progress);
    x.run();
    EXPECT_EQ(x.client.get_status(), 0);
    using call = recorded_progress::call;
    // No call has finished set: only the head's (0, 0) and the 5 decoded bytes of "hello" are
    // reported.
    EXPECT_EQ(progress.calls, (std::vector<call>{{0, 0, false}, {5, 0, false}}));
}

}  // namespace
