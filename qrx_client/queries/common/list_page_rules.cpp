/*
 * Holds window-free rules for the list pages. Each function works only on its arguments and the
 * two marker strings. The sort functions pair up: next_sort gives the new column and direction,
 * and title_with_marker then relabels that column's header. paging_of turns a reply's row count
 * into the whole state of the paging controls.
 */
#include "qrx_client/queries/common/list_page_rules.h"

#include <cstdio>
#include <cstdlib>

#include "qrx_client/foundation/util/string_util.h"

namespace {

// Both markers must have the same byte length, because title_without_marker strips
// marker_up.size() bytes whichever marker it found.
const std::string marker_up = "▲";
const std::string marker_down = "▼";

}  // namespace

bool is_cny_pair(const std::string& pair) { return pair == "XAGCNY" || pair == "XAUCNY"; }

std::string rate_format(int decimals) {
    char format[16];
    // Passing '%' and 'f' as characters keeps the pattern free of escapes. For example, 4 gives
    // "%.4f". Even the longest int fits in the 16 bytes.
    std::snprintf(format, sizeof format, "%c.%d%c", '%', decimals, 'f');
    return format;
}

std::string format_rate_text(const std::string& format, const std::string& value) {
    if (format.empty() || value.empty()) {
        return {};
    }
    std::string text;
    // strtod reads the leading number of the value and gives 0 when the value has none.
    assign_format(text, format.c_str(), std::strtod(value.c_str(), nullptr));
    return text;
}

// For example, from {3, false} a click on 3 gives {3, true}, and a click on 5 gives {5, false}.
sort_state next_sort(const sort_state& current, int clicked) {
    if (clicked == current.column) {
        return {clicked, !current.ascending};
    }
    return {clicked, false};
}

std::string title_without_marker(const std::string& title) {
    const auto up = title.find(marker_up);
    const auto down = title.find(marker_down);
    // A marker found at position 0 does not count, so a title that is only a marker stays as it
    // is.
    const bool marked =
        (up != std::string::npos && up > 0) || (down != std::string::npos && down > 0);
    if (!marked) {
        return title;
    }
    // The marker is the title's last character, two bytes in the client's text.
    return title.substr(0, title.size() - marker_up.size());
}

std::string title_with_marker(const std::string& title, bool ascending) {
    return title_without_marker(title) + (ascending ? marker_up : marker_down);
}

paging_view paging_of(int total, int page_size, int current) {
    paging_view view;
    // Worked examples with a page size of 20: 40 rows give 2, and because 40 divides evenly this
    // drops to 1, so the text is "共2页" and the items are "1","2". 41 rows give 2, so the text is
    // "共3页". 0 rows give 0 and "共0页".
    view.last_page = total / page_size;
    if (total != 0 && total % page_size == 0) {
        --view.last_page;
    }
    char count[32];
    std::snprintf(count, sizeof count, "共%d页", total == 0 ? 0 : view.last_page + 1);
    view.count_text = count;
    if (total != 0) {
        for (int page = 1; page <= view.last_page + 1; ++page) {
            view.box_items.push_back(std::to_string(page));
        }
        view.box_enabled = true;
    }
    view.first_and_previous = current != 0;
    // With no rows, last_page is 0, so next and last stay enabled only when current is not 0.
    view.next_and_last = current != view.last_page;
    return view;
}
