// An in-process test server on free ports with its certificates in a temporary folder.
#pragma once

#include "tests/tools/testserver/raw_client.h"
#include "tools/testserver/testserver_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace qrx::testserver::testing {

// The fixture's customer that logs in with the communication password.
inline const std::string customer_no = "8880001";
inline const std::string login_password = "11112222";
inline const std::string comm_password = "135790";

class server_test : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = make_temp_dir("qrx-testserver-");
        server_options options;
        options.dir = dir_;
        options.quote_interval = std::chrono::milliseconds(50);
        options.keepalive = std::chrono::milliseconds(120);
        server_ = std::make_unique<in_process_testserver>(options);
        client_ =
            std::make_unique<raw_client>(server_->endpoints().trade, server_->endpoints().ca_file);
    }
    void TearDown() override {
        client_.reset();
        server_.reset();
        std::filesystem::remove_all(dir_);
    }

    // A logged-in session of the first customer: its cookie.
    std::string log_in() {
        const auto s = client_->open_session();
        const raw_reply r = client_->login(s, customer_no, login_password, comm_password);
        EXPECT_EQ(r.text("jsontype"), "1") << r.body;
        return s.cookie;
    }

    raw_reply call(const std::string& op, std::map<std::string, std::string> fields,
                   const std::string& cookie) {
        return client_->get("/kpaapp/" + op, fields, cookie);
    }

    std::filesystem::path dir_;
    std::unique_ptr<in_process_testserver> server_;
    std::unique_ptr<raw_client> client_;
};

}  // namespace qrx::testserver::testing
