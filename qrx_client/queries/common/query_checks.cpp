/*
 * Checks a query's date range against the configured day limit and turns a time into the
 * eight-digit date that queries send. Refusal texts come from the error-message catalogue.
 */
#include "qrx_client/queries/common/query_checks.h"

#include <cstdio>
#include <vector>

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/texts/error_message.h"

namespace {
}

std::string date_range_refusal(std::time_t begin, std::time_t end, const char* later_code,
                               const char* span_code) {
    if (begin > end) {
        return get_error_message().GetText(later_code, true);
    }
    const int max_days = get_cfg_mgr().max_query_days;
    // The division truncates. With a limit of 30, a span of 30 days and 23 hours counts as 30 and
    // passes, while 31 whole days are refused.
    if ((end - begin) / seconds_a_day > max_days) {
        const std::string format = get_error_message().GetText(span_code, true);
        // The 32 extra bytes hold the printed limit in place of its conversion.
        std::vector<char> text(format.size() + 32);
        std::snprintf(text.data(), text.size(), format.c_str(), max_days);
        return text.data();
    }
    return {};
}

std::string query_date_text(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    char text[16];
    // strftime returns 0 when the text does not fit, which yields an empty string.
    return std::string(text, std::strftime(text, sizeof text, "%Y%m%d", &local));
}
