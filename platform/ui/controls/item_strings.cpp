/*
 * Finds where a string belongs in a sorted list and where an exact match is. Each string is
 * fetched by index through a callback, so neither function holds the list.
 */
#include "platform/ui/controls/item_strings.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/ui/core/gbk_text.h"

namespace ui {
namespace {

// ASCII bytes are lowered; bytes of 0x80 and up, the parts of GBK double-byte characters, stay as
// they are.
std::string sort_key(const QString& text) {
    std::string bytes = qstring_to_gbk(text);
    for (char& c : bytes) {
        if (static_cast<unsigned char>(c) < 0x80) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    return bytes;
}

}  // namespace

int sorted_position(int count, const std::function<QString(int)>& item, const QString& text) {
    const std::string key = sort_key(text);
    int low = 0;
    int high = count;
    while (low < high) {
        const int mid = low + (high - low) / 2;
        // An upper bound: equal keys move low past them. Example: keys a, b, b, c and the text "B"
        // give 3.
        if (sort_key(item(mid)) <= key) {
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    return low;
}

int find_exact(int count, const std::function<QString(int)>& item, int start, const QString& text) {
    if (count <= 0) {
        return -1;
    }
    // Example: count 4 and start 2 check 3, 0, 1, 2 in that order.
    const int first = start < 0 || start >= count ? 0 : start + 1;
    for (int n = 0; n < count; ++n) {
        const int i = (first + n) % count;
        if (item(i).compare(text, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

}  // namespace ui
