/*
 * Cuts amount texts to their whole part by text search, without rounding, and appends the yuan or
 * gram unit.
 */
#include "qrx_client/foundation/util/amount_text.h"

std::string decimal_int_part(std::string text) {
    const std::size_t point = text.find('.');
    if (point == std::string::npos) {
        return text;
    }
    if (point == 0) {
        // For example, ".25" gives "0".
        return "0";
    }
    text.resize(point);
    return text;
}

std::string append_yuan_unit(std::string text) { return text + "元"; }

std::string append_gram_unit(std::string text) { return text + "克"; }
