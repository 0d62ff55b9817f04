#pragma once

// Picture paths as the client writes them, with "\" between folders.

#include <QString>

namespace ui {

// `path` with every "\" turned into the platform's folder separator.
QString picture_path(QString path);

}  // namespace ui
