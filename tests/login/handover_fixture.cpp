/*
 * Sets up a test of the login dialog handing over to the updater. SetUp points
 * QRX_TEST_UPDATE_RECORD at a record folder and HOME at the fixture's root, and empties
 * XDG_TEMPLATES_DIR. It puts a shell-script xdg-open first on PATH and creates the popup window
 * that takes the dialog's messages. publish starts or stops an in-process test server and points
 * the server defaults at its download port. launch runs the updater launch, answering boxes, then
 * pumps messages until a marker posted after it comes back. TearDown undoes SetUp and publish.
 */
#include "tests/login/handover_fixture.h"

#include <fstream>
#include <thread>

#include "platform/base/folders.h"
#include "qrx_client/foundation/util/version_text.h"
#include "qrx_client/login/login_dlg.h"
#include "tests/platform/ui/ui_test_app.h"

namespace frame_test {

namespace ts = qrx::testserver;

// WM_CLOSE is only counted and answered with 0, so the window stays up for later checks. The
// marker only sets marker_seen for launch to wait on. Every other message goes to the base window
// procedure.
ui::LRESULT close_counter::WindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
    if (message == ui::WM_CLOSE) {
        ++closes;
        return 0;
    }
    if (message == marker_message) {
        marker_seen = true;
        return 0;
    }
    return ui::CWnd::WindowProc(message, wParam, lParam);
}

namespace {

void write_script(const std::filesystem::path& path, const std::string& text) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the permissions change. Binary mode writes the text byte for byte.
    std::ofstream(path, std::ios::binary) << text;
    // This sets the mode to owner read, write and execute so the shell can run the script.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// Polls for `path` for up to five seconds.
bool wait_for_file(const std::filesystem::path& path) {
    for (int i = 0; i < 500; ++i) {
        if (std::filesystem::exists(path)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

void Handover::SetUp() {
    saved_defaults_ = get_server_defaults();
    server_dir_ = ts::make_temp_dir("qrx-handover-server-");
    record_ = folders_.root() / "record";
    std::filesystem::create_directories(record_);
    // The record folder exists before the variable names it, so the updater can write into it.
    record_env_ = std::make_unique<scoped_env>("QRX_TEST_UPDATE_RECORD", record_.string());
    // The templates folder is unset unless a test names one.
    home_env_ = std::make_unique<scoped_env>("HOME", folders_.root().string());
    templates_env_ = std::make_unique<scoped_env>("XDG_TEMPLATES_DIR", "");

    // The stand-in browser, found first in PATH.
    const std::filesystem::path bin = folders_.root() / "bin";
    std::filesystem::create_directories(bin);
    const std::string opened = (folders_.root() / "opened").string();
    // The script writes its first argument, with no newline added, to opened.tmp, then renames it
    // onto opened. The file therefore appears only when it is complete, and wait_for_file never
    // sees half an address.
    write_script(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened + ".tmp' && mv '" +
                                       opened + ".tmp' '" + opened + "'\n");
    // getenv gives null when PATH is unset; then /usr/bin:/bin is used, so sh, printf and mv still
    // resolve. A PATH of "/usr/bin" becomes "<root>/bin:/usr/bin".
    const char* path = std::getenv("PATH");
    path_env_ = std::make_unique<scoped_env>(
        "PATH", bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));

    // The window has no parent and is 100 by 100. If it cannot be created, the ASSERT ends the
    // test before it runs.
    ASSERT_TRUE(dialog_.CreateEx(0, "dialog", ui::WS_POPUP, ui::CRect(0, 0, 100, 100), nullptr, 0));
}

void Handover::TearDown() {
    // The window and the deferred work go before the server. Then the defaults saved in SetUp come
    // back, and the server's folder is removed.
    dialog_.DestroyWindow();
    ui_test::flush_deferred();
    server_.reset();
    set_server_defaults(saved_defaults_);
    std::filesystem::remove_all(server_dir_);
}

std::string Handover::own_version() { return get_file_version_text(nullptr); }

std::string Handover::newer_version() {
    // The parts start at zero, so any part parse_version leaves unset stays 0.
    int parts[4] = {};
    parse_version(own_version(), parts);
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
           std::to_string(parts[2]) + "." + std::to_string(parts[3] + 1);
}

void Handover::publish(const std::string& version) {
    // The running server's port is taken first. Publishing "" therefore still points the defaults
    // at that port, which nothing listens on once the server is reset.
    unsigned short port = 0;
    if (server_) {
        port = server_->endpoints().download;
    }
    // Any running server is stopped before a new one starts, so each publish gets a fresh server
    // and possibly a new port.
    server_.reset();
    if (!version.empty()) {
        ts::server_options options;
        options.dir = server_dir_;
        options.version = version;
        server_ = std::make_unique<ts::in_process_testserver>(options);
        port = server_->endpoints().download;
    }
    // The port stays 0 only when no server ran and `version` is empty. The assertion then returns
    // from publish with the defaults unchanged.
    ASSERT_NE(port, 0) << "publish a version before stopping the server";
    server_defaults where = saved_defaults_;
    where.download_scheme = "http";
    where.download_host = "127.0.0.1";
    where.download_port = std::to_string(port);
    setup_url_ = "http://127.0.0.1:" + where.download_port + "/netbank/download/cn/dwpgr/setup.exe";
    where.setup_url = setup_url_;
    set_server_defaults(where);
}

std::vector<shown_box> Handover::launch(int answer) {
    CLoginDlg dlg;
    const ui::HWND hwnd = dialog_.GetSafeHwnd();
    // The dialog gets the fixture window's handle, so what it posts or sends there lands in
    // close_counter.
    std::vector<shown_box> boxes = run_answering([&] { dlg.launch_updater(hwnd); }, answer);
    // Posted after whatever the update check posted: once it arrives, that was handled.
    dialog_.marker_seen = false;
    dialog_.PostMessage(close_counter::marker_message);
    // This is an EXPECT, so a timeout fails the test but still returns the boxes shown.
    EXPECT_TRUE(ui_test::serve_until([this] { return dialog_.marker_seen.load(); }));
    return boxes;
}

bool Handover::wait_for_updater() { return wait_for_file(record_ / "done"); }

std::string Handover::recorded(const char* name) const { return read_file(record_ / name); }

std::string Handover::opened_address(bool expected) {
    const std::filesystem::path opened = folders_.root() / "opened";
    if (expected) {
        // Waiting is done only when an address is expected. The wait's result is ignored, so a
        // timeout shows up as whatever read_file then gives.
        wait_for_file(opened);
    }
    return read_file(opened);
}

}  // namespace frame_test
