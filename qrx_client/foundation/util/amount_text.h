#pragma once

// Small helpers that the delivery pages use to show amounts, weights and whole numbers.

#include <string>

// The text before the first "."; "0" when the text starts with "."; the whole text without a
// point. No rounding: "-7.9" gives "-7".
std::string decimal_int_part(std::string text);

// The text followed by "元".
std::string append_yuan_unit(std::string text);

// The text followed by "克".
std::string append_gram_unit(std::string text);
