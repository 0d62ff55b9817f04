#pragma once

// The client at rest on screen, for the idle checks and the idle benchmark. With
// QRX_E2E_IDLE=<ms> the driver lets the login dialog rest that long before it logs in, and the
// script "idle" (QRX_E2E_TRADE) lets each window a person looks at rest in turn: the main frame
// at each width of QRX_E2E_IDLE_WIDTHS (default "1366,1024"; 1366 as the client maximised it on
// a screen of that width, others as a restored window that wide) with each bottom tab, then,
// unless QRX_E2E_IDLE_DIALOGS is "0", the hover of a bottom tab, a pending-order dialog
// (command 235) and the transfer dialog (command 32771). Lines, one each:
//   "idle begin <stage>"               a rest begins (nothing is done meanwhile);
//   "idle end <stage> <paints> <ms>"   it ended; the paint events all windows had during it,
//                                      and how long it lasted;
//   "idle owner <frame> <dialog> <x> <y>"  before the transfer dialog's rest: the X windows of
//                                      the frame and the dialog, and the screen point of the
//                                      first bottom tab (a click there would change the tab);
//   "idle moving <x> <y> <width> <height>"  the screen rectangle of the toolbar's notice line,
//                                      which scrolls on its own;
//   "idle tab <n>"                     after that rest: the bottom view's current tab;
//   "idle hover at <x> <y>"            the screen point of the second bottom tab, where a
//                                      test moves the mouse; "idle hover on" once that tab is
//                                      lit, when the test moves it away; then
//   "idle hover cleared" / "idle hover stuck"  whether the tab went dark within 10 s.
// Stages: "login", "frame<width> tab<n>", "order", "transfer". The transfer dialog rests at
// least 4 s, time for a test to look at the screen and click the frame under it.

#include <functional>
#include <string>

class QTimer;

namespace ui {
class CWnd;
}

namespace idle_rest {

// The rest from QRX_E2E_IDLE in milliseconds; 0 when unset.
int rest_ms();

// The driver's polling timer, stopped during every rest so that only the client runs.
void set_driver_timer(QTimer* timer);

// On the user-interface thread: a rest of the window shown, then `after` there.
void rest_here(const std::string& stage, std::function<void()> after);

bool is_script(const std::string& script);
// The script, on its own thread.
void run();
// While the script runs it answers every dialog itself.
bool handles(ui::CWnd* window);

}  // namespace idle_rest
