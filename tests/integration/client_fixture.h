#pragma once

// The client's own transaction layer against the local test server: a fresh in-process server
// on free loopback ports for each test, the client pointed at it through the server address
// record and trusting its CA, and the login order as the login procedure runs it.

#include "qrx_client/net/txn/core_txn_sender.h"
#include "tools/testserver/testserver_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <json/value.h>

namespace qrx::integration {

// The fixture's customer that logs in with the communication password.
struct customer_login {
    std::string customer_no = "8880001";
    std::string password = "11112222";
    std::string comm_password = "135790";
};
inline const std::string login_no = "6600001";
inline const std::string settle_password = "246810";

// The server's verdict on a parsed reply: check_reply, with "jsontype" read as well.
struct verdict {
    bool accepted = false;
    std::string jsontype;
    std::string message;  // "jsoninfo" when refused
};
verdict judge(const Json::Value& reply);

// The text of a member of a reply (empty when missing); fails the test when it is no text.
std::string text_of(const Json::Value& reply, const std::string& key);

// A copy of the element of the reply's "array" whose key has the value; none when there is none.
std::optional<Json::Value> find_row(const Json::Value& reply, const std::string& key,
                                    const std::string& value);

// Today as the server's queries take it, "YYYYMMDD".
std::string today();

class integration_session : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    core_txn_sender& sender() { return get_core_txn_sender(); }
    testserver::test_server& server() { return server_->server(); }

    // The verification picture as the login dialog fetches it; it starts a new session.
    // Returns the picture's bytes (empty when the request failed).
    std::vector<char> fetch_picture();
    // The verification code of the client's current session, asked of the server with the
    // client's own cookie.
    std::string current_code();
    // "/getPvk.do" and the modulus stored for the password fields, as the login procedure
    // does it once per process.
    std::string fetch_public_key();
    // The login request with both passwords encrypted; the parsed reply in `reply`. False when
    // the exchange failed.
    bool send_login(const customer_login& who, const std::string& code, Json::Value& reply);
    // What the login procedure keeps of an accepted login reply in the session record.
    static void store_login_reply(const Json::Value& reply);
    // The whole login order up to the funds: picture, public key, login, branch, account info.
    // Fails the test on any refusal.
    void log_in(const customer_login& who = {});
    // The session check: "/getSession.do" loaded into the settings store.
    void check_session();

    // Holds the server's prices of `code` at bid and ask; returns once they are in effect, so
    // that from then on the server deals and triggers orders at them.
    void pin_prices(const std::string& code, double bid, double ask);

    // The targets of the trade requests the server received, oldest first, and the cookies
    // they carried.
    std::vector<std::string> request_targets();
    std::vector<std::string> request_cookies();

    std::filesystem::path dir_;
    std::unique_ptr<testserver::in_process_testserver> server_;
};

}  // namespace qrx::integration
