/*
 * Decides whether a newer version exists and, if so, hands over to the separate "Update" program
 * in the program folder. The argument is a "|"-separated line built by make_updater_argument, and
 * the proxy password travels separately on the standard input. When the program is missing, the
 * user is told and the download address opens instead. When it cannot be started, the user is
 * asked whether to open the address. Failures are only logged; the caller closes on a true result
 * either way.
 */
#include "qrx_client/frame/updater_handover.h"

#include <filesystem>
#include <system_error>

#include "platform/base/folders.h"
#include "platform/base/process.h"
#include "platform/ui/desktop/message_beep.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/texts/server_defaults.h"
#include "qrx_client/foundation/util/guid_name.h"
#include "qrx_client/net/txn/version_check.h"

namespace {

bool is_proxy_kind(int kind) { return kind == 1 || kind == 2; }

void log_failure(const char* what, int error) {
    vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_ERROR, __FILE__, __LINE__,
                       "hand_over_to_updater(), %s, error %d", what, error);
}

void open_download_address(const std::string& address) {
    const platform::start_result opened = platform::open_address(address);
    if (!opened.ok()) {
        log_failure("the download address could not be opened", opened.error);
    }
}

// The folder of the installer, with its trailing "/".
std::string installer_folder() {
    // An empty templates folder falls through to the data folder, and a data folder that throws
    // falls through to the runtime folder.
    const std::string templates = platform::user_templates_folder();
    if (!templates.empty()) {
        return templates;
    }
    try {
        return platform::data_folder();
    } catch (const std::system_error&) {
        // No data folder either: the user's private runtime folder still takes a download.
        return platform::user_runtime_folder();
    }
}

}  // namespace

std::string make_updater_argument(const std::string& installer_path, const std::string& setup_url,
                                  const cfg_values& proxy) {
    // With no proxy, path "/t/a.run" and address "u" give "/t/a.run|u|NO|||||": "NO" plus five "|"
    // closing fields 2 to 6.
    std::string line = installer_path + "|" + setup_url + "|";
    if (is_proxy_kind(proxy.proxy_type)) {
        line += proxy.proxy_type == 1 ? "HTTP|" : "SOCKS|";
        line += proxy.proxy_host + "|" + std::to_string(proxy.proxy_port) + "|" + proxy.proxy_user +
                "|";
    } else {
        line += "NO||||";
    }
    // The final "|" closes field 6, the password field, which stays empty here in both branches.
    return line + "|";
}

std::string updater_input(const cfg_values& proxy) {
    // The password reaches the updater only through its standard input, never through this
    // argument line.
    return is_proxy_kind(proxy.proxy_type) ? proxy.proxy_password : std::string();
}

// Relies on installer_folder ending in "/"; each call draws a fresh guid name, so a new file name
// each hand-over.
std::string make_installer_path() { return installer_folder() + make_guid_name() + ".run"; }

bool hand_over_to_updater(ui::CWnd* owner) {
    if (!has_newer_version()) {
        return false;
    }
    const std::string setup_url = get_server_defaults().setup_url;
    const CErrorMessage& messages = get_error_message();
    std::string updater;
    // If program_folder throws, `updater` stays empty and the missing-updater branch below handles
    // it.
    try {
        updater = platform::program_folder() + "Update";
    } catch (const std::system_error& e) {
        log_failure(e.what(), e.code().value());
    }
    std::error_code error;
    // The error_code overload keeps a failing filesystem query from throwing; it counts as a
    // missing updater.
    if (updater.empty() || !std::filesystem::is_regular_file(updater, error)) {
        show_message({owner, messages.GetText("2103", true), ui::MB_ICONINFORMATION});
        open_download_address(setup_url);
        return true;
    }
    // One settings snapshot feeds both the argument and the standard input, so both see the same
    // proxy.
    const auto settings = get_cfg_mgr().values();
    const platform::start_result started = platform::start_process(
        updater, make_updater_argument(make_installer_path(), setup_url, *settings),
        updater_input(*settings));
    if (!started.ok()) {
        log_failure("Update could not be started", started.error);
        if (show_message({owner, messages.GetText("2102", true),
                          static_cast<int>(ui::MB_YESNO | ui::MB_ICONQUESTION)}) == ui::IDYES) {
            open_download_address(setup_url);
        }
    }
    return true;
}
