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
// date. Records with fewer than six non-empty fields are left out. Empty when the text holds
// no frame.
std::vector<pushed_record> split_pushed_text(const std::string& text);

// The number of decimals a price text carries: the characters after its first "."; a text
// without "." counts whole.
int price_text_decimals(const std::string& price);
