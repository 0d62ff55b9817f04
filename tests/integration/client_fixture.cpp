/*
 * Runs each integration test against its own in-process test server, and supplies helpers that
 * read replies and drive the login. SetUp first waits out the last moments of the day, then starts
 * the server in a temporary directory, points the client's address record at its loopback ports
 * and clears the process-wide session state. TearDown stops the server, removes the directory and
 * forgets the session day that today() reports. log_in runs the login steps in order, because each
 * step relies on what the one before it stored: picture, code, public key, login, branch, then
 * account.
 */
#include "tests/integration/client_fixture.h"

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/foundation/util/url_encode.h"
#include "qrx_client/net/txn/crypt_helper.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"

#include <chrono>
#include <ctime>
#include <thread>

#include <json/writer.h>

namespace qrx::integration {

// accepted and message both come from check_reply; a missing or non-text "jsontype" fails the
// test, but the verdict is still returned.
verdict judge(const Json::Value& reply) {
    verdict v;
    v.accepted = check_reply(reply, v.message);
    EXPECT_TRUE(json_member_text(reply, "jsontype", v.jsontype));
    return v;
}

std::string text_of(const Json::Value& reply, const std::string& key) {
    std::string text;
    // EXPECT rather than ASSERT, so the caller carries on with an empty text, and the key is
    // streamed to name the member that failed.
    EXPECT_TRUE(json_member_text(reply, key, text)) << key;
    return text;
}

std::optional<Json::Value> find_row(const Json::Value& reply, const std::string& key,
                                    const std::string& value) {
    for (const auto& row : reply["array"]) {
        std::string text;
        // The first matching row wins; a row whose member is missing or is not text is skipped.
        if (json_member_text(row, key, text) && text == value)
            return row;
    }
    return std::nullopt;
}

namespace {

// The day the running test's session began, read once: a test that asks for today's records
// twice must ask for the same day both times. Empty outside a session.
std::string session_day;

// A session that would begin this close to midnight waits for the next day first, so that
// everything its test has the server stamp falls on the day it began.
constexpr std::chrono::seconds last_moments_of_a_day{90};

// The day of `tm`, "YYYYMMDD".
std::string day_of(const std::tm& tm) {
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets; every field is zero-padded.
    return string_format("%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

std::tm local_now() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    // localtime_r fills the caller's tm instead of a shared static buffer.
    localtime_r(&now, &tm);
    return tm;
}

// Today, after waiting out the last moments of the day when the clock is in them.
std::string day_of_a_new_session() {
    std::tm tm = local_now();
    // Seconds since local midnight, for example 86340 at 23:59:00.
    const std::chrono::seconds into_day{tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec};
    const std::chrono::seconds left = std::chrono::hours(24) - into_day;
    // At 23:59:00, left is 60 s, which is within 90 s, so the thread sleeps 61 s and reads the
    // clock again in the new day; at 23:58:00, left is 120 s and no wait happens.
    if (left <= last_moments_of_a_day) {
        // The extra second makes the clock land past midnight rather than on it.
        std::this_thread::sleep_for(left + std::chrono::seconds(1));
        tm = local_now();
    }
    return day_of(tm);
}

}  // namespace

// Inside a session every call returns the same day; outside one, each call reads the clock.
std::string today() { return session_day.empty() ? day_of(local_now()) : session_day; }

namespace {

// The styled text of a member object, as the session check hands it to the settings store.
std::string styled(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    // Three-space indentation gives multi-line styled text rather than the builder's default.
    builder["indentation"] = "   ";
    return Json::writeString(builder, value);
}

// The picture's path with the local time as its "imageId", blank-padded.
std::string picture_path() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // %2d pads with blanks, not zeros, so single-digit fields carry spaces, which url_encode
    // escapes.
    const std::string stamp = string_format("%4d%2d%2d%2d%2d%2d", tm.tm_year + 1900, tm.tm_mon + 1,
                                            tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return PATH_ADD_IN_IMAGE + "?imageId=" + url_encode(stamp);
}

}  // namespace

void integration_session::SetUp() {
    // The day is fixed before the server starts, so any wait near midnight happens before the
    // server does anything.
    session_day = day_of_a_new_session();
    dir_ = testserver::make_temp_dir("qrx-integration-");
    testserver::server_options options;
    options.dir = dir_;
    options.quote_interval = std::chrono::milliseconds(50);
    options.keepalive = std::chrono::milliseconds(200);
    server_ = std::make_unique<testserver::in_process_testserver>(options);
    testserver::trust_test_ca(server_->endpoints().ca_file);

    // Starts from the current record, so only the trade and quote hosts and ports change.
    server_address address = get_server_address();
    address.trade_host = "127.0.0.1";
    address.trade_port = std::to_string(server_->endpoints().trade);
    address.quote_host = "127.0.0.1";
    address.quote_port = std::to_string(server_->endpoints().quote);
    set_server_address(address);

    // The process-wide state of an earlier test in the same program belongs to its server.
    set_server_rsa_modulus("");
    // Without the old cookie, the first request opens a new session on this server.
    get_simple_txn_adapter().clear_session_cookie();
    // Puts back the 60 s deadline, since a test may have shortened it.
    get_simple_txn_adapter().set_deadline(std::chrono::seconds(60));
    session_account_info& s = get_session_account_info();
    // Every string member of the session record is cleared here; a new string member must be added
    // to this list or it leaks between tests.
    for (std::string* member :
         {&s.cert_selector, &s.wyid, &s.customer_no, &s.login_no, &s.customer_type, &s.region_no,
          &s.branch_no, &s.last_login_time, &s.login_notice, &s.zzchbz, &s.rmbzhbdzt,
          &s.verify_mode, &s.login_check_type})
        member->clear();
    s.funds.replace({});
    s.delivery_enabled = false;
}

void integration_session::TearDown() {
    // The server goes first, before its directory is removed.
    server_.reset();
    std::filesystem::remove_all(dir_);
    session_day.clear();
}

std::vector<char> integration_session::fetch_picture() {
    const server_address address = get_server_address();
    std::vector<char> bytes;
    // The result is ignored; callers judge by whether the bytes came back empty.
    get_simple_txn_adapter().get_bytes(SERVER_SCHEME, address.trade_host, address.trade_port,
                                       picture_path(), {}, bytes);
    return bytes;
}

std::string integration_session::current_code() {
    const server_address address = get_server_address();
    std::string text;
    Json::Value reply;
    // The adapter sends the client's cookie, so the code is the one for the session the picture
    // started.
    EXPECT_TRUE(get_simple_txn_adapter().get_text(SERVER_SCHEME, address.trade_host,
                                                  address.trade_port, "/testctl/code", text));
    EXPECT_TRUE(parse_reply(text, reply)) << text;
    return text_of(reply, "code");
}

std::string integration_session::fetch_public_key() {
    Json::Value reply;
    EXPECT_TRUE(sender().get_public_key(reply)) << sender().get_last_txn_error().text;
    // The modulus is stored process-wide, where send_login reads it back; the stored value is
    // returned so log_in can check its length.
    set_server_rsa_modulus(text_of(reply, "pvk"));
    return get_server_rsa_modulus();
}

bool integration_session::send_login(const customer_login& who, const std::string& code,
                                     Json::Value& reply) {
    // Requires fetch_public_key in this session; after SetUp the stored modulus is empty.
    const std::string modulus = get_server_rsa_modulus();
    std::string pwd, comm_pwd;
    EXPECT_TRUE(crypt_helper().encrypt_pair(modulus, who.password, "", pwd));
    EXPECT_TRUE(crypt_helper().encrypt_pair(modulus, who.comm_password, "", comm_pwd));
    const txn_fields form{
        {"accountId", who.customer_no}, {"addtionCode", code}, {"certLicence", ""},
        {"checkType", MODE_2},          {"commPwd", comm_pwd}, {"pwd", pwd},
        {"type", LOGIN_TYPE_PERSONAL},
    };
    const server_address address = get_server_address();
    std::string text;
    // parse_reply runs only when the exchange succeeded; false on either failure.
    return get_simple_txn_adapter().send(SERVER_SCHEME, address.trade_host, address.trade_port,
                                         PATH_LOGIN, form, text) &&
           parse_reply(text, reply);
}

void integration_session::store_login_reply(const Json::Value& reply) {
    session_account_info& s = get_session_account_info();
    s.cert_selector.clear();
    // A push channel that a test started before the login reads the login number on its own
    // thread; the record is only written when the login brings a different one.
    const std::string received = text_of(reply, "DLHM");
    if (s.login_no != received)
        s.login_no = received;
    s.login_check_type = MODE_2;
    s.verify_mode = text_of(reply, "YZFS");
    s.wyid = text_of(reply, "WYID");
    s.customer_no = text_of(reply, "KHHM");
    s.customer_type = text_of(reply, "KHLX");
    s.region_no = text_of(reply, "DQH");
    s.branch_no = text_of(reply, "JGH");
    s.last_login_time = text_of(reply, "SCDLSJ");
    // These two members are overwritten only when the reply carries them; otherwise they keep the
    // value SetUp cleared.
    if (reply.isMember("ZZCHBZ"))
        s.zzchbz = text_of(reply, "ZZCHBZ");
    if (reply.isMember("RMBZHBDZT"))
        s.rmbzhbdzt = text_of(reply, "RMBZHBDZT");
    s.login_notice = text_of(reply, "ZQTS");
}

void integration_session::log_in(const customer_login& who) {
    // The picture must come first, because it starts the session whose code current_code reads.
    ASSERT_FALSE(fetch_picture().empty()) << get_simple_txn_adapter().last_error().text;
    const std::string code = current_code();
    ASSERT_EQ(fetch_public_key().size(), 256u);

    Json::Value login;
    ASSERT_TRUE(send_login(who, code, login)) << sender().get_last_txn_error().text;
    const verdict v = judge(login);
    ASSERT_TRUE(v.accepted) << v.message;
    // A reply carrying "MMXG" fails the test here, before anything is stored.
    ASSERT_FALSE(login.isMember("MMXG"));
    store_login_reply(login);

    session_account_info& s = get_session_account_info();
    // Reset first, so the flag stays false unless the branch reply sets it.
    s.delivery_enabled = false;
    Json::Value branch;
    ASSERT_TRUE(sender().query_branch_info(branch)) << sender().get_last_txn_error().text;
    ASSERT_TRUE(judge(branch).accepted);
    // Only the text "1" enables delivery.
    s.delivery_enabled = text_of(branch, "FHKY") == "1";

    Json::Value account;
    ASSERT_TRUE(sender().query_account_info(account)) << sender().get_last_txn_error().text;
    ASSERT_TRUE(judge(account).accepted);
    fund_record_map funds;
    unknown_accounts unknown;
    // The reply must produce records, and every account in it must be known.
    ASSERT_EQ(fund_records_from_reply(account, funds, unknown), fund_reply::records);
    ASSERT_TRUE(unknown.empty());
    // Funds are replaced only after every check above has passed.
    s.funds.replace(std::move(funds));
}

void integration_session::check_session() {
    Json::Value reply;
    ASSERT_TRUE(sender().get_session(get_session_account_info().customer_no, reply))
        << sender().get_last_txn_error().text;
    const verdict v = judge(reply);
    ASSERT_TRUE(v.accepted) << v.message;
    cfg_mgr& cfg = get_cfg_mgr();
    // prepare_update comes before the three loads.
    cfg.prepare_update();
    cfg.load_product_codes(text_of(reply, "sessioncplb"));
    // The settings store takes the members as styled text, not as JSON values.
    ASSERT_TRUE(cfg.load_product_table(styled(reply["sessionPoint"])));
    ASSERT_TRUE(cfg.load_system_params(styled(reply["sessionParameter"])));
}

void integration_session::pin_prices(const std::string& code, double bid, double ask) {
    ASSERT_TRUE(server().quotes().pin(code, bid, ask)) << code;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls every 10 ms until the server reports the pinned bid; ASSERT_LT leaves the function
    // after 10 s.
    while (server().quotes().current(code).bid != bid) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << code << " not held at " << bid;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<std::string> integration_session::request_targets() {
    std::vector<std::string> out;
    // Entries come in log order, so the same index in request_targets and request_cookies is the
    // same request.
    for (const auto& r : server().request_log())
        out.push_back(r.target);
    return out;
}

std::vector<std::string> integration_session::request_cookies() {
    std::vector<std::string> out;
    for (const auto& r : server().request_log())
        out.push_back(r.cookie);
    return out;
}

}  // namespace qrx::integration
