#pragma once

// The message boxes every screen shows its messages with: a CMsgDlg titled "提示", run
// modally over the parent. Any thread: from a worker the box is shown on the user-interface
// thread and the worker waits for the answer.
//
// The text is markup: catalogue texts carry line breaks and links. A text from a server
// goes through ui::html_escape before it becomes part of it.

#include <string>

#include "platform/ui/core/wnd.h"
#include "platform/ui/desktop/message_beep.h"

struct message_request {
    ui::CWnd* parent = nullptr;
    std::string text;
    int style = 0;  // MB_* bits
};

// The text broken into lines of 32 columns (wrap_message_text). Returns IDOK, IDCANCEL,
// IDYES or IDNO; -1 when the box could not be made.
int show_message(message_request request);

// The text as it is, for a text with its own line breaks.
int show_message_plain(message_request request);
