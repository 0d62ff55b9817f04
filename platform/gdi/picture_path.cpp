/*
 * Turns backslash-separated client paths into forward-slash paths.
 */
#include "platform/gdi/picture_path.h"

namespace ui {

QString picture_path(QString path) { return path.replace(QLatin1Char('\\'), QLatin1Char('/')); }

}  // namespace ui
