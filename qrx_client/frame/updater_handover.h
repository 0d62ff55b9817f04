#pragma once

// The hand-over to the updater. The client never updates itself: when the download server
// publishes a newer version it starts the separate program "Update", which downloads,
// verifies and starts the installer, and then the client closes so that the installer can
// replace its files. The login dialog (on its update thread) and the main frame (from its
// menu) share this hand-over; each closes in its own way when it returns true.
//
// Contract with "Update" (both programs build to it):
// - The program is "Update" in the program folder, beside the client as "FaultPost" is. It is
//   started by platform::start_process, shown normally, and not awaited; nothing comes back.
// - Its one argument is seven fields, each followed by "|":
//     0  where to write the installer: the user's XDG templates folder (the data folder when
//        that is unset or missing) + "/" + make_guid_name() + ".run", in the file system's
//        bytes, which the updater uses as they stand (no code-page conversion);
//     1  the installer's download address (server_defaults::setup_url);
//     2  the proxy kind: "NO", "HTTP" or "SOCKS";
//     3  proxy host, 4 proxy port ("%d"), 5 proxy user: for "HTTP" and "SOCKS", else empty;
//        GBK bytes, which the updater sends to the proxy as they are (so is the password);
//     6  the proxy password: always empty, it never goes on a command line.
//   A field is passed as it stands: a "|" inside one (a proxy user, say) makes more fields,
//   and the updater refuses the line.
// - Its standard input carries exactly the proxy password's bytes (GBK), nothing added, and is
//   then closed; it is empty without a proxy or without a password. The updater reads up to
//   the first line feed or the end of the input, whichever comes first, and removes one
//   trailing carriage return, so a password followed by a line feed reads the same.

#include <string>

#include "platform/ui/core/wnd.h"

struct cfg_values;

// The seven fields of the argument, each followed by "|".
std::string make_updater_argument(const std::string& installer_path, const std::string& setup_url,
                                  const cfg_values& proxy);

// What the updater's standard input carries: the proxy password for the two proxy kinds,
// otherwise nothing.
std::string updater_input(const cfg_values& proxy);

// A fresh installer path for field 0.
std::string make_installer_path();

// Asks the download server for a newer version; false, with nothing done, when there is none
// (or it cannot be asked). Otherwise starts "Update" with the argument and the password; when
// "Update" is missing shows "2103" and opens the download address in the browser, when it
// cannot be started asks "2102" and on Yes opens the address. Messages are owned by `owner`.
// True: a newer version exists and the caller closes, whatever became of the updater.
bool hand_over_to_updater(ui::CWnd* owner);
