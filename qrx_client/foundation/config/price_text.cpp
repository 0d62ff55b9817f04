#include "qrx_client/foundation/config/price_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "qrx_client/foundation/util/string_util.h"

namespace {

// The products whose rates the server takes with two decimals.
constexpr std::array<std::string_view, 7> two_decimal_pairs = {
    "USDJPY", "XAUUSD", "EURJPY", "AUDJPY", "CHFJPY", "CADJPY", "GBPJPY"};

}  // namespace

std::string& format_price(std::string& out, double value, int digits) {
    if (!std::isfinite(value)) {
        out = no_figure_text;
        return out;
    }
    // The factor is taken in single precision, as the screens have always rounded; it is exact
    // for every count of decimals a price has. Truncating in floating point gives the same
    // integers as a 64-bit conversion wherever that one is defined, and no undefined result
    // for the values beyond it.
    const double factor =
        std::trunc(static_cast<double>(std::pow(10.0F, static_cast<float>(digits))));
    double rounded = 0;
    if (factor != 0) {
        const double scaled = value > 0 ? value * factor + 0.5 : value * factor - 0.5;
        rounded = std::trunc(scaled) / factor;
        // A value rounded to zero from below prints as "0", not "-0".
        rounded += 0.0;
    }
    out = string_format("%.*lf", digits, rounded);
    return out;
}

std::string format_money(double value) {
    std::string text;
    return format_price(text, value, 2);
}

std::string& format_rate(std::string& out, const std::string& pair, const std::string& rate_text) {
    const bool two_decimals = std::find(two_decimal_pairs.begin(), two_decimal_pairs.end(), pair) !=
                              two_decimal_pairs.end();
    out = string_format("%.*f", two_decimals ? 2 : 4, to_double(rate_text));
    return out;
}

bool is_digits(const std::string& value) {
    return !value.empty() &&
           std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

double to_double(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

double figure_value(const std::string& text) {
    return text == no_figure_text ? std::numeric_limits<double>::quiet_NaN() : to_double(text);
}

int rate_decimals(int record_decimals) { return std::clamp(record_decimals, 0, max_rate_decimals); }

std::string fixed_point_text(double value, int decimals) {
    return string_format("%.*f", decimals, value);
}
