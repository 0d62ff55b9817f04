#pragma once

// The lots and tolerance points an order of a product starts with: the customer's own for
// "XAUCNY" and "XAGCNY", the common ones for every other product.

#include <string>

struct cfg_values;

struct product_trade_defaults {
    std::string lots;
    std::string points;
};

product_trade_defaults trade_defaults_of(const std::string& code, const cfg_values& values);
