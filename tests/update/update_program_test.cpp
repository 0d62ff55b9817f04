// The real "Update", started as the client hands over to it, downloading through each kind of
// proxy: the proxy receives the password the client gave, and the installer runs.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/base/folders.h"
#include "platform/base/process.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/util/base64_codec.h"
#include "qrx_client/frame/updater_handover.h"
#include "tests/net/support/test_proxies.h"
#include "tests/update/download_fixture.h"

namespace update_testing {
namespace {

// Waits (up to 20 s) until the process has ended; a zombie nobody reaps has ended too.
bool ended(pid_t pid) {
    for (int i = 0; i < 2000; ++i) {
        if (kill(pid, 0) != 0)
            return true;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string id, name, state;
        if (stat >> id >> name >> state && state == "Z")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

cfg_values proxy_settings(int kind, const std::string& port) {
    cfg_values settings;
    settings.proxy_type = kind;
    settings.proxy_host = "127.0.0.1";
    settings.proxy_port = std::stoi(port);
    settings.proxy_user = "updater";
    settings.proxy_password = "pa:ss w\xc3\xdc";  // GBK bytes travel as they are
    return settings;
}

class UpdateProgram : public ::testing::Test {
protected:
    // Starts "Update" beside this program as the client does; true once the installer ran and
    // the updater ended.
    bool hand_over(const cfg_values& settings) {
        const platform::start_result started = platform::start_process(
            platform::program_folder() + "Update",
            make_updater_argument((target.path() / "setup.run").string(),
                                  server.http("/netbank/download/cn/dwpgr/setup.exe"), settings),
            updater_input(settings));
        EXPECT_TRUE(started.ok()) << started.error;
        const bool ran = wait_for_file(server.marker()) == "ran";
        return started.ok() && ran && ended(started.pid);
    }

    temp_folder folder;
    temp_folder target;
    download_server server{folder.path()};
};

TEST_F(UpdateProgram, ThroughAnHttpConnectProxy) {
    http_connect_proxy proxy;
    const cfg_values settings = proxy_settings(1, proxy.port());
    ASSERT_TRUE(hand_over(settings));
    const std::string request = proxy.request();
    EXPECT_EQ(request.rfind("CONNECT 127.0.0.1:" + std::to_string(server.download_port()), 0), 0u)
        << request;
    EXPECT_NE(
        request.find("Proxy-Authorization: Basic " +
                     get_base64_codec()->encode("updater:" + settings.proxy_password) + "\r\n"),
        std::string::npos)
        << request;
}

TEST_F(UpdateProgram, ThroughASocks5Proxy) {
    socks5_script script;
    script.method = 0x02;  // user name and password
    socks5_proxy proxy(script);
    const cfg_values settings = proxy_settings(2, proxy.port());
    ASSERT_TRUE(hand_over(settings));
    const std::string& password = settings.proxy_password;
    EXPECT_EQ(proxy.auth(),
              std::string("\x01\x07updater", 9) + static_cast<char>(password.size()) + password);
}

// Each refusal reaches the updater's standard error, so whoever started it learns why; the
// failure question then waits, and the test ends the program.
TEST_F(UpdateProgram, EachRefusalSaysWhyOnStandardError) {
    const struct {
        const char* target;
        const char* reason;
    } cases[] = {
        {"/testctl/installer?variant=tls_ca", "does not chain to an installer anchor"},
        {"/testctl/installer?variant=ca_no_usage", "may not certify code signing"},
        {"/testctl/installer?variant=tampered", "does not match the installer"},
        {"/no/such/installer", "could not be downloaded"},
        {"/testctl/installer?length=short", "could not be downloaded: HTTP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const std::filesystem::path errors = folder.path() / "stderr";
        platform::start_result started;
        {
            const stderr_to_file redirect(errors);
            started = platform::start_process(
                platform::program_folder() + "Update",
                make_updater_argument((target.path() / "setup.run").string(), server.http(c.target),
                                      cfg_values{}),
                updater_input(cfg_values{}));
        }
        ASSERT_TRUE(started.ok()) << started.error;
        bool said = false;
        for (int i = 0; i < 2000 && !said; ++i) {
            said = read_file(errors).find(c.reason) != std::string::npos;
            if (!said)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(started.pid, SIGTERM);
        EXPECT_TRUE(said) << read_file(errors);
        EXPECT_NE(read_file(errors).find("Update: "), std::string::npos);
        EXPECT_TRUE(ended(started.pid));
        EXPECT_FALSE(server.installer_ran());
    }
}

}  // namespace
}  // namespace update_testing
