#pragma once

// The rules the list pages share that need no window: which account root a currency pair goes
// under, how rates are printed with a product's decimals, the header-click sort state and its
// title markers, and the paging controls' state after a reply.

#include <string>
#include <vector>

#include "qrx_client/foundation/config/record_figures.h"

inline constexpr const char* ROOT_CNY = "人民币账户";
inline constexpr const char* ROOT_USD = "美元账户";

// "XAUCNY" and "XAGCNY" go under 人民币账户, every other pair under 美元账户.
bool is_cny_pair(const std::string& pair);

// The format text of a rate with `decimals` decimals ("%.2f" for 2).
std::string rate_format(int decimals);
// `value` read as a number and printed with `format`; "" for an empty format (the product
// table has no record of the pair) and for an empty value (a rate the record leaves blank).
std::string format_rate_text(const std::string& format, const std::string& value);

// Header-click sorting: which column the rows are in and in which direction.
struct sort_state {
    int column = 1;
    bool ascending = false;
};
// The state after a click on `clicked`: the same column flips its direction, another starts
// descending.
sort_state next_sort(const sort_state& current, int clicked);

// The title without its sort marker ("▲" or "▼" appended); a marker at the first position is
// not taken for one and stays.
std::string title_without_marker(const std::string& title);
// The title with the marker of `ascending` in place of any it had.
std::string title_with_marker(const std::string& title, bool ascending);

// What the paging controls show after a reply of `total` rows, on page `current`.
struct paging_view {
    int last_page = 0;                   // zero-based
    std::string count_text;              // "共%d页"
    std::vector<std::string> box_items;  // "1" .. last page + 1; none for no rows
    bool box_enabled = false;
    bool first_and_previous = false;  // 首页, 上一页
    bool next_and_last = false;       // 下一页, 末页
};
paging_view paging_of(int total, int page_size, int current);
