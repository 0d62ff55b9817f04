#pragma once

// The updater's one run, on a worker thread of its own: the argument line read, the installer
// downloaded with its progress shown, kept, checked and started; on any failure the user is
// asked whether the browser should fetch the installer instead. Then the dialog is closed.
//
// The job holds the dialog only by its handle, so the worker may outlive the window. Once the
// dialog has closed (its close box ends the program even mid-download) the job starts nothing
// more: no installer, no question, no browser.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ui/core/win_types.h"
#include "update/recv_handler.h"
#include "update/update_command.h"

// What the job reaches outside itself; the defaults are the real ones.
struct update_seams {
    int password_fd = 0;  // standard input
    tick_source ticks = steady_ticks();
    // Opens the download address in the browser (only http and https addresses reach it).
    std::function<void(const std::string& address)> open_address;
    // Who must have signed the installer and the CAs its chain must end at (see
    // installer_signature): the settings' values, the anchors shipped beside this program
    // unless a setting names others.
    std::string publisher;
    std::string anchors;
    update_seams();
};

// The latest progress not yet shown; the dialog takes it when told.
struct pending_progress {
    std::optional<int> pos;
    std::optional<std::string> text;
};

class update_job {
public:
    static constexpr const char* stand_alone_text =
        "该程序为禾悦宝提供程序升级功能，不允许单独运行";
    static constexpr const char* failure_text = "下载失败，是否打开浏览器并下载最新的安装包？";
    // The largest installer taken.
    static constexpr int installer_limit = 1024 * 1024 * 1024;

    // dialog: the window that shows the progress (told by progress_message that there is
    // some to take) and that the job closes with WM_CLOSE.
    update_job(ui::HWND dialog, ui::UINT progress_message, std::optional<std::string> line,
               update_seams seams = {});
    ~update_job();

    // The worker's whole run; never throws.
    void run();
    // User-interface thread, as the dialog closes: nothing starts after this returns.
    void close();
    bool finished() const { return finished_; }

    // User-interface thread: the progress reported since the last call.
    pending_progress take_progress();

private:
    class window_view;

    void download_and_install();
    // False when the dialog closed first (nothing was started then).
    bool start_installer(const std::string& path, const char* body, int length);
    void offer_browser(const std::string& address);
    void recover(const char* what) noexcept;
    void close_dialog() noexcept;
    bool closed();

    ui::HWND dialog_;
    std::optional<std::string> line_;
    std::string address_;  // the download address as it came, once read
    update_seams seams_;
    std::unique_ptr<window_view> view_;
    std::mutex start_lock_;  // held while something starts, and by close
    bool closed_ = false;
    std::atomic<bool> finished_{false};
};
