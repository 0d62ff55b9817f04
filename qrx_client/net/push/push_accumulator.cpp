/*
 * Joins the bytes of successive reads and releases them at once when they end a record or grow too
 * large.
 */
#include "qrx_client/net/push/push_accumulator.h"

namespace {

// A hand-over carries more than this many bytes.
constexpr std::size_t HAND_OVER_MIN = 14;

}  // namespace

std::string push_accumulator::take(std::string_view piece) {
    if (piece == "wait") {
        return {};
    }
    text_.append(piece);
    const bool ends_record = !text_.empty() && text_.back() == '^';
    // A 10-byte piece ending in "^" is held. A 5-byte piece ending in "^" that follows makes 15
    // bytes, and all 15 go over, leaving the buffer empty.
    if ((ends_record && text_.size() > HAND_OVER_MIN) || text_.size() > HOLD_LIMIT) {
        return std::exchange(text_, std::string());
    }
    return {};
}
