#pragma once

// Fonts by the names the client asks for. Chinese face names ("宋体", "黑体", ...) are not
// installed here; they stand for the installed family that fontconfig picks for Simplified
// Chinese. Every other name is left to Qt's own fontconfig matching.

#include <QFont>
#include <QString>

#include "platform/gdi/gdi_types.h"

namespace ui {

// The installed family drawn for `face`.
QString installed_family(const QString& face);

// A font whose em is `pixels` device pixels high.
QFont pixel_font(const QString& face, int pixels);

// The font of a LOGFONT (face in GBK); lfHeight 0 gives the default height of 12 pixels.
QFont qfont_from_logfont(const LOGFONT& lf);

}  // namespace ui
