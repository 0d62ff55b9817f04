/*
 * Checks the client's server settings: the built-in values, how QRX_ environment variables
 * override them, and that set_server_defaults replaces what get_server_defaults returns. The
 * fixture saves the values in force before each test and restores them afterwards, and it clears
 * the five variables, so no test leaves process-wide state behind whatever order the tests run in.
 */
#include "qrx_client/foundation/texts/server_defaults.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class ServerDefaults : public testing::Test {
protected:
    void SetUp() override { saved_ = get_server_defaults(); }
    void TearDown() override {
        set_server_defaults(saved_);
        unsetenv("QRX_TRADE_SERVER_HOST");
        unsetenv("QRX_TRADE_SERVER_PORT");
        unsetenv("QRX_DOWNLOAD_HOST");
        unsetenv("QRX_SETUP_URL");
        unsetenv("QRX_INSTALLER_PUBLISHER");
    }

    server_defaults saved_;
};

TEST_F(ServerDefaults, BuiltInValuesUseTheFixedPortsAndSchemes) {
    // Cleared in case the shell running the tests exported it. The other variables are cleared
    // only by TearDown.
    unsetenv("QRX_TRADE_SERVER_HOST");
    const server_defaults values = server_defaults_from_environment();
    EXPECT_FALSE(values.trade_server_host.empty());
    EXPECT_FALSE(values.quote_server_host.empty());
    EXPECT_EQ(values.trade_server_port, "443");
    EXPECT_EQ(values.quote_server_port, "443");
    EXPECT_EQ(values.download_scheme, "http");
    EXPECT_EQ(values.download_port, "80");
    // The setup URL is derived from download_host with a fixed https scheme and path, even though
    // download_scheme itself is http.
    EXPECT_EQ(values.setup_url,
              "https://" + values.download_host + "/netbank/download/cn/dwpgr/setup.exe");
    EXPECT_EQ(values.installer_publisher, BANK_CODE_SIGNING_SUBJECT);
}

TEST_F(ServerDefaults, EnvironmentPointsTheClientAtALocalServer) {
    setenv("QRX_TRADE_SERVER_HOST", "127.0.0.1", 1);
    setenv("QRX_TRADE_SERVER_PORT", "18443", 1);
    setenv("QRX_DOWNLOAD_HOST", "127.0.0.1", 1);
    server_defaults values = server_defaults_from_environment();
    EXPECT_EQ(values.trade_server_host, "127.0.0.1");
    EXPECT_EQ(values.trade_server_port, "18443");
    EXPECT_EQ(values.setup_url, "https://127.0.0.1/netbank/download/cn/dwpgr/setup.exe");

    // When QRX_SETUP_URL is set it replaces the derived URL outright, port included.
    setenv("QRX_SETUP_URL", "https://127.0.0.1:18080/setup.exe", 1);
    values = server_defaults_from_environment();
    EXPECT_EQ(values.setup_url, "https://127.0.0.1:18080/setup.exe");

    setenv("QRX_INSTALLER_PUBLISHER", "sha256:00ff", 1);
    EXPECT_EQ(server_defaults_from_environment().installer_publisher, "sha256:00ff");
}

TEST_F(ServerDefaults, SetterReplacesTheValuesInForce) {
    server_defaults values = get_server_defaults();
    values.quote_server_host = "127.0.0.1";
    values.quote_server_port = "19443";
    // The new values last beyond this test body only until TearDown puts saved_ back.
    set_server_defaults(values);
    EXPECT_EQ(get_server_defaults().quote_server_host, "127.0.0.1");
    EXPECT_EQ(get_server_defaults().quote_server_port, "19443");
}

}  // namespace
