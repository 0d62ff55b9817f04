#pragma once

// A click on one cell of a column tree as the user makes it: the cursor moved there, then
// the button pressed and released over the tree's viewport.

#include "platform/ui/win_types.h"
#include "qrx_client/controls/column_tree_ctrl.h"

namespace queries_test {

void click_tree_cell(CColumnTreeCtrl& host, ui::HTREEITEM row, int column);

}  // namespace queries_test
