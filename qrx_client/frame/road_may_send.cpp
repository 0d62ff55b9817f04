/*
 * Asks frame_may_send whether a request may go now; on a refusal it writes one log line naming the
 * road and returns false.
 */
#include "qrx_client/frame/road_may_send.h"

#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/session/frame_trade_state.h"

bool road_may_send(const std::string& road) {
    if (frame_may_send()) {
        return true;
    }
    vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_INFO, __FILE__, __LINE__,
                       "%s: not sent, the session is ending or the client is closing",
                       road.c_str());
    return false;
}
