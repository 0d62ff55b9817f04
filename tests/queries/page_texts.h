#pragma once

// The texts the list pages' tests compare with: a day in seconds, a date as the pages send it
// to the server, and a message box's text as the box shows it.

#include <ctime>
#include <string>

#include "qrx_client/controls/dialogs/message_wrap.h"

namespace queries_test {

inline constexpr std::time_t day = 86400;

// yyyymmdd in local time, as the pages' requests carry a date.
inline std::string date_text(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    char text[16];
    return std::string(text, std::strftime(text, sizeof text, "%Y%m%d", &local));
}

// A text as a message box shows it.
inline std::string as_shown(const std::string& text) { return wrap_message_text(text); }

}  // namespace queries_test
