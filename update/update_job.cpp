/*
 * Runs one update on a worker thread. It parses the argument, downloads the installer with
 * progress sent through window_view, then stores and starts it, or else asks whether to open the
 * browser, and then closes the dialog with WM_CLOSE. The dialog's close sets closed_ under
 * start_lock_, and each start of an installer or browser checks that flag under the same lock, so
 * nothing begins once close has returned. Exceptions end in recover, which still offers the
 * browser.
 */
#include "update/update_job.h"

#include <cerrno>
#include <exception>
#include <system_error>

#include "platform/base/folders.h"
#include "platform/base/process.h"
#include "platform/ui/core/messaging.h"
#include "platform/ui/core/win_messages.h"
#include "platform/ui/dialogs/message_box.h"
#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/texts/server_defaults.h"
#include "qrx_client/net/http/http_request.h"
#include "update/download_address.h"
#include "update/installer_store.h"

namespace {

void log_error(const std::string& text) {
    vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_ERROR, __FILE__, __LINE__, "%s",
                       text.c_str());
}

void open_in_browser(const std::string& address) {
    const platform::start_result opened = platform::open_address(address);
    if (!opened.ok()) {
        log_error("the download address could not be opened, error " +
                  std::to_string(opened.error));
    }
}

// The anchors the settings name, else those beside this program; empty (every installer then
// refused, with the reason) when the program's folder is unknown.
std::string installer_anchors(const server_defaults& settings) {
    // A setting's anchors win over the file shipped beside the program.
    if (!settings.installer_anchors.empty()) {
        return settings.installer_anchors;
    }
    try {
        return platform::program_folder() + installer_signature::anchors_file_name;
    } catch (const std::system_error& e) {
        log_error(std::string("the program folder is unknown: ") + e.what());
        return {};
    }
}

}  // namespace

// The defaults read the settings from the environment each time an update_seams is built.
update_seams::update_seams() : open_address(open_in_browser) {
    const server_defaults settings = server_defaults_from_environment();
    publisher = settings.installer_publisher;
    anchors = installer_anchors(settings);
}

// Keeps the latest progress and wakes the dialog once per batch: the download never waits for
// the window, and the window never falls behind by more than one message.
class update_job::window_view final : public progress_view {
public:
    window_view(ui::HWND dialog, ui::UINT message) : wake_(dialog, message) {}

    void set_pos(int percent) override {
        {
            std::lock_guard lock(lock_);
            pending_.pos = percent;
        }
        // The post happens outside the lock, so the worker never holds lock_ while waking the
        // window.
        wake_.post();
    }
    void set_text(const std::string& gbk) override {
        {
            std::lock_guard lock(lock_);
            pending_.text = gbk;
        }
        wake_.post();
    }
    pending_progress take() {
        // The wake is marked handled before the values are taken, so a report stored after this
        // point posts anew instead of sitting unseen.
        wake_.handled();
        std::lock_guard lock(lock_);
        return std::exchange(pending_, pending_progress{});
    }

private:
    ui::coalesced_post wake_;
    std::mutex lock_;
    pending_progress pending_;
};

update_job::update_job(ui::HWND dialog, ui::UINT progress_message, std::optional<std::string> line,
                       update_seams seams)
    : dialog_(dialog),
      line_(std::move(line)),
      seams_(std::move(seams)),
      view_(std::make_unique<window_view>(dialog, progress_message)) {}

update_job::~update_job() = default;

void update_job::close() {
    // Taking the lock makes close wait for a start already under way.
    std::lock_guard lock(start_lock_);
    closed_ = true;
}

bool update_job::closed() {
    std::lock_guard lock(start_lock_);
    return closed_;
}

pending_progress update_job::take_progress() { return view_->take(); }

void update_job::run() {
    try {
        download_and_install();
    } catch (const std::exception& e) {
        recover(e.what());
    } catch (...) {
        recover("unknown exception");
    }
    // Set whether the run ended normally or through recover.
    finished_ = true;
}

// Whatever broke the run, the user still gets the way to the installer, and the dialog ends.
void update_job::recover(const char* what) noexcept {
    log_error(std::string("the update failed: ") + what);
    try {
        offer_browser(address_);
    } catch (...) {
        close_dialog();
    }
}

void update_job::download_and_install() {
    const std::optional<update_command> command = parse_update_command(line_, seams_.password_fd);
    if (!command) {
        ui::MessageBox(dialog_, stand_alone_text, "错误", ui::MB_OK | ui::MB_ICONERROR);
        close_dialog();
        return;
    }
    // Kept before any further step, so recover can still offer this address.
    address_ = command->download_address;
    const std::optional<download_address> address =
        parse_download_address(command->download_address);
    if (!address) {
        log_error("the download address \"" + command->download_address +
                  "\" is no http or https address");
        offer_browser(command->download_address);
        return;
    }
    // The handler and the request share this scope, so the pointer set below stays valid for the
    // whole request.
    RecvHandler handler(*view_, seams_.ticks);
    http_request request;
    request.set(address->scheme, address->host, address->port, address->path, command->proxy_kind,
                command->proxy_host, command->proxy_port, command->proxy_user,
                command->proxy_password);
    request.set_recv_handler(&handler);
    request.set_body_limit(installer_limit);
    if (!request.execute()) {
        log_error("the installer could not be downloaded: " + request.message);
        offer_browser(command->download_address);
        return;
    }
    // A start refused because the dialog closed also lands in offer_browser, which then returns at
    // once.
    if (start_installer(command->installer_path, request.get_body(), request.get_body_length())) {
        close_dialog();
        return;
    }
    offer_browser(command->download_address);
}

bool update_job::start_installer(const std::string& path, const char* body, int length) {
    installer_store store(seams_.publisher, seams_.anchors);
    store.set_start_gate([this](const installer_store::start_call& start) {
        std::lock_guard lock(start_lock_);
        // The start runs under start_lock_, so close cannot slip in between the check and the
        // start; once closed, the gate yields ECANCELED and starts nothing.
        return closed_ ? platform::start_result{0, ECANCELED} : start();
    });
    const std::string_view bytes(body != nullptr ? body : "", static_cast<std::size_t>(length));
    return store.store_and_start(path, bytes).started();
}

void update_job::offer_browser(const std::string& address) {
    // Checked again under the lock below, as the window may close while the question is up.
    if (closed()) {
        return;
    }
    const int answer =
        ui::MessageBox(dialog_, failure_text, "更新", ui::MB_YESNO | ui::MB_ICONQUESTION);
    // Addresses that fail is_browser_address are never opened, but the dialog still closes.
    if (answer == ui::IDYES && is_browser_address(address)) {
        std::lock_guard lock(start_lock_);
        if (!closed_) {
            seams_.open_address(address);
        }
    }
    close_dialog();
}

void update_job::close_dialog() noexcept {
    try {
        // Every caller here sends this with start_lock_ released, as the dialog's close handling
        // calls close, which takes that lock.
        ui::SendMessage(dialog_, ui::WM_CLOSE);
    } catch (...) {
        // The handler's exception is logged where the window layer runs it.
    }
}
