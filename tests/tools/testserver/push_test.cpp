// The quote push channel, the download files and the server run as a child process.
#include "tests/tools/testserver/server_fixture.h"
#include "tools/testserver/quote_push.h"
#include "update/installer_signature.h"

#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <vector>

namespace qrx::testserver::testing {
namespace {

const std::string login_no = "6600001";

std::string session_id() { return login_no + "1700000000"; }

// Reads records until one satisfies pred; nullopt when the connection ends first.
template <class Pred>
std::optional<std::string> read_until(push_client& push, Pred pred, int max_records = 200) {
    for (int i = 0; i < max_records; ++i) {
        auto record = push.read_record();
        if (!record || pred(*record))
            return record;
    }
    return std::nullopt;
}

// A push connection of the logged-in session, its reply head read.
std::unique_ptr<push_client> subscribed(const testserver_endpoints& ends) {
    auto push = std::make_unique<push_client>(ends.quote, ends.ca_file);
    const std::string id = session_id();
    push->send(push_client::subscription(id, md5_hex(id + id)));
    EXPECT_TRUE(push->read_record());
    return push;
}

bool is_frame(const std::string& record) {
    static const std::regex frame(
        R"(\d{8}(XAUCNY\|\d+\.\d{2}\|\d+\.\d{2}\|\d+\.\d{2}\|\d+\.\d{2}\|[012]\^)"
        R"(XAGCNY\|[\d.|]+\^EURUSD\|[\d.|]+\^GBPUSD\|[\d.|]+\^AUDUSD\|[\d.|]+\^USDJPY\|[\d.|]+\^))");
    return std::regex_match(record, frame);
}

TEST_F(server_test, PushStreamsFramesAndKeepAliveToALoggedInSession) {
    log_in();
    push_client push(server_->endpoints().quote, server_->endpoints().ca_file);
    const std::string id = session_id();
    push.send(push_client::subscription(id, md5_hex(id + id)));
    const auto head = push.read_record();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    const auto frame = read_until(push, [](const std::string& r) { return r != "wait"; });
    ASSERT_TRUE(frame);
    EXPECT_TRUE(is_frame(*frame)) << *frame;
    EXPECT_TRUE(read_until(push, [](const std::string& r) { return r == "wait"; }));
    // Frames keep coming, each in a record of its own.
    EXPECT_TRUE(read_until(push, [](const std::string& r) { return is_frame(r); }));
}

TEST_F(server_test, PushRefusesABadSubscription) {
    log_in();
    const std::string id = session_id();
    const std::string other =
        "6600002"
        "1700000000";  // a customer who is not logged in
    const struct {
        const char* name;
        std::string request;
    } cases[] = {
        {"wrong check string", push_client::subscription(id, md5_hex(id))},
        {"not logged in", push_client::subscription(other, md5_hex(other + other))},
        {"time not a number",
         push_client::subscription(login_no + "x", md5_hex(login_no + "x" + login_no + "x"))},
        {"other path", "GET /quotes?sessionId=" + id + " HTTP/1.1\r\n\r\n"},
    };
    for (const auto& c : cases) {
        push_client push(server_->endpoints().quote, server_->endpoints().ca_file);
        push.send(c.request);
        const auto reply = push.read_record();
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply->rfind("HTTP/1.1 403", 0), 0u) << c.name;
        EXPECT_FALSE(read_until(push, [](const std::string&) { return true; })) << c.name;
    }
}

TEST_F(server_test, PushFaultModes) {
    log_in();
    const auto subscribe = [&] { return subscribed(server_->endpoints()); };
    ASSERT_EQ(client_->get("/testctl/push?mode=garbage").status, 200);
    auto push = subscribe();
    EXPECT_TRUE(read_until(
        *push, [](const std::string& r) { return r != "wait" && !is_frame(r) && r.size() == 64; }));

    ASSERT_EQ(client_->get("/testctl/push?mode=drop").status, 200);
    EXPECT_FALSE(read_until(*push, [](const std::string&) { return false; }));

    ASSERT_EQ(client_->get("/testctl/push?mode=none&date=20300102").status, 200);
    push = subscribe();
    const auto frame = read_until(*push, [](const std::string& r) { return is_frame(r); });
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->substr(0, 8), "20300102");
}

TEST_F(server_test, APinnedProductIsPushedAtItsPricesUntilCleared) {
    log_in();
    const std::string id = session_id();
    push_client push(server_->endpoints().quote, server_->endpoints().ca_file);
    push.send(push_client::subscription(id, md5_hex(id + id)));
    ASSERT_TRUE(push.read_record());
    const auto pinned_in = [](const std::string& record) {
        return is_frame(record) && record.find("^EURUSD|1.2345|1.2349|") != std::string::npos;
    };
    ASSERT_EQ(client_->get("/testctl/pin?code=EURUSD&bid=1.2345&ask=1.2349").status, 200);
    ASSERT_TRUE(read_until(push, pinned_in));
    // Held at every tick, while the other products go on moving.
    for (int i = 0; i < 3; ++i) {
        const auto frame = read_until(push, [](const std::string& r) { return is_frame(r); });
        ASSERT_TRUE(frame);
        EXPECT_TRUE(pinned_in(*frame)) << *frame;
    }
    EXPECT_DOUBLE_EQ(server_->server().quotes().customer_buy("EURUSD"), 1.2349 + 0.0003);

    ASSERT_EQ(client_->get("/testctl/pin?code=EURUSD").status, 200);
    EXPECT_TRUE(
        read_until(push, [&](const std::string& r) { return is_frame(r) && !pinned_in(r); }));

    EXPECT_EQ(client_->get("/testctl/pin?code=NOSUCH&bid=1&ask=2").status, 400);
    EXPECT_EQ(client_->get("/testctl/pin?code=EURUSD&bid=1.3&ask=1.2").status, 400);
    EXPECT_EQ(client_->get("/testctl/pin?code=EURUSD&bid=1.3").status, 400);
}

// A frame of exactly these products, in the table's order, each at prices that are not 0
// except the zeroed ones, written as 0 with the product's decimals: all four of a product
// named alone ("GBPUSD"), only the bid or the ask of one named with its side ("GBPUSD ask").
// "CODE" in `zeroed` is pushed at 0, "CODE bid" or "CODE ask" with that side at 0, "CODE -bid"
// or "CODE -ask" with that side negative.
std::regex frame_of(const std::vector<std::string>& codes,
                    const std::set<std::string>& zeroed = {}) {
    std::string pattern = R"(\d{8})";
    for (const std::string& code : codes) {
        const std::string decimals = std::to_string(find_product(code)->decimals);
        const std::string zero = R"(\|0\.0{)" + decimals + "}";
        const std::string price = R"(\|(?!0\.0+\|)\d+\.\d{)" + decimals + "}";
        const std::string negative = R"(\|-(?!0\.0+\|)\d+\.\d{)" + decimals + "}";
        const bool all = zeroed.count(code) != 0;
        const auto side = [&](const std::string& name) {
            return all || zeroed.count(code + " " + name) != 0 ? zero
                   : zeroed.count(code + " -" + name) != 0     ? negative
                                                               : price;
        };
        pattern +=
            code + side("bid") + side("ask") + (all ? zero + zero : price + price) + R"(\|[012]\^)";
    }
    return std::regex(pattern);
}

// Every product, in the table's order.
const std::vector<std::string> all_products{"XAUCNY", "XAGCNY", "EURUSD",
                                            "GBPUSD", "AUDUSD", "USDJPY"};

// A frame already on its way when the feed changed may still be the old one; every frame from
// the first new one on must be new.
void every_frame_from_now(push_client& push, const std::regex& shape) {
    const auto first =
        read_until(push, [&](const std::string& r) { return std::regex_match(r, shape); });
    ASSERT_TRUE(first);
    for (int i = 0; i < 3; ++i) {
        const auto frame = read_until(push, [](const std::string& r) { return r != "wait"; });
        ASSERT_TRUE(frame);
        EXPECT_TRUE(std::regex_match(*frame, shape)) << *frame;
    }
}

TEST_F(server_test, ProductsLeftOutOfTheFeedAreInNoFrameUntilBroughtBack) {
    log_in();
    const auto push = subscribed(server_->endpoints());

    const std::regex four = frame_of({"XAGCNY", "EURUSD", "AUDUSD", "USDJPY"});
    ASSERT_EQ(client_->get("/testctl/feed", {{"leave_out", "GBPUSD,XAUCNY"}}).status, 200);
    every_frame_from_now(*push, four);
    // A request naming one product that is not known changes nothing.
    EXPECT_EQ(client_->get("/testctl/feed?leave_out=EURUSD,NOSUCH").status, 400);
    EXPECT_EQ(client_->get("/testctl/feed?bring_back=GBPUSD,").status, 400);
    EXPECT_EQ(client_->get("/testctl/feed").status, 400);
    EXPECT_TRUE(std::regex_match(server_->server().quotes().frame("20300102"), four));

    ASSERT_EQ(client_->get("/testctl/feed?bring_back=GBPUSD").status, 200);
    every_frame_from_now(*push, frame_of({"XAGCNY", "EURUSD", "GBPUSD", "AUDUSD", "USDJPY"}));
    ASSERT_EQ(client_->get("/testctl/feed?bring_back=XAUCNY").status, 200);
    every_frame_from_now(*push, frame_of(all_products));
}

// The feed switched product by product, each request from the frames the one before left: a
// zeroed product is pushed in its place with its prices written as 0, or with only the side
// named written as 0 and its other prices where GBPUSD is pinned; a negated one with the side
// named written as its negative; a crossed one with its bid and ask swapped; the others at
// theirs; "bring_back" ends each state, and "zero" (of either extent), "negative", "cross" and
// "leave_out" take over from each other.
TEST_F(server_test, ZeroedProductsArePushedAtZeroUntilBroughtBack) {
    log_in();
    const auto push = subscribed(server_->endpoints());
    ASSERT_EQ(client_->get("/testctl/pin?code=GBPUSD&bid=1.3000&ask=1.3002").status, 200);
    ASSERT_TRUE(read_until(*push, [](const std::string& r) {
        return r.find("^GBPUSD|1.3000|1.3002|") != std::string::npos;
    }));
    const struct {
        const char* request;
        std::vector<std::string> pushed;
        std::set<std::string> zeroed;
        std::string gbpusd;  // how GBPUSD's bid and ask are pushed
    } steps[] = {
        {"zero=GBPUSD,XAGCNY", all_products, {"GBPUSD", "XAGCNY"}, "0.0000|0.0000"},
        {"bring_back=GBPUSD", all_products, {"XAGCNY"}, "1.3000|1.3002"},
        {"leave_out=XAGCNY",
         {"XAUCNY", "EURUSD", "GBPUSD", "AUDUSD", "USDJPY"},
         {},
         "1.3000|1.3002"},
        {"zero=XAGCNY,XAUCNY", all_products, {"XAGCNY", "XAUCNY"}, "1.3000|1.3002"},
        {"bring_back=XAGCNY,XAUCNY", all_products, {}, "1.3000|1.3002"},
        {"zero=GBPUSD&side=ask", all_products, {"GBPUSD ask"}, "1.3000|0.0000"},
        {"side=bid&zero=GBPUSD,XAGCNY",
         all_products,
         {"GBPUSD bid", "XAGCNY bid"},
         "0.0000|1.3002"},
        {"zero=XAGCNY", all_products, {"GBPUSD bid", "XAGCNY"}, "0.0000|1.3002"},
        {"bring_back=GBPUSD,XAGCNY", all_products, {}, "1.3000|1.3002"},
        {"cross=GBPUSD", all_products, {}, "1.3002|1.3000"},
        {"negative=GBPUSD,XAGCNY&side=ask",
         all_products,
         {"GBPUSD -ask", "XAGCNY -ask"},
         "1.3000|-1.3002"},
        {"side=bid&negative=GBPUSD",
         all_products,
         {"GBPUSD -bid", "XAGCNY -ask"},
         "-1.3000|1.3002"},
        {"cross=XAGCNY&zero=GBPUSD", all_products, {"GBPUSD"}, "0.0000|0.0000"},
        {"bring_back=GBPUSD,XAGCNY", all_products, {}, "1.3000|1.3002"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.request);
        ASSERT_EQ(client_->get(std::string("/testctl/feed?") + step.request).status, 200);
        every_frame_from_now(*push, frame_of(step.pushed, step.zeroed));
        const std::string frame = server_->server().quotes().frame("20300102");
        EXPECT_NE(frame.find("^GBPUSD|" + step.gbpusd + "|"), std::string::npos) << frame;
    }
}

// A request that names one product not known, or none, or a side other than "bid" or "ask",
// a side without "zero" or "negative", or "negative" without a side, is refused whole: the
// frames stay as the zeroed GBPUSD left them, whichever part the fault is in.
TEST_F(server_test, RefusedZeroRequestsChangeNothing) {
    log_in();
    ASSERT_EQ(client_->get("/testctl/feed?zero=GBPUSD").status, 200);
    const std::regex shape = frame_of(all_products, {"GBPUSD"});
    ASSERT_TRUE(std::regex_match(server_->server().quotes().frame("20300102"), shape));
    for (const char* request : {"zero=EURUSD,NOSUCH",
                                "zero=",
                                "zero=EURUSD,",
                                "zero=,EURUSD",
                                "zero=eurusd",
                                "bring_back=GBPUSD&zero=NOSUCH",
                                "leave_out=EURUSD&zero=NOSUCH",
                                "zero=EURUSD&bring_back=NOSUCH",
                                "zero=GBPUSD&side=ask&leave_out=NOSUCH",
                                "zero=EURUSD&side=",
                                "zero=EURUSD&side=ASK",
                                "zero=EURUSD&side=both",
                                "zero=EURUSD&side=bid,ask",
                                "side=ask",
                                "side=bid&bring_back=GBPUSD",
                                "leave_out=EURUSD&side=ask",
                                "bring_back=GBPUSD&zero=EURUSD&side=sell",
                                "negative=EURUSD",
                                "negative=EURUSD&side=both",
                                "negative=NOSUCH&side=ask",
                                "cross=EURUSD,NOSUCH",
                                "cross=",
                                "cross=EURUSD&side=bid",
                                "negative=EURUSD&side=ask&cross=NOSUCH"}) {
        EXPECT_EQ(client_->get(std::string("/testctl/feed?") + request).status, 400) << request;
        EXPECT_TRUE(std::regex_match(server_->server().quotes().frame("20300102"), shape))
            << request;
    }
}

// Zeroing changes only what is pushed: the server goes on dealing at the product's prices,
// where it opens a position and keeps a pending order that a price of 0 would have carried
// out, and the product brought back is pushed where its prices moved to meanwhile.
TEST_F(server_test, TheServerDealsAtThePricesOfAZeroedProduct) {
    const std::string cookie = log_in();
    const auto push = subscribed(server_->endpoints());
    const auto pushed_at = [&](const std::string& code, const std::string& bid,
                               const std::string& ask) {
        const std::string quoted = "^" + code + "|" + bid + "|" + ask + "|";
        return read_until(*push, [&](const std::string& r) {
            return is_frame(r) && r.find(quoted) != std::string::npos;
        });
    };
    const auto pin = [&](const std::string& code, const std::string& bid, const std::string& ask) {
        return client_->get("/testctl/pin", {{"code", code}, {"bid", bid}, {"ask", ask}}).status;
    };
    ASSERT_EQ(pin("GBPUSD", "1.3000", "1.3002"), 200);
    ASSERT_TRUE(pushed_at("GBPUSD", "1.3000", "1.3002"));
    ASSERT_EQ(client_->get("/testctl/feed?zero=GBPUSD").status, 200);
    every_frame_from_now(*push, frame_of(all_products, {"GBPUSD"}));

    const std::map<std::string, std::string> buy{
        {"accountId", customer_no}, {"currency", "GBPUSD"}, {"direct", "O"}, {"tradeAmount", "1"}};
    auto instant = buy;
    instant.insert({{"openRate", "1.3005"}, {"point", "5"}});
    const raw_reply open = call("insOpen.do", instant, cookie);
    ASSERT_EQ(open.text("jsontype"), "1") << open.body;
    EXPECT_EQ(open.text("KPHL"), "1.3005");  // the ask and the spread
    // A buy at or below 1.0000, which a price of 0 reaches.
    auto limit = buy;
    limit.insert({{"payOffRate", "1.0000"}, {"loseRate", "0"}});
    const raw_reply pending = call("orOpen.do", limit, cookie);
    ASSERT_EQ(pending.text("jsontype"), "1") << pending.body;
    // GBPUSD moves unseen; the frame that first shows EURUSD's new price follows a step that
    // moved both and checked the order against GBPUSD's prices.
    ASSERT_EQ(pin("GBPUSD", "1.3100", "1.3102"), 200);
    ASSERT_EQ(pin("EURUSD", "1.2345", "1.2349"), 200);
    const auto marked = pushed_at("EURUSD", "1.2345", "1.2349");
    ASSERT_TRUE(marked);
    EXPECT_TRUE(std::regex_match(*marked, frame_of(all_products, {"GBPUSD"}))) << *marked;
    const raw_reply orders =
        call("orQuery.do", {{"accountId", customer_no}, {"amount", "100"}, {"start", "0"}}, cookie);
    ASSERT_EQ(orders.json["array"].size(), 1u) << orders.body;
    EXPECT_EQ(orders.json["array"][0]["GPLSH"].asString(), pending.text("GPLSH"));
    EXPECT_DOUBLE_EQ(server_->server().quotes().customer_buy("GBPUSD"), 1.3102 + 0.0003);

    ASSERT_EQ(client_->get("/testctl/feed?bring_back=GBPUSD").status, 200);
    EXPECT_TRUE(pushed_at("GBPUSD", "1.3100", "1.3102"));
}

TEST(testserver_child, ServesVersionInstallerAndTradeFromAChildProcess) {
    const auto dir = make_temp_dir("qrx-testserver-child-");
    const auto installer = dir / "setup.bin";
    {
        std::ofstream out(installer, std::ios::binary);
        out << std::string("MZ\0\x01installer", 12);
    }
    {
        child_testserver child(
            dir, {"--version", "1.0.0.2", "--installer", installer.string(), "--code", "4321"});
        const auto& ends = child.endpoints();
        EXPECT_EQ(ends.ca_file, dir / "ca.pem");

        const auto plain_get = [&](const std::string& path) {
            return testing::plain_get(ends.download, path);
        };
        const std::string version = plain_get("/netbank/download/cn/dwpgr/version.ini");
        EXPECT_EQ(version.substr(version.find("\r\n\r\n") + 4), "1.0.0.2\r\n");
        // Served signed: the file as given, then its signature; the unsigned form is the file.
        const std::string given("MZ\0\x01installer", 12);
        const std::string setup = plain_get("/netbank/download/cn/dwpgr/setup.exe");
        const std::string served = setup.substr(setup.find("\r\n\r\n") + 4);
        EXPECT_EQ(served.substr(0, given.size()), given);
        EXPECT_GT(served.size(), given.size());
        EXPECT_TRUE(installer_signature::has_trailer(served));
        const std::string as_given = plain_get("/testctl/installer?variant=unsigned");
        EXPECT_EQ(as_given.substr(as_given.find("\r\n\r\n") + 4), given);
        EXPECT_EQ(plain_get("/kpaapp/sys.do").rfind("HTTP/1.1 404", 0), 0u);

        raw_client client(ends.trade, ends.ca_file);
        EXPECT_EQ(client.get("/netbank/download/cn/dwpgr/version.ini").body, "1.0.0.2\r\n");
        const auto s = client.open_session();
        EXPECT_EQ(s.code, "4321");
        EXPECT_EQ(client.login(s, customer_no, login_password, comm_password).text("jsontype"),
                  "1");
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace qrx::testserver::testing
