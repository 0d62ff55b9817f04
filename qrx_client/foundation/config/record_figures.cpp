/*
 * Checks that a server text is a plain decimal of the kind asked for and hands back its bare form.
 * is_plain_decimal checks the shape; read_record_figure trims the text, drops a leading "+", and
 * then either reads a count as an int or reads a decimal and checks its size and sign.
 */
#include "qrx_client/foundation/config/record_figures.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "qrx_client/foundation/util/string_util.h"

namespace {

// Beyond 2^53 hundredths a double no longer holds every cent.
constexpr double largest_figure = 9007199254740992.0 / 100;

// Checks ASCII digits directly, so the result does not depend on the locale.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// [-]digits[.digits]
bool is_plain_decimal(const std::string& text, bool signed_allowed) {
    // A "-" counts only when signed_allowed is set. "-1.5" passes, while "1.", ".5" and "1e5" do
    // not.
    std::size_t at = signed_allowed && !text.empty() && text[0] == '-' ? 1 : 0;
    const std::size_t digits_begin = at;
    while (at < text.size() && is_digit(text[at])) {
        ++at;
    }
    if (at == digits_begin) {
        return false;
    }
    if (at < text.size() && text[at] == '.') {
        const std::size_t fraction = ++at;
        while (at < text.size() && is_digit(text[at])) {
            ++at;
        }
        if (at == fraction) {
            return false;
        }
    }
    return at == text.size();
}

}  // namespace

bool is_currency_code(const std::string& text) {
    return text.size() == 3 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
           });
}

bool read_record_figure(const std::string& text, figure_kind kind, std::string& plain) {
    // The trim comes first, so a padded " +5 " reaches the sign check as "+5".
    std::string figure = trimmed(text);
    // A "+" stands before the digits only: "+-5" is no figure, nor is "+ 5".
    const bool plus_sign = !figure.empty() && figure[0] == '+';
    if (plus_sign) {
        figure.erase(0, 1);
    }
    if (kind == figure_kind::count) {
        // A count written as a decimal is its whole number when the fraction holds only zeros;
        // any other fraction would be part of a lot or a gram.
        if (const std::size_t point = figure.find('.'); point != std::string::npos) {
            // "2.00" has only zeros after the point at 1, so it becomes "2". "2.50" and "2." are
            // rejected.
            if (!is_plain_decimal(figure, false) ||
                figure.find_first_not_of('0', point + 1) != std::string::npos) {
                return false;
            }
            figure.erase(point);
        }
        if (figure.empty() || !std::all_of(figure.begin(), figure.end(), is_digit)) {
            return false;
        }
        // strtoll reports overflow only through errno, so errno is cleared first. "3000000000"
        // then fails the int limit.
        errno = 0;
        const long long value = std::strtoll(figure.c_str(), nullptr, 10);
        if (errno != 0 || value > std::numeric_limits<int>::max()) {
            return false;
        }
    } else {
        // After a "+" no "-" may follow, so "+-5" fails even for a signed_amount.
        if (!is_plain_decimal(figure, !plus_sign && kind == figure_kind::signed_amount)) {
            return false;
        }
        const double value = std::strtod(figure.c_str(), nullptr);
        if (!std::isfinite(value) || std::fabs(value) > largest_figure ||
            (kind == figure_kind::positive_rate && value <= 0)) {
            return false;
        }
    }
    // `plain` is written only on success, which lets it be `text` itself.
    plain = std::move(figure);
    return true;
}
