#pragma once

// The clipboard, for text. The client's text formats CF_TEXT and CF_OEMTEXT are both GBK here
// (the code page of both on the system the client was written for); they read and write the
// desktop's clipboard text, so text copied in other programs pastes into the client and back.
//
// As on that system the clipboard is opened before use and closed after, and one thread at a
// time holds it open: OpenClipboard fails while another thread holds it. Reading and writing
// need it open by the calling thread. Any thread; the desktop's clipboard itself is reached
// on the user-interface thread.

#include <string_view>

#include "platform/base/zeroing_buffer.h"
#include "platform/ui/core/win_types.h"

namespace ui {

inline constexpr UINT CF_TEXT = 1;
inline constexpr UINT CF_OEMTEXT = 7;
inline constexpr UINT CF_UNICODETEXT = 13;

// hWndNewOwner may be 0.
BOOL OpenClipboard(HWND hWndNewOwner);
BOOL CloseClipboard();
// Removes whatever the clipboard holds.
BOOL EmptyClipboard();
// Whether the clipboard holds text (every text format is offered for any text). Needs no open
// clipboard.
BOOL IsClipboardFormatAvailable(UINT format);
// Puts `text` (GBK) on the clipboard in place of what it held; format CF_TEXT or CF_OEMTEXT.
BOOL SetClipboardText(UINT format, std::string_view text);
// The clipboard's text in GBK, into `text` (its old content wiped); FALSE, leaving `text`
// alone, when the clipboard holds no text or the format is not a text format.
BOOL GetClipboardText(UINT format, platform::zeroing_buffer& text);

}  // namespace ui
