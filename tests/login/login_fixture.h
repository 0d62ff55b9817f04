#pragma once

// The login dialog against the test server: a fresh settings database, the trade server and
// the download server of an in-process test server (publishing the running version, so the
// update check finds nothing to do), every picture carrying the code "1234", and the picture
// requests stamped 2024-01-05 09:03:07.

#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "qrx_client/foundation/texts/server_defaults.h"
#include "qrx_client/login/login_dlg.h"
#include "tests/frame/frame_test_support.h"
#include "tools/testserver/testserver_support.h"

namespace frame_test {

inline constexpr const char* picture_code = "1234";

// What one login attempt showed and did.
struct attempt_outcome {
    std::vector<shown_box> boxes;
    bool wait_shown = false;   // the wait indicator's window appeared
    int pictures_fetched = 0;  // picture requests made during the attempt
};

// The login dialog, recording the messages its workers post to it.
class observed_login_dlg : public CLoginDlg {
public:
    std::vector<std::pair<ui::UINT, ui::WPARAM>> posted;  // user-interface thread only

    ui::LRESULT WindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override {
        if (message == WM_FORCE_PASSWORD_CHANGE || message == WM_WORKER_DONE) {
            posted.emplace_back(message, wParam);
        }
        return CLoginDlg::WindowProc(message, wParam, lParam);
    }
};

class LoginDialog : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    // Opens the dialog (modeless) and waits for its first picture; false when none came.
    bool open();
    // Fills the fields the way a user types them.
    void fill(const std::string& customer, const std::string& password,
              const std::string& comm_password, const std::string& code, int method = 1);
    // One attempt as the login thread runs it, answering every box with `answer`.
    attempt_outcome attempt(int answer = 1);
    // Runs `work` on a worker, answering boxes; what it showed.
    attempt_outcome watch(const std::function<void()>& work, int answer = 1);

    // Requests to the trade server whose target starts with `path`.
    std::vector<qrx::testserver::test_server::logged_request> requests_to(const std::string& path);
    // The decoded fields of a logged target's query.
    static std::map<std::string, std::string> fields_of(const std::string& target);
    // "KPA.<code>:<text>" wrapped as the box shows it, `tail` appended to the text.
    static std::string box_text(const char* code, const std::string& tail = "");

    qrx::testserver::test_server& server() { return server_->server(); }

    user_folders folders_;
    std::unique_ptr<observed_login_dlg> dlg_;
    std::unique_ptr<qrx::testserver::in_process_testserver> server_;

private:
    server_defaults saved_defaults_;
    std::filesystem::path server_dir_;
};

}  // namespace frame_test
