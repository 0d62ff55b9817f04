#pragma once

// What the client reads as a figure of a server record (a list row, an account's funds): the
// server writes plain decimals, and a record the client computes with must hold them. Also the
// currency codes that name an account or make up a currency pair.
//
// Stateless; any thread may call them.

#include <string>

// A currency of a pair ("DYHB", "DEHB") or of an account ("BZ"): three ASCII letters.
bool is_currency_code(const std::string& text);

// What a figure of a record stands for, and so which texts are one. A figure is a plain decimal
// that banks may pad with spaces or lead with "+"; a text with an exponent, a blank, "nan" or
// "inf", or one beyond what a double keeps to the cent, is no figure, and neither is a "-"
// where the figure cannot be negative.
enum class figure_kind {
    rate,           // a price or a rate; "0" where a slot that does not apply travels as 0
    positive_rate,  // a rate the client computes with (an open rate, an open trigger): above 0
    amount,         // money, a weight
    signed_amount,  // a balance, a profit or an interest: either sign
    count,          // lots, a weight in grams, a number of records: a whole number of an int,
                    // which a bank may write with a fraction of zeros ("2.00", "1000.0")
};
// The figure `text` stands for as its plain decimal into `plain`, without the padding and the
// "+" ("+5" gives "5", " 0.00 " gives "0.00"), and a count without its fraction of zeros
// ("2.00" gives "2"), so that what a record shows and what it computes with are the same
// number; false, leaving `plain` alone, when `text` is no figure of `kind`. `plain` may be
// `text` itself.
bool read_record_figure(const std::string& text, figure_kind kind, std::string& plain);
