#pragma once

// Scripts of the end-to-end client that work through the program's own list pages, as the
// customer would, against the test server (run by trade_driver on its script thread). Each
// reports what it sees, one line each, besides the receipts ("trade receipt ...") and the log
// lines ("log <kind> <text>") every script reports:
//   "pending"   places a pending open order (command 235, a sell above the pinned EURUSD
//               price) and a combined order (command 239, a buy below it with take-profit and
//               stop-loss), then on the pending-order page modifies the open order from its
//               rate cell and cancels the combined one with 撤销:
//     "order sent 开仓挂单 <rate>", "order sent 组合挂单 <open>|<stop-loss>|<take-profit>",
//     "order sent 开仓挂单修改 <rate>"     the rates typed before 确定;
//     "order row <cells 0-9>"            a row of the page, its cells joined by "|";
//     "order modify <order>|<pair>|<side>|<lots>|<rate>"  开仓挂单修改 as it opened;
//     "order modified <order> <rate>"    the row after the page reloaded;
//     "order gone <order>";
//   "holdings"  opens positions (command 236) of EURUSD, GBPUSD and twice XAUCNY, closes one
//               XAUCNY from its row's close rate, closes all positions of the dollar account
//               from the toolbar, then queries 平仓历史 (当日) and exports it to the file
//               QRX_E2E_EXPORT names:
//     "hold row <cells 0-12>"            a row of the holdings page;
//     "hold close <contract>|<pair>|<position side>|<closing side>|<lots>|<open rate>"
//                                        the instant close a row's close rate opened;
//     "hold gone <contract>";
//     "close all <contract>|<status>"    a row of the close-all's result list;
//     "hold left <count>"                the rows once the holdings page reloaded;
//     "history row <cells 0-10>";
//     "history exported";
//   "delivery"  buys one lot of XAUCNY (command 236) and delivers it through the toolbar's
//               delivery application (contract ticked, one product from the picker, 提交):
//     "delivery product <cells 0-4>", "delivery receipt <contracts' weight line>",
//     "delivery gone <contract>"         the holdings page once the receipt closed;
//   "session_ended"  with a GBPUSD position held, opens 即时平仓 from its row and has the test
//               server answer the next notice poll with 9999; ends once the dialog and then the
//               frame are gone (the client started again for a new login runs no script):
//     "session close <product>"          the dialog as it opened;
//     "session close gone";
//   "cancel_session_ended"  with GBPUSD's pending open order listed, 撤销 of it with its reply
//               held 8 s; once the cancel has reached the test server, the server answers the
//               next notice poll with 9999; the cancel's receipt, should it show, is taken; ends
//               once the frame is gone:
//     "order row <cells 0-9>"            the page before;
//     "cancel sent <order>"              the cancel has reached the server;
//   "relogin_orders"  for the client started again for a new login (QRX_E2E_RELOGIN_TRADE):
//               the pending-order page once it lists orders:
//     "order row <cells 0-9>".
//   "session_ended_order"  with a GBPUSD position held and its price pinned, opens 平仓挂单
//               from its row and sends a stop-loss while the test server answers the order and
//               the page's refresh after it 9999; ends once the dialog and then the frame are
//               gone:
//     "session order <product>"          the dialog as it opened;
//     "session order gone";
//   "triggered" places a combined order (command 239) and moves the pinned EURUSD price to its
//               open rate, then to its take-profit, where the server carries out both; then
//               刷新 of the pending-order page:
//     "order sent 组合挂单 ..." as above, "order carried out <open>|<take-profit>".
//   "unpriced"  with a short GBPUSD and a long EURUSD position held and GBPUSD left out of the
//               feed, waits for EURUSD's quotes and both rows, then reads GBPUSD's row and the
//               dollar panel; brings GBPUSD back into the feed and reads them again once its
//               first quote came:
//     "unpriced quote <0|1>"             whether the client had a GBPUSD quote by then;
//     "unpriced row <cells 0-12>", "priced row <cells 0-12>"  GBPUSD's row, once its close
//                                        rate and profit read "--", then once both are
//                                        numbers (or as they stood when they never did);
//     "unpriced panel USD <figures>", "priced panel USD <figures>"  the dollar panel's
//                                        floating profit, net value, available funds, ratio,
//                                        lamp's label and margin, "|"-joined, read the same way.
//   "zeroed"    with the same positions held and quotes flowing for both, waits for GBPUSD's
//               row with its figures, then has the feed push GBPUSD at 0; reads GBPUSD's row
//               and the dollar panel once their figures read "--", then brings GBPUSD back and
//               reads them again once its first price above 0 came:
//     "zeroed row <cells 0-12>", "zeroed panel USD <figures>", then "priced row ..." and
//     "priced panel USD ..." as above;
//   "ask_zeroed" as "zeroed", but the feed pushes only GBPUSD's ask at 0, its bid as it stands;
//               between the readings without and with figures, 即时平仓 from GBPUSD's close
//               rate and 确定, which the client must refuse itself; the dialog is then
//               cancelled (a receipt, a close that went through, fails the script):
//     "zeroed close <close rate label>"  the dialog as it opened;
//     "zeroed close idle <shown> <ok enabled>"  the dialog once its worker returned;
//   "crossed"   as "ask_zeroed", but the feed pushes GBPUSD crossed, its bid and ask swapped;
//               the lines begin with "crossed " in place of "zeroed ".
// "holdings", "delivery" and "triggered" read the account panels' balances from their windows
// beside what the server reports: "funds <CNY|USD> <shown>|<server's>" (holdings after each
// close; delivery and triggered before the trade and once the page it refreshes was loaded).
// Pictures of the pages go to QRX_E2E_PICTURES: "orders.png", "holdings.png", "history.png".

#include <string>

namespace ui {
class CWnd;
}

namespace page_flows {

// Whether `script` is one of these (they run against the program's real pages).
bool has_script(const std::string& script);
// Runs the script; throws e2e_steps::script_failed when a step cannot go on.
void run(const std::string& script);
// Whether the script answers this window itself.
bool handles(ui::CWnd* window);

}  // namespace page_flows
