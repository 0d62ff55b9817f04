#pragma once

// Window shapes: the rounded rectangle the skinned windows are cut to.

#include <QRegion>

#include "platform/ui/core/win_types.h"

namespace ui {

// The pixels of `rect` (right and bottom exclusive) inside a rectangle whose corners are
// quarter ellipses of `ellipse_width` x `ellipse_height`, without anti-aliasing: a 5 x 5
// corner leaves out the outermost corner pixel.
QRegion round_rect_region(const RECT& rect, int ellipse_width, int ellipse_height);

}  // namespace ui
