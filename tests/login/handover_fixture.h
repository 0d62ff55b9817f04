#pragma once

// The hand-over to the updater as the login dialog runs it, against the test server's download
// files: the published version is chosen per test, the browser is a stand-in "xdg-open" that
// records the address, and the dialog is a window that counts the WM_CLOSE it receives.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/core/wnd.h"
#include "qrx_client/foundation/texts/server_defaults.h"
#include "tests/frame/frame_test_support.h"
#include "tools/testserver/testserver_support.h"

namespace frame_test {

// A top-level window that counts WM_CLOSE instead of closing.
class close_counter final : public ui::CWnd {
public:
    static constexpr ui::UINT marker_message = ui::WM_USER + 100;
    std::atomic<int> closes{0};
    std::atomic<bool> marker_seen{false};

protected:
    ui::LRESULT WindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;
};

class Handover : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Publishes `version` as the download server's version file; "" stops the server, whose
    // port then refuses connections.
    void publish(const std::string& version);
    // The running program's version with its last part raised by one.
    static std::string newer_version();
    static std::string own_version();

    // Runs the login dialog's update check as its update thread does, answering each box with
    // `answer`; then waits until everything it posted to the dialog was handled.
    std::vector<shown_box> launch(int answer = 1);

    // What the stand-in updater recorded; waits for it to finish. False when it never ran.
    bool wait_for_updater();
    std::string recorded(const char* name) const;
    // The address the stand-in browser was given; empty when none (after waiting for it when
    // `expected`).
    std::string opened_address(bool expected);

    user_folders folders_;
    std::filesystem::path record_;
    std::string setup_url_;
    close_counter dialog_;

private:
    server_defaults saved_defaults_;
    std::filesystem::path server_dir_;
    std::unique_ptr<qrx::testserver::in_process_testserver> server_;
    std::unique_ptr<scoped_env> record_env_;
    std::unique_ptr<scoped_env> path_env_;
    std::unique_ptr<scoped_env> home_env_;
    std::unique_ptr<scoped_env> templates_env_;
};

}  // namespace frame_test
