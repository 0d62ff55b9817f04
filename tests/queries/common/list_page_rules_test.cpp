// The list pages' shared rules: the account root of a pair, rate texts, the sort state with
// its title markers, and the paging controls after a reply.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/queries/common/list_page_rules.h"

namespace {

TEST(ListPageRules, OnlyTheRenminbiMetalsGoUnderTheRenminbiRoot) {
    for (const char* pair : {"XAUCNY", "XAGCNY"}) {
        EXPECT_TRUE(is_cny_pair(pair)) << pair;
    }
    // The match is exact: lower case, a trailing space, the empty text and pairs without CNY all
    // give false.
    for (const char* pair : {"XAUUSD", "EURUSD", "USDJPY", "xaucny", "XAUCNY ", ""}) {
        EXPECT_FALSE(is_cny_pair(pair)) << pair;
    }
}

TEST(ListPageRules, RatesArePrintedWithTheProductsDecimals) {
    // The decimals are written into a printf-style format, so 2 gives "%.2f".
    EXPECT_EQ(rate_format(2), "%.2f");
    EXPECT_EQ(rate_format(4), "%.4f");
    struct rate_case {
        int decimals;
        std::string value, shown;
    };
    for (const rate_case& c :
         {rate_case{2, "1923.456", "1923.46"}, rate_case{4, "1.09251", "1.0925"},
          rate_case{4, "0", "0.0000"}, rate_case{2, "abc", "0.00"}}) {
        EXPECT_EQ(format_rate_text(rate_format(c.decimals), c.value), c.shown) << c.value;
    }
    EXPECT_EQ(format_rate_text("", "1.0925"), "") << "no product record: an empty cell";
    EXPECT_EQ(format_rate_text("%.4f", ""), "") << "a blank rate: an empty cell, not 0.0000";
}

// A rate text is the whole of what its format wrote and nothing more, however long.
TEST(ListPageRules, ARateTextOfAnyLengthIsWhatItsFormatWrote) {
    // At 300 or 5000 decimals the text runs to hundreds or thousands of characters. Comparing it
    // with `string_format` of the parsed value shows it is neither cut short nor padded.
    for (int decimals : {62, 300, 5000}) {
        for (const char* value : {"144.12", "90071992547409.92"}) {
            const std::string shown = format_rate_text(rate_format(decimals), value);
            EXPECT_EQ(shown, string_format("%.*f", decimals, std::strtod(value, nullptr)))
                << value << " with " << decimals;
        }
    }
}

TEST(ListPageRules, ClicksOnAColumnGoDescendingAscendingDescendingAndAnotherStartsDescending) {
    // The default state is column 1, descending, and no title starts with a marker.
    sort_state state;  // after a refill: column 1, descending
    std::vector<std::string> titles{"挂单流水号", "挂单时间", "挂单方式"};
    const auto click = [&](int column) {
        const int old = state.column;
        state = next_sort(state, column);
        // The old column's marker is removed before the new one is added, so a second click on the
        // same column swaps its marker instead of adding a second one. On the first click the old
        // column is 1, whose title has no marker, and it stays unchanged.
        titles[old] = title_without_marker(titles[old]);
        titles[column] = title_with_marker(titles[column], state.ascending);
    };
    click(0);
    EXPECT_EQ(titles[0], "挂单流水号▼");
    click(0);
    EXPECT_EQ(titles[0], "挂单流水号▲");
    click(0);
    EXPECT_EQ(titles[0], "挂单流水号▼");
    // Another column starts descending, and the previous column loses its marker.
    click(2);
    EXPECT_EQ(titles[0], "挂单流水号");
    EXPECT_EQ(titles[2], "挂单方式▼");
    EXPECT_FALSE(state.ascending);
    EXPECT_EQ(titles[1], "挂单时间");

    sort_state fresh;
    // The fresh state is already column 1 descending, so a click on column 1 turns it ascending.
    EXPECT_TRUE(next_sort(fresh, 1).ascending) << "after a refill column 1 sorts ascending first";
}

TEST(ListPageRules, AMarkerAtTheFirstPositionIsNoMarker) {
    EXPECT_EQ(title_without_marker("挂单时间▲"), "挂单时间");
    EXPECT_EQ(title_without_marker("挂单时间▼"), "挂单时间");
    // A marker is removed only after some other text, so a title that is only "▲" is left as it
    // is.
    EXPECT_EQ(title_without_marker("▲"), "▲");
    EXPECT_EQ(title_without_marker("挂单时间"), "挂单时间");
    EXPECT_EQ(title_with_marker("▲", false), "▲▼") << "position 0 kept, the new marker added";
}

TEST(ListPageRules, PagingControlsFollowTheTotal) {
    struct paging_case {
        int total, size, current;
        int last;
        std::string count;
        std::size_t items;
        bool box, back, forward;
    };
    // `last` is the zero-based index of the last page and `count` is the page count rounded up.
    // For example, 101 records at 50 per page gives 3 pages, with `last` 2; back is enabled when
    // `current` > 0 and forward when `current` < `last`. A total of 0 gives no box items and a
    // disabled box.
    const std::vector<paging_case> cases{
        {0, 50, 0, 0, "共0页", 0, false, false, false},
        {43, 50, 0, 0, "共1页", 1, true, false, false},
        {50, 50, 0, 0, "共1页", 1, true, false, false},
        {51, 50, 0, 1, "共2页", 2, true, false, true},
        {51, 50, 1, 1, "共2页", 2, true, true, false},
        {100, 50, 0, 1, "共2页", 2, true, false, true},
        {101, 50, 1, 2, "共3页", 3, true, true, true},
        {20, 20, 0, 0, "共1页", 1, true, false, false},
        {21, 20, 0, 1, "共2页", 2, true, false, true},
    };
    for (const paging_case& c : cases) {
        const paging_view view = paging_of(c.total, c.size, c.current);
        const std::string what = std::to_string(c.total) + "/" + std::to_string(c.size) + " page " +
                                 std::to_string(c.current);
        EXPECT_EQ(view.last_page, c.last) << what;
        EXPECT_EQ(view.count_text, c.count) << what;
        // This is an ASSERT because `front()` and `back()` below need a non-empty list.
        ASSERT_EQ(view.box_items.size(), c.items) << what;
        if (c.items > 0) {
            EXPECT_EQ(view.box_items.front(), "1") << what;
            EXPECT_EQ(view.box_items.back(), std::to_string(c.items)) << what;
        }
        EXPECT_EQ(view.box_enabled, c.box) << what;
        EXPECT_EQ(view.first_and_previous, c.back) << what;
        EXPECT_EQ(view.next_and_last, c.forward) << what;
    }
}

}  // namespace
