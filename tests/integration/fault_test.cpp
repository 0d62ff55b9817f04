// The test server's fault switches as the client's sender reports them: refusals and session
// ends arrive as parsed replies for the caller to test; a body that is not JSON, a reset and a
// reply slower than the deadline make the method fail with the adapter's error text.
#include "tests/integration/client_fixture.h"

#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"

#include <cerrno>
#include <thread>
#include <vector>

namespace qrx::integration {
namespace {

using testserver::fault_kind;

struct fault_case {
    const char* name;
    fault_kind kind;
    std::string text;  // jsoninfo of the spoiled reply; the server's default when empty
    bool sent;         // the method's result
    std::string jsontype;
    std::string message;  // check_reply's message, or the last error's text when not sent
    int code = 0;         // the last error's code when not sent
};

const fault_case
    fault_cases
        [] =
            {
                {"refuse", fault_kind::refuse,
                 "\xcf\xb5\xcd\xb3\xce\xac\xbb\xa4\xd6\xd0\xa3\xac\xc7\xeb\xc9\xd4\xba\xf3\xd4\xd9"
                 "\xca\xd4" /* 系统维护中，请稍后再试 */,
                 true, "0",
                 "\xcf\xb5\xcd\xb3\xce\xac\xbb\xa4\xd6\xd0\xa3\xac\xc7\xeb\xc9\xd4\xba\xf3\xd4\xd9"
                 "\xca\xd4" /* 系统维护中，请稍后再试 */},
                {"session_9999", fault_kind::session_9999, "", true, "9999",
                 "\xbb\xe1\xbb\xb0\xd2\xd1\xca\xa7\xd0\xa7\xa3\xac\xc7\xeb\xd6\xd8\xd0\xc2\xb5\xc7"
                 "\xc2\xbc" /* 会话已失效，请重新登录 */},
                {"session_9998", fault_kind::session_9998,
                 "\xc4\xfa\xb5\xc4\xd5\xcb\xba\xc5\xd2\xd1\xd4\xda\xb1\xf0\xb4\xa6\xb5\xc7\xc2\xbc" /* 您的账号已在别处登录 */
                 ,
                 true, "9998",
                 "\xc4\xfa\xb5\xc4\xd5\xcb\xba\xc5\xd2\xd1\xd4\xda\xb1\xf0\xb4\xa6\xb5\xc7\xc2\xbc" /* 您的账号已在别处登录 */},
                {"not_json", fault_kind::not_json, "", false, "",
                 "\xca\xfd\xbe\xdd\xbd\xe2\xce\xf6\xd2\xec\xb3\xa3\xa3\xa1" /* 数据解析异常！ */,
                 0},
                {"reset", fault_kind::reset, "", false, "",
                 "\xb7\xfe\xce\xf1\xc6\xf7\xd2\xec\xb3\xa3\xa3\xac\xc7\xeb\xc9\xd4\xb5\xc8" /* 服务器异常，请稍等
                                                                                             */
                 ,
                 ECONNRESET},
                {"delay", fault_kind::delay, "", false, "",
                 "\xcd\xf8\xc2\xe7\xc1\xac\xbd\xd3\xb3\xac\xca\xb1" /* 网络连接超时 */, 0},
};

class integration_faults : public integration_session,
                           public ::testing::WithParamInterface<fault_case> {};

// A reply slower than the deadline: the server holds it this long, the client waits less.
constexpr std::chrono::milliseconds held_reply{3000};
constexpr std::chrono::milliseconds short_deadline{300};

TEST_P(integration_faults, SeenThroughTheSenderOnceThenTheSessionGoesOn) {
    const fault_case& c = GetParam();
    log_in();
    testserver::fault f;
    f.kind = c.kind;
    f.text = c.text;
    f.delay = held_reply;
    f.count = 1;
    server().faults().set("sys.do", f);
    get_simple_txn_adapter().set_deadline(short_deadline);

    Json::Value reply;
    ASSERT_EQ(sender().query_system_notice(reply), c.sent);
    if (c.sent) {
        const verdict v = judge(reply);
        EXPECT_FALSE(v.accepted);
        EXPECT_EQ(v.jsontype, c.jsontype);
        EXPECT_EQ(v.message, c.message);
    } else {
        const txn_error error = sender().get_last_txn_error();
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.text, c.message);
        EXPECT_TRUE(reply.isNull());
    }

    // The fault was spent; the session is still there. The next reply has the usual time.
    get_simple_txn_adapter().set_deadline(std::chrono::seconds(60));
    Json::Value next;
    ASSERT_TRUE(sender().query_system_notice(next)) << sender().get_last_txn_error().text;
    EXPECT_TRUE(judge(next).accepted);
}

INSTANTIATE_TEST_SUITE_P(switches, integration_faults, ::testing::ValuesIn(fault_cases),
                         [](const auto& p) { return std::string(p.param.name); });

// The picture request fails as a transport failure and leaves no session behind; the next
// picture is a PNG again.
TEST_F(integration_session, PictureThatFailsLeavesNoSession) {
    testserver::fault f;
    f.kind = fault_kind::reset;
    f.count = 1;
    server().faults().set("AddInYard/AddInImage", f);
    EXPECT_TRUE(fetch_picture().empty());
    const txn_error error = get_simple_txn_adapter().last_error();
    EXPECT_EQ(error.code, ECONNRESET);
    EXPECT_EQ(error.text, std::string("\xb7\xfe\xce\xf1\xc6\xf7\xd2\xec\xb3\xa3\xa3\xac\xc7\xeb\xc9"
                                      "\xd4\xb5\xc8") /* 服务器异常，请稍等 */);
    Json::Value key;
    ASSERT_TRUE(sender().get_public_key(key));
    EXPECT_EQ(judge(key).jsontype, "9999");
    const std::vector<char> picture = fetch_picture();
    ASSERT_GE(picture.size(), 8u);
    EXPECT_EQ(std::string(picture.data(), 8), std::string("\x89PNG\r\n\x1A\n", 8));
}

// The notice poll and a dialog's worker share the adapter: the poll keeps failing while the
// worker's queries go through on the same session, and each thread reads its own error.
TEST_F(integration_session, EachThreadReadsTheErrorOfItsOwnExchange) {
    log_in();
    testserver::fault reset;
    reset.kind = fault_kind::reset;
    server().faults().set("sys.do", reset);

    constexpr int rounds = 8;
    std::vector<txn_error> poll_errors;
    std::thread poll([&] {
        for (int i = 0; i < rounds; ++i) {
            Json::Value notice;
            if (!sender().query_system_notice(notice))
                poll_errors.push_back(sender().get_last_txn_error());
        }
    });
    int answered = 0;
    for (int i = 0; i < rounds; ++i) {
        Json::Value positions;
        if (sender().query_positions(positions) && judge(positions).accepted)
            ++answered;
        EXPECT_EQ(get_simple_txn_adapter().last_error().code, -1);
    }
    poll.join();
    EXPECT_EQ(answered, rounds);
    ASSERT_EQ(poll_errors.size(), static_cast<std::size_t>(rounds));
    for (const txn_error& e : poll_errors) {
        EXPECT_EQ(e.code, ECONNRESET);
        EXPECT_EQ(e.text, std::string("\xb7\xfe\xce\xf1\xc6\xf7\xd2\xec\xb3\xa3\xa3\xac\xc7\xeb\xc9"
                                      "\xd4\xb5\xc8") /* 服务器异常，请稍等 */);
    }
}

}  // namespace
}  // namespace qrx::integration
