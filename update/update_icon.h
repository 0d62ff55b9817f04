#pragma once

// The updater's program icon (icon 128): drawn here, at the sizes a window icon is shown in.

#include <QIcon>
#include <QPixmap>

// A blue tile with a white arrow down into a tray.
QPixmap update_icon_pixmap(int size);
QIcon update_icon();
