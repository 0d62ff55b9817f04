#pragma once

// Pending orders as the dialogs send and log them: a plain pending open order ("开仓挂单")
// checked and sent, and the fields of the success log lines.
//
// Any thread (the dialogs run them on their workers).

#include <functional>
#include <string>
#include <vector>

#include <json/value.h>

#include "qrx_client/orders/order_frame.h"

// After the gate: the product's quote ("0802" / "2501"), the trigger `rate` against the live
// price of the side (a sell's sell price, a buy's buy price: "0803" on it, "0804" outside the
// pending band on its side), the trimmed `lots` ("0805"-"0808"), then "/orOpen.do" with the
// rate as "%f" in payOffRate for a limit (a buy below or a sell above the price) or in
// loseRate for a stop, the other "0". Empty with the first failing check's message; else the
// operation, which sends when called with the reply to fill.
std::function<bool(Json::Value&)> open_order_operation(order_frame& frame, const std::string& code,
                                                       bool sell, double rate,
                                                       const std::string& lots,
                                                       std::string& message);

// The side word of an order's success log line: "买" when the reply's "MMFX" is "买", else
// "卖".
std::string order_side_word(const Json::Value& reply);

// The fields of an accepted plain pending open order's log line: the pair, the side word, the
// trigger rate ("YLHL" when it reads as a number above 0, else "ZSHL"), the lots and the order
// number.
std::vector<std::string> open_order_log_fields(const Json::Value& reply);

// The fields of an accepted modification's log line: the pair, "MMFX", the first leg's rate
// ("DYYLHL" when it reads as a number above 0, else "DYZSHL"), the second leg's take-profit
// and stop-loss, the lots and the order number.
std::vector<std::string> modify_log_fields(const Json::Value& reply);
