/*
 * Starts this program again with the re-login argument through a starter passed in as a function,
 * and implements the readiness gate, which turns the two connection flags into a message code.
 * restart_for_new_login never reports failure to its caller: it only writes log lines.
 * check_trade_ready looks the message up by its code.
 */
#include "qrx_client/session/session_end.h"

#include <cstring>
#include <exception>

#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/util/module_path.h"

using namespace vex::tt;

process_starter default_process_starter() {
    return [](const std::string& program, const std::optional<std::string>& argument) {
        return platform::start_process(program, argument);
    };
}

void restart_for_new_login(const process_starter& start) {
    // A failed start and a thrown std::exception are both only logged, so the caller goes on to
    // end the client either way.
    try {
        const platform::start_result started = start(get_module_path(nullptr), "RELOGIN");
        if (!started.ok()) {
            log_write(get_logger(), LOG_LEVEL_ERROR, __FILE__, __LINE__,
                      "the client could not be started again: %s", std::strerror(started.error));
        }
    } catch (const std::exception& e) {
        log_write(get_logger(), LOG_LEVEL_ERROR, __FILE__, __LINE__,
                  "the client could not be started again: %s", e.what());
    }
}

bool check_trade_ready(bool quote_online, bool trade_online, std::string& text) {
    // text is cleared first, so a true result leaves it empty.
    text.clear();
    if (quote_online && trade_online)
        return true;
    // Example: quotes up and trading down gives 0202, both down gives 0203, and only quotes down
    // gives 0201.
    const char* code = !quote_online && !trade_online ? "0203" : !trade_online ? "0202" : "0201";
    text = get_error_message().GetText(code, true);
    return false;
}
