/*
 * Formats text into strings, trims and splits it, and reads numbers from it. string_format retries
 * vsnprintf with a doubling buffer, while assign_format measures the length first and then writes
 * once. split_string and split_tokens walk the text with repeated find calls, and to_int and
 * is_integer_text both parse with strtol. None of the functions keeps state, so they can be called
 * in any order.
 */
#include "qrx_client/foundation/util/string_util.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace {

// This is the first try's room, and each retry doubles it. A 3000-character result takes three
// calls: 1024 and 2048 are too small, and 4096 fits.
constexpr std::size_t initial_format_room = 1024;

}  // namespace

std::string string_format(const char* format, ...) {
    std::string result;
    for (std::size_t room = initial_format_room;; room *= 2) {
        // The extra byte is for the NUL that vsnprintf writes; the final resize drops it.
        result.resize(room + 1);
        va_list args;
        // va_start runs again on each pass because a va_list used by vsnprintf cannot be reused.
        va_start(args, format);
        const int length = std::vsnprintf(result.data(), room + 1, format, args);
        va_end(args);
        // A negative length is an error that no larger room can mend.
        if (length < 0) {
            throw std::system_error(errno, std::generic_category(), "string_format");
        }
        // length is the full size the text needs. When it exceeds room, the output was cut short
        // and the loop tries again with double the room.
        if (static_cast<std::size_t>(length) <= room) {
            result.resize(static_cast<std::size_t>(length));
            return result;
        }
    }
}

bool assign_format(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    // A copy of args is used to measure the length, which leaves args unused for the writing call
    // below.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // An empty result (zero) and an error (negative) both clear out and return false.
    if (length <= 0) {
        va_end(args);
        out.clear();
        return false;
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    text.resize(static_cast<std::size_t>(length));
    out = std::move(text);
    return true;
}

int split_string(const std::string& text, std::vector<std::string>& out,
                 const std::string& separator) {
    // An empty separator occurs nowhere, rather than everywhere.
    if (separator.empty() || text.find(separator) == std::string::npos) {
        return 0;
    }
    std::size_t start = 0;
    for (std::size_t found = text.find(separator); found != std::string::npos;
         found = text.find(separator, start)) {
        // Trace "a||b" with "|": the pieces are "a", then "" between the two separators, and after
        // the loop "b" is added.
        out.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    // A trailing separator leaves start at text.size(), so no empty last field is added: "a|"
    // gives only "a".
    if (start < text.size()) {
        out.push_back(text.substr(start));
    }
    // out is appended to and never cleared, so the count includes any pieces it already held.
    return static_cast<int>(out.size());
}

std::string trimmed(const std::string& text, const char* blanks) {
    const auto first = text.find_first_not_of(blanks);
    // An empty text, or one made only of blanks, gives the empty string.
    if (first == std::string::npos) {
        return {};
    }
    // find_last_not_of cannot return npos here because first already found a character that is not
    // a blank.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::vector<std::string> split_tokens(const std::string& text, const std::string& separators,
                                      int max_splits) {
    std::vector<std::string> pieces;
    std::size_t position = 0;
    int count = 0;
    std::size_t separator = 0;
    do {
        separator = text.find_first_of(separators, position);
        // separator equals position when a run starts right at position (a leading separator), or
        // when both are npos at the end. No piece is pushed in either case, but count still rises.
        if (separator != position) {
            const bool last =
                separator == std::string::npos || (max_splits != 0 && count == max_splits);
            if (last) {
                pieces.push_back(text.substr(position));
                break;
            }
            pieces.push_back(text.substr(position, separator - position));
        }
        // This skips the whole run of separators, so doubled separators give no empty piece. Once
        // position reaches npos it stays npos, and the loop ends.
        position = text.find_first_not_of(separators, separator);
        ++count;
    } while (separator != std::string::npos);
    return pieces;
}

int to_int(const std::string& text) {
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // On overflow strtol returns LONG_MAX or LONG_MIN. Where long is wider than int, the result is
    // held at int's limits here.
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

bool is_integer_text(const std::string& text) {
    // Comparing the printed number with the text, not only its length, keeps a lone "a" or
    // "-" (read as 0, printed as one character) from passing.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // 32 bytes hold any long in decimal, with its sign and the terminating NUL.
    char printed[32];
    std::snprintf(printed, sizeof printed, "%ld", value);
    return text == printed;
}
