#pragma once

// The updater's program icon (icon 128): a blue tile with a white arrow down into a tray.

#include "platform/ui/dialogs/drawn_icon.h"

void paint_update_icon(QPainter& painter);
