#include "qrx_client/orders/transport_failure.h"

#include "platform/kits/html_drawer.h"
#include "qrx_client/foundation/texts/error_message.h"

std::string transport_failure_message(const char* code, const std::string& error,
                                      const char* ending) {
    // The error is placed into the text, never used as a format of its own.
    std::string text = get_error_message().GetText(code, true);
    if (const auto at = text.find("%s"); at != std::string::npos) {
        text.replace(at, 2, ui::html_escape(error));
    } else {
        text += ui::html_escape(error);
    }
    return text + ending;
}

std::string transport_failure_log(const char* title, const std::string& error,
                                  const char* log_ending) {
    return std::string(title) + "（" + error + log_ending + "）";
}
