#pragma once

// The export of a list page, on the export's own thread: the save dialog proposes the page's
// prefix and the local time ("%Y_%m_%d_%H_%M_%S") with ".csv"; after OK the page's bytes are
// built and written over the chosen file, and the outcome is shown with the page's catalogue
// codes. Cancel writes and shows nothing.

#include <ctime>
#include <functional>
#include <string>

#include "platform/ui/core/wnd.h"

// The catalogue codes of a page's export messages.
struct export_codes {
    const char* create_failed;
    const char* done;
    const char* failed;
};

// The name the save dialog proposes, without its extension.
std::string export_file_name(const std::string& prefix, std::time_t when);

// `owner` owns the dialog and the messages (the page's parent window); `bytes` builds the
// file's content once a path is chosen and may throw (then the failed message is shown).
void run_csv_export(ui::CWnd* owner, const std::string& prefix,
                    const std::function<std::string()>& bytes, const export_codes& codes);
