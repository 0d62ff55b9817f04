#include "qrx_client/session/session_end.h"

#include <cstring>
#include <exception>
#include <utility>

#include "platform/kits/html_drawer.h"
#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/util/module_path.h"

using namespace vex::tt;

session_end::session_end(process_starter start) : start_(std::move(start)) {}

process_starter session_end::default_starter() {
    return [](const std::string& program, const std::optional<std::string>& argument) {
        return platform::start_process(program, argument);
    };
}

bool session_end::on_session_error(const std::string& text, session_end_host& host) {
    if (error_shown_.exchange(true))
        return false;
    message_open_ = true;
    host.show_information(ui::html_escape(text));
    message_open_ = false;
    if (!relogin_wanted_) {
        host.logout();
        if (host.frame_alive())
            host.close_frame();
        return true;
    }
    if (host.frame_alive())
        host.post_relogin();
    return true;
}

void session_end::on_relogin(session_end_host& host) {
    if (relogin_started_.exchange(true))
        return;
    host.logout();
    try {
        const platform::start_result started = start_(get_module_path(nullptr), "RELOGIN");
        if (!started.ok()) {
            log_write(get_logger(), LOG_LEVEL_ERROR, __FILE__, __LINE__,
                      "the client could not be started again: %s", std::strerror(started.error));
        }
    } catch (const std::exception& e) {
        log_write(get_logger(), LOG_LEVEL_ERROR, __FILE__, __LINE__,
                  "the client could not be started again: %s", e.what());
    }
    host.close_frame();
}

bool check_trade_ready(bool quote_online, bool trade_online, std::string& text) {
    text.clear();
    if (quote_online && trade_online)
        return true;
    const char* code = !quote_online && !trade_online ? "0203" : !trade_online ? "0202" : "0201";
    text = get_error_message().GetText(code, true);
    return false;
}
