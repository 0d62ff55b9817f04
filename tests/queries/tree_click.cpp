/*
 * Makes the cell click an assertion that fails when the row shows no rectangle.
 */
#include "tests/queries/tree_click.h"

#include <gtest/gtest.h>

namespace queries_test {

void click_tree_cell(CColumnTreeCtrl& host, ui::HTREEITEM row, int column) {
    ASSERT_TRUE(send_tree_cell_click(host, row, column));
}

}  // namespace queries_test
