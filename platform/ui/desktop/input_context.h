#pragma once

// Input contexts: whether the desktop's input method (the composer of Chinese and other
// scripts) serves a window. A window made by this layer has one from its creation.
//
// A window without an input context takes no composed text, and the desktop's input method is
// also told that what it takes is sensitive, hidden, Latin text not to be predicted or learnt,
// so nothing typed there is kept or shown by the input method. Giving the context back restores
// what the window asked of the input method before.
//
// User-interface thread only; from any other thread every call fails.

#include <cstdint>

#include "platform/ui/core/win_types.h"

namespace ui {

using HIMC = std::uint64_t;

// The window's input context (nonzero while the window exists), whether or not it is
// associated with the window at the moment.
HIMC ImmGetContext(HWND hWnd);
BOOL ImmReleaseContext(HWND hWnd, HIMC hIMC);
// Associates hIMC (one that ImmGetContext gave for this window) with the window, or none with
// 0, and returns the context associated before (0 when there was none).
HIMC ImmAssociateContext(HWND hWnd, HIMC hIMC);

}  // namespace ui
