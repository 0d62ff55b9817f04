// What the quote push channel sends: its normal stream or one of the faults a test asks for.
// Apart from the channel so that the server's options can name it without its networking.
#pragma once

#include <optional>
#include <string>

namespace qrx::testserver {

enum class push_mode { normal, stall, garbage, drop };
std::optional<push_mode> parse_push_mode(const std::string& name);

}  // namespace qrx::testserver
