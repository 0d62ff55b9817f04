#pragma once

// The GET that subscribes a quote connection to the price topics. The server checks the
// request byte for byte, so its shape (the values unencoded, the old browser's User-Agent,
// "Connection:close" without a blank) stays exactly as the server expects it.

#include <cstddef>
#include <cstdint>
#include <string>

// The request fits a 1,024-byte buffer with its NUL.
constexpr std::size_t SUBSCRIPTION_MAX_LENGTH = 1023;

// True when the login number may go into the request line unencoded: one or more ASCII
// letters and digits, nothing that could end or reshape the line or the query.
bool is_subscription_login_no(const std::string& login_no);

// The session identifier: the login number followed by the time as decimal seconds.
std::string subscription_session_id(const std::string& login_no, std::int32_t now);

// The request for the session identifier and the quote host, cut at SUBSCRIPTION_MAX_LENGTH.
// The caller has checked both values.
std::string subscription_request(const std::string& session_id, const std::string& host);
