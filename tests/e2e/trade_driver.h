#pragma once

// The trades of the end-to-end client: a script, on a thread of its own, that trades as the
// customer would through the real windows (command 236, a price tile that it first has the
// currency display show, a position of the holdings query) against the test server, and
// reports what it sees on standard output, one line each, starting "trade ":
//   "trade open <product> <rate label>"        an instant-open dialog on screen;
//   "trade rate other pinned <label>"          its label after another product was pinned;
//   "trade rate own pinned <label>"            its label after its own product was pinned;
//   "trade tile <product> choice <0|1> other <0|1>"  a tile's dialog: whether the product box
//                                              and the other direction's radio are enabled;
//   "trade receipt <value>|<value>..."         a receipt on screen, then
//   "trade hidden <0|1>"                       whether the trade dialog was hidden behind it;
//   "trade idle <shown> <ok enabled>"          the dialog after a trade that failed;
//   "trade busy probe <0|1> shown <0|1>"       a delayed reply: after a second 确定 click,
//                                              Enter, IDOK, the close box and Escape, whether
//                                              a probe posted meanwhile was served while the
//                                              dialog stayed busy, and whether it stayed shown;
//   "trade position <contract> <code> <side> <lots>" / "trade position gone <contract>";
//   "trade close <contract> <close rate label>"  an instant-close dialog on screen;
//   "trade instant open ended <result>" / "trade instant close ended <result>";
//   "trade done" / "trade failed <why>".
// For the trades it also installs a log page that reports each line ("log <kind> <text>")
// as it is added and, but for the page scripts, a holdings page standing in for the real
// one: it reports each refresh ("holdings refresh") and hands pushed prices to the
// instant-close dialog it opened.
//
// Scripts (QRX_E2E_TRADE): "trade" runs the successes, a refusal, the transport failures, a
// delayed reply, the pinned prices and last a session end ("9999") on closing a position;
// "session9998" a session end ("9998") on opening one; "pending" and "holdings" work through
// the program's own list pages instead of the stand-in (page_flows.h) and close the program
// once done.

#include <atomic>
#include <string>
#include <thread>

namespace ui {
class CWnd;
}

class trade_driver {
public:
    explicit trade_driver(std::string script);
    // Waits, serving the user-interface thread, for the script to return.
    ~trade_driver();
    trade_driver(const trade_driver&) = delete;
    trade_driver& operator=(const trade_driver&) = delete;

    // Before the main frame: the pages and the reporting of the instant-open dialogs.
    void install();
    // Once quotes are online: the script starts on its thread.
    void start();

    // Whether the script answers this window itself (the generic driver leaves it alone
    // while a script runs).
    static bool handles(ui::CWnd* window);

private:
    void run();

    const std::string script_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
