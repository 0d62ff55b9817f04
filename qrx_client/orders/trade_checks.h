#pragma once

// The checks every trade dialog runs before it sends, each with the dialog's own catalogue
// codes: the trading gate, the product's quote, the lots and the tolerance points. Each
// returns true when the input passes; otherwise false with `message`, the prefixed catalogue
// text the dialog shows, its "%s" or "%d" filled in.
//
// Any thread (the dialogs run them on their workers).

#include <array>
#include <string>

#include "qrx_client/orders/order_frame.h"

// White space cut from both ends: what a lots or points field's text is checked and sent as.
std::string trimmed_field(const std::string& text);

// The prefixed catalogue text of `code` with `number` in place of its "%d".
std::string catalogue_with_number(const char* code, long long number);

// Both connections up. "系统异常" (no prefix) while no main frame exists, else the frame's
// "0201", "0202" or "0203".
bool check_trade_gate(order_frame& frame, std::string& message);

// The product has a store whose first quote has arrived (else `no_quote_code` naming the
// product) with both prices above 0 (else "2501" naming it). `quote` receives the one reading
// checked.
bool check_quote(order_frame& frame, const std::string& code, const char* no_quote_code,
                 std::string& message, priced_quote& quote);

// The rate a trade at the current price sends: `shown`, the rate the pushed prices left for its
// label, or, while that is no price above 0 (a quote that reached the record before the label,
// or one pushed at 0), the checked quote's price of the side it deals at.
std::string dealing_rate(const std::string& shown, const priced_quote& quote, bool sells);

// The lots field's trimmed text: empty, not digits, 0, above the session's most lots (the
// fourth code, with the maximum), in `codes`' order. The maximum itself passes.
bool check_lots(const std::string& lots, const std::array<const char*, 4>& codes,
                std::string& message);

// The tolerance points' trimmed text: empty, not digits, above the session's most points (the
// third code, with the maximum). 0 passes.
bool check_points(const std::string& points, const std::array<const char*, 3>& codes,
                  std::string& message);

// The trigger rate of a new or moved pending open order against the live price of its side
// (`reference`): never that price itself (`equal_code`), and inside the pending band on its
// side of it, both ends included (else `band_code` naming that band with `decimals` places).
bool check_open_trigger(const std::string& code, double rate, double reference, int decimals,
                        const char* equal_code, const char* band_code, std::string& message);

// A buy below or a sell above the current price waits as a limit (the take-profit slot); the
// others wait as a stop.
bool is_limit_trigger(double rate, double reference, bool buy);
