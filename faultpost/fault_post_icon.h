#pragma once

// The error report's program icon (icon 128): drawn here, at the sizes it is shown in.

#include <QIcon>
#include <QPixmap>

// A red round tile with a white exclamation mark.
QPixmap fault_post_icon_pixmap(int size);
QIcon fault_post_icon();
