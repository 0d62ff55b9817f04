/*
 * Runs PriceHandle against scripted TLS servers whose certificates come from the test authority,
 * and checks what reaches its recording sink. Each test points the handle at a server, starts it,
 * and waits with eventually for some visible outcome. It then resets the handle before inspecting
 * the sink, the servers and the attempt logs. The configured proxy and the session's login number
 * are process-wide, so the fixture sets them before every test and clears the proxy afterwards.
 * Cases cover hand-over of frames, reconnection with and without back-off, exceptions from the
 * sink, request and certificate checks, TCP keep-alive, both proxy kinds, and stopping at each
 * step of a connection.
 */
#include "qrx_client/net/push/price_handle.h"

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/net/http/proxy_step.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "tests/net/push/push_fixtures.h"
#include "tests/net/support/scripted_server.h"
#include "tests/net/support/test_proxies.h"

#include "tests/net/http/exchange_helpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>

namespace {

using namespace std::chrono_literals;

const std::string LOGIN_NO = "8880001";
const std::string FRAME = "20240105XAUCNY|342.50|343.10|345.00|340.00|1^";
// 19 bytes, which matters in the first delivery case.
const std::string REPLY = "HTTP/1.1 200 OK\r\n\r\n";

// Back-off short enough for the tests; the long one shows when no back-off happened.
constexpr push_backoff QUICK{50ms, 200ms};
constexpr push_backoff SLOW{60000ms, 60000ms};

// The session id is the login number followed by the send time in seconds, and validStr is the MD5
// hex of that id written twice.
std::string expected_request(const std::string& session_id) {
    return "GET /korvane?sessionId=" + session_id +
           "&validStr=" + md5_hex(session_id + session_id) +
           "&product=2&clientProtocol=HTTP_MSG&register=topic,all|cctxv,1 HTTP/1.1\r\n"
           "Host: 127.0.0.1\r\n"
           "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 5.1; zh-CN; rv:1.9.2.3) "
           "Gecko/20100401 Firefox/3.6.3\r\n"
           "Connection:close\r\n"
           "\r\n";
}

// The request must be the subscription for LOGIN_NO at about the present time.
void expect_subscription(const std::string& received) {
    std::smatch match;
    // Captures the time digits between the login number and the next '&'.
    ASSERT_TRUE(std::regex_search(received, match, std::regex("sessionId=8880001([0-9]+)&")))
        << received;
    const long sent_time = std::stol(match[1].str());
    // The send time must be within 60 seconds of the test's own clock.
    EXPECT_LE(std::labs(sent_time - static_cast<long>(std::time(nullptr))), 60);
    EXPECT_EQ(received, expected_request(LOGIN_NO + match[1].str()));
}

// Every script starts by reading the subscription request, so the given steps run after it.
std::vector<server_step> subscribe_then(std::vector<server_step> rest) {
    std::vector<server_step> script{server_step::read_request()};
    script.insert(script.end(), rest.begin(), rest.end());
    return script;
}

// Writes the global configuration. An empty port becomes 0, and credentials are always cleared, so
// proxied requests carry none.
void set_proxy(int kind, const std::string& port) {
    get_cfg_mgr().update([&](cfg_values& values) {
        values.proxy_type = kind;
        values.proxy_host = "127.0.0.1";
        values.proxy_port = port.empty() ? 0 : std::stoi(port);
        values.proxy_user.clear();
        values.proxy_password.clear();
    });
}

class QuoteChannel : public testing::Test {
protected:
    void SetUp() override {
        trusted_test_pki();
        get_session_account_info().login_no = LOGIN_NO;
        // Resets the login number and the proxy so that one test's settings cannot reach the next;
        // TearDown clears the proxy again.
        set_proxy(PROXY_NONE, "");
    }
    void TearDown() override { set_proxy(PROXY_NONE, ""); }

    // The handle keeps sink_, which belongs to the fixture and so outlives the handle in each
    // test. Tests that must hold the channel in name resolution replace the lookup.
    std::unique_ptr<PriceHandle> start(
        const std::string& port, push_backoff backoff = QUICK,
        detached_resolver::lookup_fn lookup = detached_resolver::system_lookup) {
        auto handle = std::make_unique<PriceHandle>(sink_, backoff, std::move(lookup));
        handle->set_server("127.0.0.1", port);
        handle->start();
        return handle;
    }

    recording_sink sink_;
};

struct delivery_case {
    const char* name;
    std::vector<server_step> after_request;
    std::vector<std::string> texts;
};

class QuoteDelivery : public QuoteChannel, public testing::WithParamInterface<delivery_case> {};

TEST_P(QuoteDelivery, HandsOverWhatTheServerSent) {
    const delivery_case& c = GetParam();
    std::vector<server_step> script = subscribe_then(c.after_request);
    // The final silence keeps the connection open, so the channel never reconnects and the server
    // sees exactly one connection.
    script.push_back(server_step::silence());
    scripted_server server(script, trusted_test_pki().localhost());
    auto handle = start(server.port());
    ASSERT_TRUE(eventually([&] { return sink_.texts().size() >= c.texts.size(); }));
    handle.reset();
    EXPECT_EQ(sink_.texts(), c.texts);
    // Each text handed over is reported with state 1.
    EXPECT_EQ(sink_.states(), std::vector<int>(c.texts.size(), 1));
    expect_subscription(server.received(0));
    EXPECT_EQ(server.connections(), 1);
}

// First case: the 19-byte reply is held, "wait" is dropped, and the frame cut at byte 20 is
// rejoined, so the sink gets REPLY + FRAME as one text. Second case: "0123456789abc^" is 14 bytes
// and is held; the next "^" makes 15 and is handed over, and FRAME follows on its own.
INSTANTIATE_TEST_SUITE_P(
    Scripts, QuoteDelivery,
    testing::Values(delivery_case{"KeepAliveIsDroppedAndAFrameSplitAcrossReadsArrivesWhole",
                                  {server_step::send(REPLY), server_step::pause(30ms),
                                   server_step::send("wait"), server_step::pause(30ms),
                                   server_step::send(FRAME.substr(0, 20)), server_step::pause(30ms),
                                   server_step::send(FRAME.substr(20))},
                                  {REPLY + FRAME}},
                    delivery_case{"HandsOverOnceMoreThanFourteenBytesAreHeld",
                                  {server_step::send("0123456789"), server_step::pause(30ms),
                                   server_step::send("abc^"), server_step::pause(30ms),
                                   server_step::send("^"), server_step::pause(30ms),
                                   server_step::send(FRAME)},
                                  {"0123456789abc^^", FRAME}}),
    case_name());

TEST_F(QuoteChannel, ServerCloseReportsDownThenSubscribesAgainAfterTheBackOff) {
    // The script ends right after the request, so the server closes and the channel reports state
    // 0.
    scripted_server server(subscribe_then({}), trusted_test_pki().localhost());
    const push_backoff backoff{300ms, 300ms};
    auto handle = start(server.port(), backoff);
    ASSERT_TRUE(eventually([&] { return server.connections() >= 2; }));
    const auto reconnected = push_clock::now();
    ASSERT_TRUE(eventually([&] { return !server.received(1).empty(); }));
    handle.reset();
    ASSERT_FALSE(sink_.states().empty());
    EXPECT_EQ(sink_.states().front(), 0);
    // The second connection comes at least 300 ms after the first state-0 report. The first wait
    // and the cap are both 300 ms.
    EXPECT_GE(reconnected - sink_.first_state_time(0), backoff.first);
    expect_subscription(server.received(0));
    expect_subscription(server.received(1));
}

TEST_F(QuoteChannel, ConnectionThatDeliveredIsFollowedAtOnce) {
    scripted_server server(subscribe_then({server_step::send(FRAME)}),
                           trusted_test_pki().localhost());
    // With a 60-second back-off, a second connection inside eventually's wait shows that no
    // back-off follows a connection that delivered.
    auto handle = start(server.port(), SLOW);
    EXPECT_TRUE(eventually([&] { return server.connections() >= 2; }));
    handle.reset();
    EXPECT_EQ(sink_.states().at(0), 1);
    EXPECT_EQ(sink_.states().at(1), 0);
}

// The waits between attempts that delivered nothing: 50 ms doubling to 200 ms. Each gap is at
// least its wait however loaded the machine is; a channel without back-off has none.
void expect_backed_off(const std::vector<push_clock::duration>& gaps) {
    // 50 ms doubles twice and is then held at QUICK's 200 ms cap.
    const std::chrono::milliseconds waits[] = {50ms, 100ms, 200ms, 200ms};
    // Three gaps need four attempts.
    ASSERT_GE(gaps.size(), 3u);
    for (std::size_t i = 0; i < gaps.size() && i < std::size(waits); ++i) {
        EXPECT_GE(gaps[i], waits[i]) << "before attempt " << i + 2;
    }
}

TEST_F(QuoteChannel, RefusedConnectionsAreRetriedWithBackOffUntilTheServerReturns) {
    scripted_server server(subscribe_then({server_step::send(FRAME), server_step::silence()}),
                           trusted_test_pki().localhost());
    // The gate refuses connections until opened, then leads to the server.
    refusing_gate gate(server.port());
    attached_attempt_log log;
    auto handle = start(gate.port());
    ASSERT_TRUE(eventually([&] { return log.attempts() >= 4; }));
    // The gaps are taken before opening, so only refused attempts are measured.
    const std::vector<push_clock::duration> refused_gaps = log.gaps();
    gate.open();
    ASSERT_TRUE(eventually([&] { return !sink_.texts().empty(); }));
    handle.reset();
    expect_backed_off(refused_gaps);
    EXPECT_EQ(sink_.texts(), std::vector<std::string>{FRAME});
    // Refused attempts never reach the server, so it sees only the connection made after opening.
    EXPECT_EQ(server.connections(), 1);
}

struct failure_case {
    const char* name;
    bool standard;
};

class QuoteChannelFailure : public QuoteChannel,
                            public testing::WithParamInterface<failure_case> {};

TEST_P(QuoteChannelFailure, EscapingAConnectionDoesNotEndTheChannel) {
    scripted_server server(subscribe_then({server_step::send(FRAME), server_step::silence()}),
                           trusted_test_pki().localhost());
    // The sink throws on its first text, either a standard exception or an object of no exception
    // class.
    sink_.fail_next_texts(1, GetParam().standard);
    auto handle = start(server.port());
    ASSERT_TRUE(eventually([&] { return !sink_.texts().empty(); }));
    handle.reset();
    // The channel abandons the connection whose text threw and connects again. Only the second
    // delivery is recorded.
    EXPECT_EQ(server.connections(), 2);
    EXPECT_EQ(sink_.texts(), std::vector<std::string>{FRAME});
}

INSTANTIATE_TEST_SUITE_P(Kinds, QuoteChannelFailure,
                         testing::Values(failure_case{"StandardException", true},
                                         failure_case{"ObjectOfNoExceptionClass", false}),
                         case_name());

TEST_F(QuoteChannel, LoginNumberThatCouldReshapeTheRequestIsNeverSent) {
    // The CR LF in the login number would start a new header line inside the request.
    get_session_account_info().login_no = "8880001\r\nX-Evil: 1";
    scripted_server server(subscribe_then({server_step::send(FRAME)}),
                           trusted_test_pki().localhost());
    auto handle = start(server.port());
    ASSERT_TRUE(eventually([&] { return server.connections() >= 2; }));
    handle.reset();
    // The connection is made but nothing is written on it, and the channel keeps reconnecting.
    EXPECT_EQ(server.received(0), "");
    EXPECT_TRUE(sink_.texts().empty());
}

struct certificate_case {
    const char* name;
    // A pointer to a test_pki member that chooses the certificate the server presents.
    const test_cert& (test_pki::*cert)() const;
};

class QuoteChannelCertificate : public QuoteChannel,
                                public testing::WithParamInterface<certificate_case> {};

TEST_P(QuoteChannelCertificate, ServerThatCannotProveItIsTheQuoteHostIsNeverSubscribed) {
    scripted_server server(subscribe_then({server_step::send(FRAME)}),
                           (trusted_test_pki().*GetParam().cert)());
    auto handle = start(server.port());
    ASSERT_TRUE(eventually([&] { return server.connections() >= 2; }));
    handle.reset();
    // Each handshake fails, so no request is ever read.
    EXPECT_GE(server.failed_handshakes(), 1);
    EXPECT_EQ(server.received(0), "");
    EXPECT_TRUE(sink_.texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Certificates, QuoteChannelCertificate,
                         testing::Values(certificate_case{"FromAnUnknownAuthority",
                                                          &test_pki::unknown_ca_localhost},
                                         certificate_case{"ForAnotherHost", &test_pki::other_host}),
                         case_name());

// The kernel's view of the client's end of the connection to the port: its timer field is
// "02" while a keep-alive timer is armed.
std::string client_timer_field(const std::string& server_port) {
    char remote[32];
    std::snprintf(remote, sizeof remote, "0100007F:%04X", std::stoi(server_port));
    std::ifstream table("/proc/net/tcp");
    std::string line;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, peer, state, queues, timer;
        // The columns are slot, local address, remote address, state, queues and timer.
        fields >> slot >> local >> peer >> state >> queues >> timer;
        // State 01 is an established connection; the first two characters of the timer column name
        // the armed timer.
        if (peer == remote && state == "01") {
            return timer.substr(0, 2);
        }
    }
    // Empty when no established connection to that port is listed.
    return "";
}

TEST_F(QuoteChannel, ConnectionKeepsTcpKeepAliveArmed) {
    scripted_server server(subscribe_then({server_step::silence()}),
                           trusted_test_pki().localhost());
    auto handle = start(server.port());
    // Waiting for the request ensures the connection is established before the table is read.
    ASSERT_TRUE(eventually([&] { return !server.received(0).empty(); }));
    // Right after the request the retransmission timer ("01") may still be armed.
    EXPECT_TRUE(eventually([&] { return client_timer_field(server.port()) == "02"; }))
        << client_timer_field(server.port());
}

struct proxy_case {
    const char* name;
    int kind;
};

class QuoteChannelProxy : public QuoteChannel, public testing::WithParamInterface<proxy_case> {};

TEST_P(QuoteChannelProxy, SubscribesThroughTheProxy) {
    scripted_server server(subscribe_then({server_step::send(FRAME), server_step::silence()}),
                           trusted_test_pki().localhost());
    http_connect_proxy http_proxy;
    socks5_proxy socks_proxy;
    // Both proxies run, but only the one named in the configuration is used.
    const bool http = GetParam().kind == PROXY_HTTP;
    set_proxy(GetParam().kind, http ? http_proxy.port() : socks_proxy.port());
    auto handle = start(server.port());
    ASSERT_TRUE(eventually([&] { return !sink_.texts().empty(); }));
    handle.reset();
    EXPECT_EQ(sink_.texts(), std::vector<std::string>{FRAME});
    expect_subscription(server.received(0));
    if (http) {
        // With no credentials, the blank line follows the request line directly.
        EXPECT_EQ(http_proxy.request(), "CONNECT 127.0.0.1:" + server.port() + " HTTP/1.1\r\n\r\n");
    } else {
        const int port = std::stoi(server.port());
        EXPECT_EQ(socks_proxy.connect_request(),
                  std::string("\x05\x01\x00\x01\x7f\x00\x00\x01", 8) +
                      static_cast<char>(port >> 8) + static_cast<char>(port & 0xFF));
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, QuoteChannelProxy,
                         testing::Values(proxy_case{"HttpConnect", PROXY_HTTP},
                                         proxy_case{"Socks5", PROXY_SOCKS5}),
                         case_name());

TEST_F(QuoteChannel, UnknownProxyKindIsRetriedWithBackOff) {
    // Kind 3 is neither of the proxy kinds used above. The target port is "1" as well.
    set_proxy(3, "1");
    attached_attempt_log log;
    auto handle = start("1");
    // Every attempt fails at once in the name resolution; see the refused connections above.
    ASSERT_TRUE(eventually([&] { return log.attempts() >= 4; }));
    handle.reset();
    expect_backed_off(log.gaps());
}

TEST_F(QuoteChannel, ProxyThatDropsTheConnectIsTriedAgain) {
    // The proxy resets each connection after reading its CONNECT.
    http_connect_proxy proxy("", proxy_then::reset);
    set_proxy(PROXY_HTTP, proxy.port());
    auto handle = start("1");
    // At least three attempts show the channel keeps retrying through the proxy. The handle is
    // destroyed when the test ends.
    EXPECT_TRUE(eventually([&] { return proxy.connections() >= 3; }));
}

// Where the channel is held when stop comes.
enum class held_at { resolve, connect, proxy, handshake, read, back_off };

struct stop_case {
    const char* name;
    held_at where;
};

class QuoteChannelStop : public QuoteChannel, public testing::WithParamInterface<stop_case> {};

// Each case holds the channel at one step; stop and destruction must then finish within one
// second.
TEST_P(QuoteChannelStop, EndsTheThreadWithinASecondWithoutReconnecting) {
    unanswered_port unanswered;
    scripted_server silent_tcp({server_step::silence()});
    scripted_server silent_tls(subscribe_then({server_step::silence()}),
                               trusted_test_pki().localhost());
    refusing_gate refusing(silent_tls.port());
    http_connect_proxy silent_proxy("", proxy_then::silence);
    never_answering_lookup unanswered_lookup;
    std::unique_ptr<PriceHandle> handle;
    switch (GetParam().where) {
        case held_at::resolve:
            handle = start(silent_tls.port(), QUICK, unanswered_lookup.function());
            // Confirms name resolution has begun; the lookup never answers.
            ASSERT_TRUE(unanswered_lookup.wait_for_call());
            break;
        case held_at::connect:
            handle = start(unanswered.port());
            // Gives the connect to the unanswered port time to begin.
            std::this_thread::sleep_for(200ms);
            break;
        case held_at::proxy:
            set_proxy(PROXY_HTTP, silent_proxy.port());
            handle = start(silent_tls.port());
            ASSERT_TRUE(eventually([&] { return !silent_proxy.request().empty(); }));
            break;
        case held_at::handshake:
            // A plain TCP server that never answers, so the bytes it receives are the client's
            // opening handshake.
            handle = start(silent_tcp.port());
            ASSERT_TRUE(eventually([&] { return silent_tcp.received(0).size() > 0; }));
            break;
        case held_at::read:
            handle = start(silent_tls.port());
            ASSERT_TRUE(eventually([&] { return !silent_tls.received(0).empty(); }));
            break;
        case held_at::back_off:
            // After the first refusal the channel sits in a 60-second wait.
            handle = start(refusing.port(), SLOW);
            std::this_thread::sleep_for(200ms);
            break;
    }
    const auto asked = push_clock::now();
    handle->stop();
    handle.reset();  // waits for the thread
    EXPECT_LT(push_clock::now() - asked, 1s);
    // At most the one connection held at stop time is counted; none may be opened after stop.
    EXPECT_LE(silent_tcp.connections() + silent_tls.connections() + silent_proxy.connections(), 1);
    EXPECT_TRUE(sink_.texts().empty());
}

INSTANTIATE_TEST_SUITE_P(Steps, QuoteChannelStop,
                         testing::Values(stop_case{"DuringNameResolution", held_at::resolve},
                                         stop_case{"DuringConnect", held_at::connect},
                                         stop_case{"DuringProxyStep", held_at::proxy},
                                         stop_case{"DuringHandshake", held_at::handshake},
                                         stop_case{"DuringPendingRead", held_at::read},
                                         stop_case{"DuringBackOff", held_at::back_off}),
                         case_name());

}  // namespace
