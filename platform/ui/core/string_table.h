#pragma once

// The program's string table: texts by numeric id, registered once by the program, as a
// resource file's string table gives them (window titles, status-bar pane texts).

#include <string>

#include "platform/ui/core/win_types.h"

namespace ui {

// Keeps `text` (GBK) under `id`; a later text with the same id replaces an earlier one.
void register_string(UINT id, const std::string& text);
// The text of `id`; empty when none was registered. Any thread.
std::string load_string(UINT id);

}  // namespace ui
