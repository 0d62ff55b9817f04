/*
 * Tests has_newer_version against an in-process test server that publishes a chosen version text
 * and serves as the download server. SetUp reads the running program's own version, makes a
 * temporary directory and saves the server defaults. TearDown stops the server before it restores
 * those defaults and removes the directory. publish replaces any earlier server, so one test can
 * publish several versions in turn.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "qrx_client/foundation/texts/server_defaults.h"
#include "qrx_client/foundation/util/version_text.h"
#include "qrx_client/net/txn/version_check.h"
#include "tools/testserver/testserver_support.h"

namespace {

namespace ts = qrx::testserver;

// The running program's version with its last part raised by one.
std::string one_above(const std::string& version) {
    int parts[4] = {};
    parse_version(version, parts);
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
           std::to_string(parts[2]) + "." + std::to_string(parts[3] + 1);
}

class HasNewerVersion : public testing::Test {
protected:
    void SetUp() override {
        own_ = get_file_version_text(nullptr);
        ASSERT_FALSE(own_.empty());
        dir_ = ts::make_temp_dir("qrx-version-check-");
        saved_ = get_server_defaults();
    }
    void TearDown() override {
        server_.reset();
        set_server_defaults(saved_);
        std::filesystem::remove_all(dir_);
    }

    // A test server that publishes `published` as the version file, made the download server.
    void publish(const std::string& published) {
        // The previous server is destroyed before a new one is built on the same directory.
        server_.reset();
        ts::server_options options;
        options.dir = dir_;
        options.version = published;
        server_ = std::make_unique<ts::in_process_testserver>(options);
        // Starting from the saved defaults means each publish changes only the download scheme,
        // host and port, and the port is the one the new server reports.
        server_defaults where = saved_;
        where.download_scheme = "http";
        where.download_host = "127.0.0.1";
        where.download_port = std::to_string(server_->endpoints().download);
        set_server_defaults(where);
    }

    std::string own_;
    std::filesystem::path dir_;
    server_defaults saved_;
    std::unique_ptr<ts::in_process_testserver> server_;
};

TEST_F(HasNewerVersion, TrueOnlyWhenThePublishedVersionIsAbove) {
    publish(one_above(own_));
    EXPECT_TRUE(has_newer_version());

    publish(own_);
    EXPECT_FALSE(has_newer_version());

    publish("0.9.9.9");
    EXPECT_FALSE(has_newer_version());
}

TEST_F(HasNewerVersion, ServerDownMeansNoNewerVersion) {
    publish(one_above(own_));
    ASSERT_TRUE(has_newer_version());
    server_.reset();  // its port is closed now, still the download server
    EXPECT_FALSE(has_newer_version());
}

TEST_F(HasNewerVersion, AnUnreadableOwnVersionMeansNoNewerVersion) {
    publish("99.0.0.0");
    EXPECT_TRUE(has_newer_version("1.0.0.0"));
    EXPECT_FALSE(has_newer_version(""));
}

}  // namespace
