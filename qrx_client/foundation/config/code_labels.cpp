/*
 * Translates between the server's codes and their display labels using small tables that refer to
 * shared constants. Each table is scanned in order in the direction to_label picks, and a value
 * that matches no entry comes back unchanged.
 */
#include "qrx_client/foundation/config/code_labels.h"

#include <array>
#include <functional>

#include "qrx_client/foundation/texts/shared_constants.h"

namespace {

struct code_label {
    // Holds references to the constants instead of copies.
    std::reference_wrapper<const std::string> code;
    std::reference_wrapper<const std::string> label;
};

template <std::size_t N>
std::string translate(const std::array<code_label, N>& table, const std::string& value,
                      bool to_label) {
    // The first match wins, so if a code or label repeats, the earlier entry is used.
    for (const code_label& entry : table) {
        const std::string& from = to_label ? entry.code.get() : entry.label.get();
        if (value == from) {
            return to_label ? entry.label.get() : entry.code.get();
        }
    }
    return value;
}

}  // namespace

std::string customer_level_label(const std::string& value, bool to_label) {
    // Rebuilt on every call.
    const std::array<code_label, 3> levels = {{
        {CUSTOMER_LEVEL_A, CUSTOMER_LEVEL_A_LABEL},
        {CUSTOMER_LEVEL_B, CUSTOMER_LEVEL_B_LABEL},
        {CUSTOMER_LEVEL_C, CUSTOMER_LEVEL_C_LABEL},
    }};
    return translate(levels, value, to_label);
}

std::string account_status_label(const std::string& value, bool to_label) {
    const std::array<code_label, 3> states = {{
        {ACCOUNT_STATUS_NORMAL, ACCOUNT_STATUS_NORMAL_LABEL},
        {ACCOUNT_STATUS_CLOSED, ACCOUNT_STATUS_CLOSED_LABEL},
        {ACCOUNT_STATUS_NONE, ACCOUNT_STATUS_NONE_LABEL},
    }};
    return translate(states, value, to_label);
}
