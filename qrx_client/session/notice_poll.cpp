/*
 * Runs one notice poll and what follows from it. A transport answer turns the trade lamp on, and a
 * failure turns it off. After that, a refusal, the notice text or a forced-close notice decides
 * what the host is told and whether the next poll is armed. The server transport builds a new
 * core_txn_sender for each call. notice_poller runs each poll on its single_worker, bound to the
 * window's tie for the whole poll, and the worker refuses a start while a poll is still running.
 */
#include "qrx_client/session/notice_poll.h"

#include <utility>

#include "platform/kits/html_drawer.h"
#include "platform/ui/core/ui_thread.h"
#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/net/txn/core_txn_sender.h"

using namespace vex::tt;

bool server_notice_transport::query_system_notice(Json::Value& reply) {
    core_txn_sender sender;
    return sender.query_system_notice(reply);
}

void server_notice_transport::validate_close() {
    core_txn_sender sender;
    Json::Value ignored;
    sender.validate_close(ignored);
}

void poll_notice(bool first, notice_transport& transport, notice_poll_host& host) {
    Json::Value reply;
    // A failed transport turns the lamp off and retries after 5 s instead of 60 s.
    if (!transport.query_system_notice(reply)) {
        log_write(get_logger(), LOG_LEVEL_INFO, __FILE__, __LINE__, "update notice error");
        host.post_trade_net_state(0);
        host.arm_notice_poll(notice_retry_interval_ms);
        return;
    }
    host.post_trade_net_state(1);

    std::string refusal;
    if (!check_reply(reply, refusal)) {
        host.set_notice_line(refusal);
        std::string status;
        json_member_text(reply, "jsontype", status);
        // For these two statuses the refusal goes to the frame as a session end and no next poll
        // is armed; any other refusal waits the full interval.
        if (status == "9999" || status == "9998") {
            host.post_session_error(refusal);
            return;
        }
        host.arm_notice_poll(notice_poll_interval_ms);
        return;
    }

    log_write(get_logger(), LOG_LEVEL_INFO, __FILE__, __LINE__, "update notice ok");
    std::string notice;
    json_member_text(reply, "XTGG", notice);
    // An empty or absent XTGG shows the fixed placeholder text instead.
    host.set_notice_line(notice.empty() ? "无系统公告" : notice);

    if (reply.isObject() && reply.isMember("QPXX")) {
        const std::string closed_at = json_shown_text(reply["QPXX"]);
        // Right after login the notice is only shown and polling goes on; at a later poll it goes
        // to the frame and no further poll is armed.
        if (!first) {
            host.post_closing_notice(closed_at);
            return;
        }
        host.show_information(closing_notice_text(closed_at));
    }
    host.arm_notice_poll(notice_poll_interval_ms);
}

std::string closing_notice_text(const std::string& closed_at) {
    // The time is HTML-escaped before it is put into the message template.
    return string_format(get_error_message().GetText("2201", true).c_str(),
                         ui::html_escape(closed_at).c_str());
}

notice_poller::notice_poller(notice_transport& transport, notice_poll_host& host,
                             ui::worker_tie tie)
    : transport_(transport), host_(host), tie_(std::move(tie)) {}

bool notice_poller::start(bool first) {
    return worker_.start([this, first] {
        // bound lives for the whole poll, so every host call is made as a worker of the tied
        // window.
        const ui::bound_worker bound(tie_);
        poll_notice(first, transport_, host_);
    });
}
