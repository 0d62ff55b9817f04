#include "qrx_client/queries/common/list_page_rules.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

const std::string marker_up = "▲";
const std::string marker_down = "▼";

std::string printf_text(const char* format, double value) {
    char text[64];
    const int length = std::snprintf(text, sizeof text, format, value);
    return length > 0 ? std::string(text, static_cast<std::size_t>(length)) : std::string();
}

// Beyond 2^53 hundredths a double no longer holds every cent.
constexpr double largest_figure = 9007199254740992.0 / 100;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// [-]digits[.digits]
bool is_plain_decimal(const std::string& text, bool signed_allowed) {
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

bool is_record_figure(const std::string& text, figure_kind kind) {
    if (kind == figure_kind::count) {
        if (text.empty() || !std::all_of(text.begin(), text.end(), is_digit)) {
            return false;
        }
        errno = 0;
        const long long value = std::strtoll(text.c_str(), nullptr, 10);
        return errno == 0 && value <= std::numeric_limits<int>::max();
    }
    if (!is_plain_decimal(text, kind == figure_kind::signed_amount)) {
        return false;
    }
    const double value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value) && std::fabs(value) <= largest_figure;
}

bool are_record_figures(std::initializer_list<std::pair<const std::string&, figure_kind>> figures) {
    return std::all_of(figures.begin(), figures.end(), [](const auto& figure) {
        return is_record_figure(figure.first, figure.second);
    });
}

bool is_cny_pair(const std::string& pair) { return pair == "XAGCNY" || pair == "XAUCNY"; }

std::string rate_format(int decimals) {
    char format[16];
    std::snprintf(format, sizeof format, "%c.%d%c", '%', decimals, 'f');
    return format;
}

std::string format_rate_text(const std::string& format, const std::string& value) {
    if (format.empty()) {
        return {};
    }
    return printf_text(format.c_str(), std::strtod(value.c_str(), nullptr));
}

sort_state next_sort(const sort_state& current, int clicked) {
    if (clicked == current.column) {
        return {clicked, !current.ascending};
    }
    return {clicked, false};
}

std::string title_without_marker(const std::string& title) {
    const auto up = title.find(marker_up);
    const auto down = title.find(marker_down);
    const bool marked =
        (up != std::string::npos && up > 0) || (down != std::string::npos && down > 0);
    if (!marked) {
        return title;
    }
    // The marker is the title's last character, two bytes in the client's text.
    return title.substr(0, title.size() - marker_up.size());
}

std::string title_with_marker(const std::string& title, bool ascending) {
    return title_without_marker(title) + (ascending ? marker_up : marker_down);
}

paging_view paging_of(int total, int page_size, int current) {
    paging_view view;
    view.last_page = total / page_size;
    if (total != 0 && total % page_size == 0) {
        --view.last_page;
    }
    char count[32];
    std::snprintf(count, sizeof count, "共%d页", total == 0 ? 0 : view.last_page + 1);
    view.count_text = count;
    if (total != 0) {
        for (int page = 1; page <= view.last_page + 1; ++page) {
            view.box_items.push_back(std::to_string(page));
        }
        view.box_enabled = true;
    }
    view.first_and_previous = current != 0;
    view.next_and_last = current != view.last_page;
    return view;
}
