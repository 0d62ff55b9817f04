#pragma once

// Prices, rates and quantities as the order screens show and send them: rounding to a number
// of decimals, the decimals of each rate, and reading numbers out of texts.
//
// Numbers are printed and read in the C library's current numeric locale; the client keeps
// it at "C" so that the server always sees a decimal point.
//
// Stateless; any thread may call them.

#include <string>

// What a screen shows for a figure that is not a finite number (a value computed from data
// out of range): no digits at all, as a panel without data shows.
inline constexpr const char* no_figure_text = "--";

// The value rounded half away from zero to `digits` decimals and printed with that many
// (1.23456 with 4 gives "1.2346", -2.5 with 0 gives "-3"). Negative decimals give 0. A value
// that is not a finite number gives no_figure_text. Returns out.
std::string& format_price(std::string& out, double value, int digits);

// The figure a text of format_price shows: not a number for no_figure_text, else to_double.
double figure_value(const std::string& text);

// An amount of money as the screens print it: format_price with 2 decimals.
std::string format_money(double value);

// The most decimals a rate text shows.
inline constexpr int max_rate_decimals = 10;

// The decimals a product's rate texts show: its record's, held to 0..max_rate_decimals. The
// record's count comes from a pushed price text or a stored record and may be any int.
int rate_decimals(int record_decimals);

// The value printed by printf's "%.Nf" with N = `decimals` (as the price screens show a
// product's prices, with rate_decimals of the product's decimals).
std::string fixed_point_text(double value, int decimals);

// The rate text read as a number and printed with the decimals the server takes for the pair:
// 2 for the yen pairs and "XAUUSD", 4 for every other product. Returns out.
std::string& format_rate(std::string& out, const std::string& pair, const std::string& rate_text);

// True when the whole value is one or more of the digits 0 to 9.
bool is_digits(const std::string& value);

// The leading number of the text as the C library reads it (blanks skipped); 0 when the text
// starts with no number.
double to_double(const std::string& text);
