#pragma once

// The font the list pages give their trees: the main frame's font description (宋体, 14
// pixels, normal weight, GB2312). Each page keeps its own font object made from it.

#include "platform/gdi/gdi_objects.h"

// Makes `font` with the list pages' description; false when it could not be made.
bool create_list_page_font(ui::CFont& font);
