// Session cookies, refused logins, fault switches, malformed requests and the request logs.
#include "tests/tools/testserver/server_fixture.h"

#include <boost/asio/write.hpp>

#include <cstdlib>
#include <deque>
#include <set>
#include <thread>
#include <vector>

namespace qrx::testserver::testing {
namespace {

TEST_F(server_test, RequestsWithoutAValidSessionEndTheSession) {
    const std::string cookie = log_in();
    const std::map<std::string, std::string> fields{{"accountId", customer_no}};
    EXPECT_EQ(call("queryAccountInfo.do", fields, cookie).text("jsontype"), "1");

    const raw_client::session picture_only = client_->open_session();
    const struct {
        const char* name;
        std::string cookie;
    } cases[] = {
        {"no cookie", ""},
        {"unknown session", " QRXSID=0123456789abcdef0123456789abcdef; Path=/kpaapp"},
        {"other cookie name", " OTHER=" + cookie.substr(8)},
        {"picture only, not logged in", picture_only.cookie},
    };
    for (const auto& c : cases) {
        const raw_reply r = call("queryAccountInfo.do", fields, c.cookie);
        EXPECT_EQ(r.text("jsontype"), "9999") << c.name << ": " << r.body;
        EXPECT_FALSE(r.text("jsoninfo").empty()) << c.name;
    }

    EXPECT_EQ(call("logOut.do", {}, cookie).text("jsontype"), "1");
    EXPECT_EQ(call("queryAccountInfo.do", fields, cookie).text("jsontype"), "9999");
    EXPECT_EQ(call("logOut.do", {}, cookie).text("jsontype"), "9999");
}

TEST_F(server_test, AnotherCustomersAccountIsRefused) {
    const std::string cookie = log_in();
    EXPECT_EQ(call("queryAccountInfo.do", {{"accountId", "8880002"}}, cookie).text("jsontype"),
              "0");
}

TEST_F(server_test, RefusedLogins) {
    struct attempt {
        const char* name;
        std::string customer, password, comm, code_suffix;
    };
    const attempt cases[] = {
        {"wrong code", customer_no, login_password, comm_password, "9"},
        {"wrong password", customer_no, "99998888", comm_password, ""},
        {"wrong communication password", customer_no, login_password, "000000", ""},
        {"unknown customer", "1234567", login_password, comm_password, ""},
    };
    for (const auto& a : cases) {
        auto s = client_->open_session();
        s.code += a.code_suffix;
        const raw_reply r = client_->login(s, a.customer, a.password, a.comm);
        EXPECT_EQ(r.text("jsontype"), "0") << a.name << ": " << r.body;
        // One attempt per picture: the right answer no longer opens this session.
        s.code.resize(s.code.size() - a.code_suffix.size());
        EXPECT_EQ(client_->login(s, customer_no, login_password, comm_password).text("jsontype"),
                  "0")
            << a.name;
    }
    auto s = client_->open_session();
    const raw_reply garbled = client_->get("/kpaapp/login.do",
                                           {{"accountId", customer_no},
                                            {"addtionCode", s.code},
                                            {"certLicence", ""},
                                            {"checkType", "2"},
                                            {"commPwd", "00FF"},
                                            {"pwd", std::string(256, 'F')},
                                            {"type", "I"}},
                                           s.cookie);
    EXPECT_EQ(garbled.text("jsontype"), "0") << garbled.body;
}

TEST_F(server_test, FaultSwitches) {
    const std::string cookie = log_in();
    const struct {
        const char* query;
        const char* type;  // expected jsontype; "" for a body that is not JSON, "-" for no reply
    } cases[] = {
        {"op=sys.do&kind=refuse&text=%B2%E2%CA%D4", "0"},
        {"op=sys.do&kind=9999", "9999"},
        {"op=*&kind=9998", "9998"},
        {"op=sys.do&kind=notjson", ""},
        {"op=sys.do&kind=reset", "-"},
        {"op=sys.do&kind=delay&ms=150", "1"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(client_->get(std::string("/testctl/fault?") + c.query + "&count=1").status, 200);
        const raw_reply r = call("sys.do", {}, cookie);
        if (std::string(c.type) == "-") {
            EXPECT_FALSE(r.answered) << c.query;
        } else if (std::string(c.type).empty()) {
            EXPECT_EQ(r.status, 200) << c.query;
            EXPECT_FALSE(r.is_json) << c.query;
        } else {
            EXPECT_EQ(r.text("jsontype"), c.type) << c.query << ": " << r.body;
        }
        // count=1 spoils one reply only.
        EXPECT_EQ(call("sys.do", {}, cookie).text("jsontype"), "1") << c.query;
    }
    ASSERT_EQ(client_->get("/testctl/fault?op=sys.do&kind=refuse&text=%B2%E2%CA%D4").status, 200);
    EXPECT_EQ(call("sys.do", {}, cookie).text("jsoninfo"), "\xB2\xE2\xCA\xD4");  // 测试
    EXPECT_EQ(call("sys.do", {}, cookie).text("jsontype"), "0");
    ASSERT_EQ(client_->get("/testctl/clear").status, 200);
    EXPECT_EQ(call("sys.do", {}, cookie).text("jsontype"), "1");
}

TEST_F(server_test, ShapedRepliesCarryTheNormalReplyInTheirShape) {
    const std::string cookie = log_in();
    const std::string normal = call("sys.do", {}, cookie).body;
    ASSERT_EQ(normal.front(), '{');

    ASSERT_EQ(client_->get("/testctl/fault?op=sys.do&kind=normal&tail=%0A%00&count=1").status, 200);
    raw_reply r = call("sys.do", {}, cookie);
    EXPECT_NE(r.head.find("Content-Length: " + std::to_string(normal.size() + 2) + "\r\n"),
              std::string::npos)
        << r.head;
    EXPECT_EQ(r.body, normal + std::string("\n\0", 2));

    // Chunks of 7 bytes, the last one shorter, then the last chunk; each size with an
    // extension and a trailer after the last chunk when asked.
    const auto chunked = [&](bool extras) {
        std::string out;
        std::size_t n = 0;
        for (std::size_t at = 0; at < normal.size(); at += 7) {
            const std::string part = normal.substr(at, 7);
            out += std::to_string(part.size()) +
                   (extras ? ";piece=" + std::to_string(++n) : std::string()) + "\r\n" + part +
                   "\r\n";
        }
        return out + (extras ? "0\r\nX-Checksum: none\r\n\r\n" : "0\r\n\r\n");
    };
    for (const bool extras : {false, true}) {
        ASSERT_EQ(client_
                      ->get(std::string("/testctl/fault?op=sys.do&kind=normal&chunk=7&count=1") +
                            (extras ? "&extras=1" : ""))
                      .status,
                  200);
        r = call("sys.do", {}, cookie);
        EXPECT_NE(r.head.find("Transfer-Encoding: chunked\r\n"), std::string::npos) << r.head;
        EXPECT_EQ(r.head.find("Content-Length"), std::string::npos) << r.head;
        EXPECT_EQ(r.body, chunked(extras)) << extras;
    }

    // A member of the reply itself, written as a bank writes it: a GBK character's trail byte
    // 0x5C stands unescaped, a backslash of its own does not.
    ASSERT_EQ(client_
                  ->get("/testctl/fault?op=sys.do&kind=spoiled&member=XTGG&"
                        "value=%CD%F5%95%5C%5C&of_reply=1&count=1")
                  .status,
              200);
    r = call("sys.do", {}, cookie);
    EXPECT_NE(r.body.find("\"XTGG\":\"\xCD\xF5\x95\x5C\\\\\""), std::string::npos) << r.body;
    EXPECT_EQ(call("sys.do", {}, cookie).body, normal);

    // The member's own text kept, between the bytes given.
    ASSERT_EQ(client_->get("/testctl/notice?xtgg=12").status, 200);
    ASSERT_EQ(client_
                  ->get("/testctl/fault?op=sys.do&kind=spoiled&member=XTGG&of_reply=1&before=%2B"
                        "&after=.00&count=1")
                  .status,
              200);
    EXPECT_EQ(call("sys.do", {}, cookie).text("XTGG"), "+12.00");
    EXPECT_EQ(call("sys.do", {}, cookie).text("XTGG"), "12");
}

// The first record of a list replaced by a value of another kind, carried as that kind, or left
// out; the other records stay as they were.
TEST_F(server_test, TheFirstRecordOfAListIsReplacedByAValueOfAnyKindOrLeftOut) {
    const std::string cookie = log_in();
    const std::map<std::string, std::string> page{
        {"accountId", customer_no}, {"amount", "100"}, {"start", "0"}};
    ASSERT_EQ(
        client_->get("/testctl/seed?customer=" + customer_no + "&kind=positions&count=2").status,
        200);
    const raw_reply normal = call("unQuery.do", page, cookie);
    ASSERT_EQ(normal.json["array"].size(), 2u) << normal.body;
    const struct {
        const char* value;    // the fault's value, as the query carries it
        const char* element;  // the first element as the reply carries it; none: left out
    } cases[] = {
        {"&value=%22P010%22", "\"P010\""},
        {"&value=7", "7"},
        {"&value=%5B%22P010%22%5D", "[\"P010\"]"},
        {"&value=true", "true"},
        {"&value=null", "null"},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(
            client_->get(std::string("/testctl/fault?op=unQuery.do&kind=element&count=1") + c.value)
                .status,
            200);
        const raw_reply r = call("unQuery.do", page, cookie);
        const Json::Value& records = r.json["array"];
        ASSERT_EQ(records.size(), c.element != nullptr ? 2u : 1u) << r.body;
        if (c.element != nullptr) {
            EXPECT_NE(r.body.find(std::string("\"array\":[") + c.element + ",{"), std::string::npos)
                << r.body;
        }
        EXPECT_EQ(records[records.size() - 1], normal.json["array"][1]) << r.body;
        EXPECT_EQ(call("unQuery.do", page, cookie).body, normal.body) << c.value;
    }
}

TEST_F(server_test, AFaultWithAfterLetsThatManyCallsPassFirst) {
    const std::string cookie = log_in();
    ASSERT_EQ(client_->get("/testctl/fault?op=sys.do&kind=refuse&after=2&count=1").status, 200);
    EXPECT_EQ(call("sys.do", {}, cookie).text("jsontype"), "1");
    EXPECT_EQ(call("sys.do", {}, cookie).text("jsontype"), "1");
    EXPECT_EQ(call("sys.do", {}, cookie).text("jsontype"), "0") << "the third call fails";
    EXPECT_EQ(call("sys.do", {}, cookie).text("jsontype"), "1");
}

TEST_F(server_test, SeededPositionsAreListedWithTheirCloseOrders) {
    const std::string cookie = log_in();
    const std::map<std::string, std::string> page{
        {"accountId", customer_no}, {"amount", "100"}, {"start", "0"}};
    ASSERT_EQ(
        client_->get("/testctl/seed?customer=" + customer_no + "&kind=positions&count=12").status,
        200);
    const raw_reply all = call("unQuery.do", page, cookie);
    ASSERT_EQ(all.json["array"].size(), 12u) << all.body;
    std::set<std::string> contracts;
    std::set<std::string> pairs;
    std::set<std::string> sides;
    int with_orders = 0;
    for (const Json::Value& r : all.json["array"]) {
        contracts.insert(r["HYH"].asString());
        pairs.insert(r["DYHB"].asString() + r["DEHB"].asString());
        sides.insert(r["MMFX"].asString());
        if (r["GDLSH"].asString() != "null") {
            ++with_orders;
            EXPECT_GT(std::atof(r["PPZSJG"].asCString()), 0) << r.toStyledString();
            EXPECT_GT(std::atof(r["PPYLJG"].asCString()), 0) << r.toStyledString();
        }
    }
    EXPECT_EQ(contracts.size(), 12u);
    EXPECT_EQ(pairs.size(), 6u) << "every product in turn";
    EXPECT_EQ(sides.size(), 2u);
    EXPECT_EQ(with_orders, 4) << "every third";
    const raw_reply orders = call("orQuery.do", page, cookie);
    EXPECT_EQ(orders.json["array"].size(), 4u) << orders.body;

    ASSERT_EQ(client_
                  ->get("/testctl/seed?customer=" + customer_no +
                        "&kind=positions&count=3&product=EURUSD&side=B")
                  .status,
              200);
    const raw_reply more = call("unQuery.do", page, cookie);
    ASSERT_EQ(more.json["array"].size(), 15u);
    for (Json::ArrayIndex i = 12; i < 15; ++i) {
        const Json::Value& r = more.json["array"][i];
        EXPECT_EQ(r["DYHB"].asString() + r["DEHB"].asString(), "EURUSD");
        EXPECT_EQ(r["MMFX"].asString(), "\xC2\xF4");  // 卖
    }
    for (const char* bad : {"&product=XXXYYY", "&side=S"}) {
        EXPECT_EQ(
            client_->get("/testctl/seed?customer=" + customer_no + "&kind=positions&count=1" + bad)
                .status,
            400)
            << bad;
    }
}

TEST_F(server_test, NoticeAndForcedCloseAreSetByTheControl) {
    const std::string cookie = log_in();
    ASSERT_EQ(client_->get("/testctl/notice?xtgg=&qpxx=2024-01-05%2010%3A00%3A00").status, 200);
    const raw_reply notice = call("sys.do", {}, cookie);
    EXPECT_EQ(notice.text("XTGG"), "");
    EXPECT_EQ(notice.text("QPXX"), "2024-01-05 10:00:00");
    EXPECT_EQ(call("validateClose.do", {}, cookie).text("jsontype"), "1");
    EXPECT_FALSE(call("sys.do", {}, cookie).json.isMember("QPXX"));
}

TEST_F(server_test, MalformedRequestsGetAnErrorReply) {
    const std::string cookie = log_in();
    const std::string ok_head = "Host: localhost\r\nCookie:" + cookie + "\r\n\r\n";
    const struct {
        const char* name;
        std::string request;
        int status;
        const char* type;  // expected jsontype of a 200 reply
    } cases[] = {
        {"broken escape", "GET /kpaapp/queryAccountInfo.do?accountId=%G1 HTTP/1.1\r\n" + ok_head,
         200, "0"},
        {"cut escape", "GET /kpaapp/queryAccountInfo.do?accountId=88%8 HTTP/1.1\r\n" + ok_head, 200,
         "0"},
        {"not GBK", "GET /kpaapp/queryAccountInfo.do?accountId=%FF%FF HTTP/1.1\r\n" + ok_head, 200,
         "0"},
        {"repeated field",
         "GET /kpaapp/queryAccountInfo.do?accountId=8880001&accountId=1 HTTP/1.1\r\n" + ok_head,
         200, "0"},
        {"missing field", "GET /kpaapp/queryAccountInfo.do HTTP/1.1\r\n" + ok_head, 200, "0"},
        {"bad number",
         "GET /kpaapp/unQuery.do?accountId=8880001&amount=1e999&start=0 HTTP/1.1\r\n" + ok_head,
         200, "0"},
        {"huge query",
         "GET /kpaapp/sys.do?x=" + std::string(40000, 'a') + " HTTP/1.1\r\n" + ok_head, 414, ""},
        {"not GET", "POST /kpaapp/sys.do HTTP/1.1\r\n" + ok_head, 405, ""},
        {"not HTTP", std::string("\x01\x02garbage\r\n\r\n"), 400, ""},
        {"unknown operation", "GET /kpaapp/nothing.do HTTP/1.1\r\n" + ok_head, 404, ""},
    };
    for (const auto& c : cases) {
        const raw_reply r = client_->exchange(c.request);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
        if (c.status == 200) {
            EXPECT_EQ(r.text("jsontype"), c.type) << c.name << ": " << r.body;
        }
    }
    const raw_reply missing = call("queryAccountInfo.do", {}, cookie);
    EXPECT_NE(missing.text("jsoninfo").find("accountId"), std::string::npos);
    // Still serving.
    EXPECT_EQ(call("queryAccountInfo.do", {{"accountId", customer_no}}, cookie).text("jsontype"),
              "1");
}

// Raw TCP to a port: connections cut at every stage must cost the server nothing.
TEST_F(server_test, AbruptDisconnectsLeaveTheServerServing) {
    namespace asio = boost::asio;
    using tcp = asio::ip::tcp;
    asio::io_context io;
    const std::string half_request = "GET /kpaapp/sys.do?x=1 HTTP/1.1\r\nHost: l";
    const struct {
        const char* name;
        unsigned short port;
        std::string bytes;  // sent before the connection is cut
        bool reset;         // cut with a reset instead of an orderly close
    } cases[] = {
        {"trade, nothing sent", server_->endpoints().trade, "", false},
        {"trade, not TLS", server_->endpoints().trade, half_request, true},
        {"trade, half a hello", server_->endpoints().trade,
         std::string("\x16\x03\x01\x02\x00\x01", 6), true},
        {"quote, nothing sent", server_->endpoints().quote, "", true},
        {"quote, half a hello", server_->endpoints().quote,
         std::string("\x16\x03\x01\x02\x00\x01", 6), false},
        {"download, half a request", server_->endpoints().download, half_request, true},
    };
    for (const auto& c : cases) {
        tcp::socket socket(io);
        socket.connect({asio::ip::address_v4::loopback(), c.port});
        if (!c.bytes.empty())
            asio::write(socket, asio::buffer(c.bytes));
        if (c.reset)
            socket.set_option(tcp::socket::linger(true, 0));
        socket.close();
    }
    // A client that goes away while its reply is being delayed.
    ASSERT_EQ(client_->get("/testctl/fault?op=sys.do&kind=delay&ms=100&count=1").status, 200);
    {
        tcp::socket socket(io);
        socket.connect({asio::ip::address_v4::loopback(), server_->endpoints().trade});
        socket.set_option(tcp::socket::linger(true, 0));
    }
    const std::string cookie = log_in();
    EXPECT_EQ(call("sys.do", {}, cookie).text("jsontype"), "1");
}

// Connections that send nothing keep their own deadline; stopping the server does not wait
// for them, and pending replies are dropped with it.
TEST_F(server_test, StopsWhileConnectionsAreOpen) {
    namespace asio = boost::asio;
    using tcp = asio::ip::tcp;
    asio::io_context io;
    std::vector<tcp::socket> idle;
    for (unsigned short port :
         {server_->endpoints().trade, server_->endpoints().quote, server_->endpoints().download}) {
        idle.emplace_back(io);
        idle.back().connect({asio::ip::address_v4::loopback(), port});
    }
    ASSERT_EQ(client_->get("/testctl/fault?op=sys.do&kind=delay&ms=600000").status, 200);
    raw_reply delayed;
    std::thread waiting([&] { delayed = client_->get("/kpaapp/sys.do"); });
    auto arrived = [&] {
        for (const auto& r : server_->server().request_log())
            if (r.target == "/kpaapp/sys.do")
                return true;
        return false;
    };
    while (!arrived())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server_.reset();
    waiting.join();
    EXPECT_FALSE(delayed.answered);
    // The server closed them all.
    for (auto& socket : idle) {
        char byte = 0;
        boost::system::error_code ec;
        socket.read_some(asio::buffer(&byte, 1), ec);
        EXPECT_TRUE(ec) << "still open";
    }
}

TEST_F(server_test, RequestLogKeepsTargetsAndCookies) {
    const std::string cookie = log_in();
    call("sys.do", {}, cookie);
    const raw_reply log = client_->get("/testctl/requests");
    const Json::Value& list = log.json["array"];
    ASSERT_GE(list.size(), 4u);
    EXPECT_EQ(list[list.size() - 1]["target"].asString(), "/kpaapp/sys.do");
    EXPECT_EQ(list[list.size() - 1]["cookie"].asString(), cookie.substr(1));
}

// The download server notes every target it is asked for, served or not; the trade server's
// log does not take them.
TEST_F(server_test, TheDownloadServerLogsItsRequests) {
    const auto status_of = [this](const std::string& target) {
        const std::string reply = plain_get(server_->endpoints().download, target);
        return reply.substr(0, reply.find("\r\n"));
    };
    EXPECT_TRUE(server_->server().download_log().empty());
    EXPECT_EQ(status_of("/netbank/download/cn/dwpgr/version.ini?t=1"), "HTTP/1.1 200 OK");
    EXPECT_EQ(status_of("/nothing/here"), "HTTP/1.1 404 Not Found");
    const std::deque<std::string> asked{"/netbank/download/cn/dwpgr/version.ini?t=1",
                                        "/nothing/here"};
    EXPECT_EQ(server_->server().download_log(), asked);
    for (const auto& r : server_->server().request_log())
        EXPECT_NE(r.target.rfind("/n", 0), 0u) << r.target;
}

}  // namespace
}  // namespace qrx::testserver::testing
