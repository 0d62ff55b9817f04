#include "qrx_client/prices/pushed_text_frames.h"

#include "qrx_client/foundation/util/string_util.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr std::size_t date_length = 8;
// The date and the product code in front of the first "|" of a frame.
constexpr std::size_t frame_head = 14;
constexpr const char* keep_alive = "wait";

// Whether the text's "|" at `bar` closes a frame head: 8 date digits 14 characters before it,
// and no other "|" in between.
bool starts_frame(const std::string& text, std::size_t bar) {
    if (bar < frame_head)
        return false;
    const std::size_t bar_before = text.rfind('|', bar - 1);
    if (bar_before != std::string::npos && bar_before >= bar - frame_head)
        return false;
    return is_integer_text(text.substr(bar - frame_head, date_length));
}

// Where the first frame of the text starts, or npos.
std::size_t first_frame_start(const std::string& text) {
    std::size_t bar = text.find('|');
    while (bar != std::string::npos && !starts_frame(text, bar))
        bar = text.find('|', bar + 1);
    return bar == std::string::npos ? bar : bar - frame_head;
}

// The longest code the product table holds.
constexpr std::size_t longest_code = 20;
// The smallest 8-digit number: a date with a sign or a leading zero is no trading date.
constexpr int first_date = 10000000;

bool is_ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Digits with at most one "." among them: what the quote server writes. Signs, exponents,
// blanks, "nan" and "inf" are not prices.
bool is_plain_decimal(const std::string& text) {
    const std::size_t point = text.find('.');
    if (text.empty() || text == "." ||
        (point != std::string::npos && text.find('.', point + 1) != std::string::npos))
        return false;
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

bool is_grid_price(const std::string& text) {
    if (!is_plain_decimal(text))
        return false;
    const double value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value) && value < largest_pushed_price;
}

// A bid or ask the bank writes for a product it cannot quote: nothing, or a number below 0.
bool is_side_without_price(const std::string& text) {
    return text.empty() || (text.front() == '-' && is_grid_price(text.substr(1)));
}

// The fields of a record in their places, empty ones kept; none when the record cannot be read
// by its places. An empty bid or ask is the bank's word that it has no price; any other field
// empty among the first six leaves the record unread, as reading the fields that are there
// would take each from its neighbour's place.
std::vector<std::string> fields_in_place(const std::string& piece) {
    std::vector<std::string> fields;
    split_string(piece, fields, "|");
    if (fields.size() < 6)
        return {};
    constexpr std::size_t code = 0, high = 3, low = 4, trend = 5;
    for (const std::size_t place : {code, high, low, trend}) {
        if (fields[place].empty())
            return {};
    }
    return fields;
}

}  // namespace

pushed_record_fault fault_of(const pushed_record& record) {
    if (record.date < first_date)
        return pushed_record_fault::date;
    if (record.code.empty() || record.code.size() > longest_code ||
        !std::all_of(record.code.begin(), record.code.end(), is_ascii_alnum))
        return pushed_record_fault::code;
    for (const std::string* side : {&record.sell, &record.buy}) {
        if (!is_grid_price(*side) && !is_side_without_price(*side))
            return pushed_record_fault::price;
    }
    for (const std::string* price : {&record.high, &record.low}) {
        if (!is_grid_price(*price))
            return pushed_record_fault::price;
    }
    return pushed_record_fault::none;
}

bool pushed_sides_priced(const pushed_record& record) {
    return is_grid_price(record.sell) && is_grid_price(record.buy);
}

pushed_prices prices_of(const pushed_record& record) {
    return {std::strtod(record.sell.c_str(), nullptr), std::strtod(record.buy.c_str(), nullptr),
            std::strtod(record.high.c_str(), nullptr), std::strtod(record.low.c_str(), nullptr)};
}

int price_text_decimals(const std::string& price) {
    const std::size_t point = price.find('.');
    if (point == std::string::npos)
        return static_cast<int>(price.size());
    return static_cast<int>(price.size() - point - 1);
}

std::vector<pushed_record> split_pushed_text(const std::string& text) {
    std::vector<pushed_record> records;
    const std::size_t start = first_frame_start(text);
    const std::size_t end = text.rfind('^');
    if (start == std::string::npos || end == std::string::npos || end < start)
        return records;

    int date = 0;
    for (std::string piece : split_tokens(text.substr(start, end - start), "^", 0)) {
        if (piece.starts_with(keep_alive))
            piece.erase(0, std::char_traits<char>::length(keep_alive));
        const std::size_t bar = piece.find('|');
        if (bar != std::string::npos && starts_frame(piece, bar)) {
            date = std::atoi(piece.substr(bar - frame_head, date_length).c_str());
            piece.erase(0, bar - (frame_head - date_length));
        }
        const std::vector<std::string> fields = fields_in_place(piece);
        if (fields.empty())
            continue;
        records.push_back({date, fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]});
    }
    return records;
}
