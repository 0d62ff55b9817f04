#pragma once

// Message-box styles and the sound that goes with a message of each kind.

#include <functional>

#include "platform/ui/core/win_types.h"

namespace ui {

// Buttons.
inline constexpr UINT MB_OK = 0x00000000u;
inline constexpr UINT MB_OKCANCEL = 0x00000001u;
inline constexpr UINT MB_YESNO = 0x00000004u;
// Pictures and sounds.
inline constexpr UINT MB_ICONERROR = 0x00000010u;
inline constexpr UINT MB_ICONQUESTION = 0x00000020u;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040u;

// Sounds the system's beep for a message of kind `uType` (an MB_ICON* value). Any thread.
BOOL MessageBeep(UINT uType);

// What MessageBeep does in place of the system's beep (tests count the beeps); an empty hook
// restores the beep. Returns the hook before. Any thread.
using message_beep_hook = std::function<void(UINT uType)>;
message_beep_hook set_message_beep_hook(message_beep_hook hook);

}  // namespace ui
