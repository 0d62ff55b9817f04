#include "qrx_client/net/push/push_accumulator.h"

namespace {

// A hand-over carries more than this many bytes.
constexpr std::size_t HAND_OVER_MIN = 14;

}  // namespace

std::string push_accumulator::take(std::string_view piece)
{
    if (piece == "wait") {
        return {};
    }
    text_.append(piece);
    const std::size_t last_end = text_.rfind('^');
    if (last_end != std::string::npos && last_end + 1 > HAND_OVER_MIN) {
        std::string complete = text_.substr(0, last_end + 1);
        text_.erase(0, last_end + 1);
        return complete;
    }
    if (text_.size() > HOLD_LIMIT) {
        return std::exchange(text_, std::string());
    }
    return {};
}
