#pragma once

// The error report's program icon (icon 128): a red round tile with a white exclamation mark.

#include "platform/ui/dialogs/drawn_icon.h"

void paint_fault_post_icon(QPainter& painter);
