/*
 * Checks and builds a plain pending open order, and reads the fields of success log lines from
 * server replies. open_order_operation runs every check when it is called and returns a closure
 * holding copies of what the send needs, so the send can run later on a worker. The log helpers
 * only read reply texts with reply_text.
 */
#include "qrx_client/orders/pending_orders.h"

#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/net/txn/core_txn_sender.h"
#include "qrx_client/orders/trade_checks.h"

std::function<bool(Json::Value&)> open_order_operation(order_frame& frame, const std::string& code,
                                                       bool sell, double rate,
                                                       const std::string& lots,
                                                       std::string& message) {
    priced_quote quote;
    if (!check_quote(frame, code, "0802", message, quote)) {
        return {};
    }
    // The reference is the price of the order's own side, and quote.decimals is converted with
    // rate_decimals for the band check.
    const double reference = sell ? quote.sell : quote.buy;
    if (!check_open_trigger(code, rate, reference, rate_decimals(quote.decimals), "0803", "0804",
                            message) ||
        !check_lots(lots, {"0805", "0806", "0807", "0808"}, message)) {
        return {};
    }
    // The closure captures the code, lots and this text by value, so it does not depend on the
    // caller's strings or frame once this returns.
    const std::string rate_text = string_format("%f", rate);
    // The buy flag is !sell. For example, a buy at 6.90 with a buy price of 7.00 is a limit, so
    // the rate goes in the payOffRate slot and "0" in the loseRate slot.
    const bool limit = is_limit_trigger(rate, reference, !sell);
    return [code, sell, lots, limit, rate_text](Json::Value& reply) {
        return get_core_txn_sender().place_open_order(code, sell ? DIRECTION_SELL : DIRECTION_BUY,
                                                      lots, limit ? rate_text : "0",
                                                      limit ? "0" : rate_text, reply);
    };
}

std::string order_side_word(const Json::Value& reply) {
    // "MMFX" carries the side word the receipt shows.
    return reply_text(reply, "MMFX") == LABEL_BUY ? LABEL_BUY : LABEL_SELL;
}

std::vector<std::string> open_order_log_fields(const Json::Value& reply) {
    const std::string limit = reply_text(reply, "YLHL");
    // The pair is DYHB and DEHB joined with no separator.
    return {reply_text(reply, "DYHB") + reply_text(reply, "DEHB"), order_side_word(reply),
            to_double(limit) > 0 ? limit : reply_text(reply, "ZSHL"), reply_text(reply, "JYSL"),
            reply_text(reply, "GPLSH")};
}

std::vector<std::string> modify_log_fields(const Json::Value& reply) {
    const std::string first = reply_text(reply, "DYYLHL");
    return {reply_text(reply, "DYHB") + reply_text(reply, "DEHB"),
            reply_text(reply, "MMFX"),
            to_double(first) > 0 ? first : reply_text(reply, "DYZSHL"),
            reply_text(reply, "DEYLHL"),
            reply_text(reply, "DEZSHL"),
            reply_text(reply, "JYSL"),
            reply_text(reply, "GPLSH")};
}
