#pragma once

// Fonts by the names the client asks for. Chinese face names ("宋体", "黑体", ...) are not
// installed here; they stand for the installed family that fontconfig picks for Simplified
// Chinese. Every other name is left to Qt's own fontconfig matching.
//
// Where text is laid out in fixed-width columns (the printed receipts), the Song faces
// ("宋体", "新宋体") stand for an installed Simplified Chinese family whose letters and digits
// are exactly half as wide as its Chinese characters, as the Song faces' are.

#include <QFont>
#include <QString>

#include "platform/gdi/gdi_types.h"

namespace ui {

// Whether the Song faces draw with half-width letters (see above) or as any other Chinese face.
enum class latin_width { as_installed, half };

// The installed family drawn for `face`.
QString installed_family(const QString& face, latin_width latin = latin_width::as_installed);

// A font whose em is `pixels` device pixels high.
QFont pixel_font(const QString& face, int pixels);

// The font of a LOGFONT (face in GBK); lfHeight 0 gives the default height of 12 pixels.
QFont qfont_from_logfont(const LOGFONT& lf, latin_width latin = latin_width::as_installed);

}  // namespace ui
