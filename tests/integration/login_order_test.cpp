// The login order driven through the client's own request adapter and sender: picture, public
// key, login with passwords the server decrypts and checks, branch and account info, session
// check loaded into the settings store, notice poll.
#include "tests/integration/client_fixture.h"

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/net/txn/crypt_helper.h"
#include "qrx_client/net/txn/session_account_info.h"

#include <gmock/gmock.h>

namespace qrx::integration {
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

TEST_F(integration_session, LoginOrderRunsOnThePictureSession) {
    log_in();
    check_session();
    Json::Value notice;
    ASSERT_TRUE(sender().query_system_notice(notice)) << sender().get_last_txn_error().text;
    ASSERT_TRUE(judge(notice).accepted);
    EXPECT_FALSE(text_of(notice, "XTGG").empty());
    EXPECT_FALSE(notice.isMember("QPXX"));

    // Every request after the picture carried the picture's session, and only that.
    const std::vector<std::string> targets = request_targets();
    ASSERT_EQ(targets.size(), 7u);
    EXPECT_THAT(targets[0], StartsWith("/kpaapp/AddInYard/AddInImage?imageId="));
    EXPECT_EQ(targets[1], "/kpaapp/getPvk.do");
    EXPECT_THAT(targets[2], StartsWith("/kpaapp/login.do?accountId=8880001&addtionCode="));
    EXPECT_EQ(targets[3], "/kpaapp/brchCrm.do?accountId=8880001");
    EXPECT_EQ(targets[4], "/kpaapp/queryAccountInfo.do?accountId=8880001");
    EXPECT_EQ(targets[5], "/kpaapp/getSession.do?accountId=8880001");
    EXPECT_EQ(targets[6], "/kpaapp/sys.do");
    const std::vector<std::string> cookies = request_cookies();
    EXPECT_EQ(cookies[0], "");
    EXPECT_THAT(cookies[1], StartsWith("QRXSID="));
    for (std::size_t i = 2; i < cookies.size(); ++i)
        EXPECT_EQ(cookies[i], cookies[1]) << i;

    const session_account_info& s = get_session_account_info();
    EXPECT_EQ(s.customer_no, "8880001");
    EXPECT_EQ(s.login_no, login_no);
    EXPECT_EQ(s.verify_mode, "2");
    EXPECT_EQ(s.last_login_time, "2024-01-04 09:30:00");
    EXPECT_EQ(s.login_notice, "");
    EXPECT_TRUE(s.delivery_enabled);
    const auto cny = s.funds.find("CNY");
    const auto usd = s.funds.find("USD");
    ASSERT_TRUE(cny && usd);
    EXPECT_DOUBLE_EQ(cny->cash_balance, 2000000.00);
    EXPECT_EQ(cny->exchange_status, std::string("\xce\xde\xb4\xcb\xd5\xcb\xbb\xa7") /* 无此账户 */);
    EXPECT_EQ(cny->leverage, 20);
    EXPECT_DOUBLE_EQ(usd->exchange_balance, 50000.00);
    EXPECT_EQ(usd->cash_status, std::string("\xd5\xfd\xb3\xa3") /* 正常 */);
    EXPECT_EQ(usd->customer_level, std::string("\xd6\xc1\xd7\xf0\xbf\xcd\xbb\xa7") /* 至尊客户 */);
    EXPECT_EQ(usd->leverage, 100);

    const cfg_mgr& cfg = get_cfg_mgr();
    const auto values = cfg.values();
    EXPECT_THAT(values->product_codes,
                ElementsAre("AUDUSD", "EURUSD", "GBPUSD", "USDJPY", "XAGCNY", "XAUCNY"));
    EXPECT_EQ(values->max_lots, 50);
    EXPECT_EQ(values->max_tolerance_points, 50);
    EXPECT_EQ(values->gold_pending_spread_max, 2000);
    EXPECT_DOUBLE_EQ(values->liquidation_ratio, 20.0);
    EXPECT_DOUBLE_EQ(cfg.get_product_spread("XAUCNY"), 0.5);
    EXPECT_EQ(cfg.get_contract_size("EURUSD"), 100000);
    EXPECT_TRUE(cfg.is_listed_product("USDJPY"));
}

// A forced close is announced by the notice poll until the client confirms it.
TEST_F(integration_session, ForcedCloseNoticeUntilConfirmed) {
    log_in();
    server().trade().set_notice("", "2024-01-05 10:00:00");
    Json::Value notice;
    ASSERT_TRUE(sender().query_system_notice(notice));
    ASSERT_TRUE(judge(notice).accepted);
    EXPECT_EQ(text_of(notice, "XTGG"), "");
    EXPECT_EQ(text_of(notice, "QPXX"), "2024-01-05 10:00:00");

    Json::Value confirmed;
    ASSERT_TRUE(sender().validate_close(confirmed));
    EXPECT_TRUE(judge(confirmed).accepted);
    ASSERT_TRUE(sender().query_system_notice(notice));
    EXPECT_FALSE(notice.isMember("QPXX"));
}

// Each refused attempt spends its picture; the next one fetches a new picture, as the login
// dialog does. The server decrypts both password fields and compares them.
TEST_F(integration_session, WrongCredentialsAreRefusedWithTheServersText) {
    struct attempt {
        customer_login who;
        bool wrong_code;
        std::string refusal;
    };
    const attempt attempts[] = {
        {{"8880001", "11112223", "135790"},
         false,
         "\xbf\xcd\xbb\xa7\xba\xc5\xbb\xf2\xc3\xdc\xc2\xeb\xb4\xed\xce\xf3" /* 客户号或密码错误 */},
        {{"8880001", "11112222", "135791"},
         false,
         "\xcd\xa8\xd1\xb6\xc3\xdc\xc2\xeb\xb4\xed\xce\xf3" /* 通讯密码错误 */},
        {{"8889999", "11112222", "135790"},
         false,
         "\xbf\xcd\xbb\xa7\xba\xc5\xbb\xf2\xc3\xdc\xc2\xeb\xb4\xed\xce\xf3" /* 客户号或密码错误 */},
        {{},
         true,
         "\xb8\xbd\xbc\xd3\xc2\xeb\xb4\xed\xce\xf3\xa3\xac\xc7\xeb\xd6\xd8\xd0\xc2\xca\xe4\xc8\xeb" /* 附加码错误，请重新输入 */},
    };
    for (const attempt& a : attempts) {
        ASSERT_FALSE(fetch_picture().empty());
        if (get_server_rsa_modulus().empty())
            fetch_public_key();
        const std::string code = a.wrong_code ? "0000" : current_code();
        Json::Value reply;
        ASSERT_TRUE(send_login(a.who, code, reply)) << sender().get_last_txn_error().text;
        const verdict v = judge(reply);
        EXPECT_FALSE(v.accepted);
        EXPECT_EQ(v.jsontype, "0");
        EXPECT_EQ(v.message, a.refusal);
    }
    // None of them opened a session.
    Json::Value positions;
    ASSERT_TRUE(sender().query_positions(positions));
    EXPECT_EQ(judge(positions).jsontype, "9999");
}

// A login that demands a password change opens only the change: the new password travels
// encrypted with the account number still empty, and the next login needs it.
TEST_F(integration_session, DemandedPasswordChangeThenLoginWithTheNewPassword) {
    const customer_login second{"8880002", "33334444", "975310"};
    ASSERT_FALSE(fetch_picture().empty());
    fetch_public_key();
    Json::Value login;
    ASSERT_TRUE(send_login(second, current_code(), login));
    ASSERT_TRUE(judge(login).accepted);
    EXPECT_EQ(text_of(login, "MMXG"),
              std::string("\xb5\xda\xd2\xbb\xb4\xce\xb5\xc7\xc2\xbc\xd0\xe8\xd2\xaa\xd0\xde\xb5\xc7"
                          "\xc2\xbc\xc3\xdc\xc2\xeb") /* 第一次登录需要修登录密码 */);

    Json::Value refused;
    ASSERT_TRUE(sender().query_account_info(refused));
    EXPECT_EQ(judge(refused).jsontype, "9999");

    const std::string modulus = get_server_rsa_modulus();
    std::string new_pwd, old_pwd;
    ASSERT_TRUE(crypt_helper().encrypt_pair(modulus, "55556666", "", new_pwd));
    ASSERT_TRUE(crypt_helper().encrypt_pair(modulus, second.password, "", old_pwd));
    Json::Value changed;
    ASSERT_TRUE(sender().change_password(text_of(login, "DLHM"), new_pwd, old_pwd, changed, 0));
    const verdict v = judge(changed);
    EXPECT_TRUE(v.accepted) << v.message;

    customer_login renewed = second;
    renewed.password = "55556666";
    log_in(renewed);
    EXPECT_EQ(get_session_account_info().customer_no, "8880002");
    EXPECT_FALSE(get_session_account_info().delivery_enabled);
}

}  // namespace
}  // namespace qrx::integration
