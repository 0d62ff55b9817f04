#pragma once

// The question a road that may change the bank's state (a trade, a cancel, the close-all's next
// close, a transfer, a delivery application, a password change) asks right before it sends:
// the frame's answer (frame_may_send). A refused road sends nothing and ends as cancelled
// without a box of its own: the frame tells the user the session's end or asks its exit
// question. Nothing was sent, so no outcome is left unknown.

#include <string>

// True when the request may go now. False writes one line naming `road` to the client's log:
// the request was not sent because the session is ending or the client is closing. Any thread.
bool road_may_send(const std::string& road);
