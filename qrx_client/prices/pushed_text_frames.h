#pragma once

// The quote records of one text that the push channel handed over. The channel cuts the
// stream wherever a read ended, so one text may hold reply headers, a partial frame, several
// frames or the keep-alive word glued to a frame; each record keeps the trading date of the
// frame it belongs to.
//
// Stateless; any thread may call it.

#include <string>
#include <vector>

// One quote record: the product code and the price texts as the server wrote them.
struct pushed_record {
    int date = 0;  // YYYYMMDD of the frame
    std::string code;
    std::string sell;
    std::string buy;
    std::string high;
    std::string low;
    std::string trend;
};

// The records of `text` in order. A frame is an 8-digit date followed at once by a 6-character
// code and its "|"; anything before the first frame and after the last "^" is skipped, and a
// record that starts a further frame (after the keep-alive "wait" or not) takes that frame's
// date. A record is read by the places of its fields (code, bid, ask, high, low, trend): one
// with fewer than six, or with an empty code, high, low or trend, is left out; one whose bid,
// ask or both are empty reads as that product's record, with an empty price. Empty when the
// text holds no frame.
std::vector<pushed_record> split_pushed_text(const std::string& text);

// What makes a record unfit to store: a trading date that is not 8 digits (a sign, or no
// frame date at all), a code that is not plain letters and digits (an embedded NUL, a stray
// separator), or a price that is not a plain decimal number on the price grid. A bid or ask
// that is empty or a negative number on the grid is no fault: the bank says by it that it has
// no price for the product (pushed_sides_priced).
enum class pushed_record_fault { none, date, code, price };

// The four prices of a record read as numbers.
struct pushed_prices {
    double sell = 0;
    double buy = 0;
    double high = 0;
    double low = 0;
};

// The largest price a record may carry: far above any product's quote, and small enough that
// 10000 times it, spread included, is exact in 64-bit integers.
inline constexpr double largest_pushed_price = 1e9;

// A record's first fault, or none.
pushed_record_fault fault_of(const pushed_record& record);
// Whether a record without a fault carries both its bid and ask as numbers not below 0;
// otherwise its product has no price.
bool pushed_sides_priced(const pushed_record& record);
// The prices of a record without a fault whose sides are priced.
pushed_prices prices_of(const pushed_record& record);

// The number of decimals a price text carries: the characters after its first "."; a text
// without "." counts whole.
int price_text_decimals(const std::string& price);
