#pragma once

// A click on one cell of a column tree as the user makes it: the cell scrolled into view when
// it lies beyond the shown width, the cursor moved there, then the button pressed and released
// over the tree's viewport.

#include "platform/ui/core/win_types.h"
#include "qrx_client/controls/lists/column_tree_ctrl.h"

namespace queries_test {

// The click; false, with nothing sent, when the row shows no rectangle. User-interface thread.
bool send_tree_cell_click(CColumnTreeCtrl& host, ui::HTREEITEM row, int column);

// The click in a test, which fails when the row shows no rectangle.
void click_tree_cell(CColumnTreeCtrl& host, ui::HTREEITEM row, int column);

}  // namespace queries_test
