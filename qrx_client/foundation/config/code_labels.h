#pragma once

// The server's one-letter codes for customer levels and account states and the labels the
// screens show for them. Any thread may call them.

#include <string>

// to_label: "A", "B", "C" -> "普通客户", "至尊客户", "白金客户"; otherwise the labels back to
// their codes. Any other text comes back unchanged.
std::string customer_level_label(const std::string& value, bool to_label);

// The same for "N" "正常", "D" "销户" and "E" "无此账户".
std::string account_status_label(const std::string& value, bool to_label);
