#pragma once

// Messages the list controls send to their parent dialog.

#include "platform/ui/core/win_messages.h"

// A header item of a column tree was clicked: wParam the header's control id, lParam the
// header's NMHEADER (iItem: the column).
inline constexpr ui::UINT WM_COLUMNTREE_HEADERCLICK = ui::WM_USER + 15;
// A link of a link list was pressed: wParam the row, lParam the column.
inline constexpr ui::UINT WM_LINKLIST_CLICK = ui::WM_USER + 16;
