#include "qrx_client/session/account_funds_refresh.h"

#include <utility>

#include "qrx_client/foundation/config/json_reply.h"

bool refresh_account_funds(const std::function<bool(Json::Value&)>& query, fund_book& funds) {
    Json::Value reply;
    if (!query(reply))
        return false;
    std::string refusal;
    if (!check_reply(reply, refusal))
        return false;
    fund_record_map records;
    if (fund_records_from_reply(reply, records) != fund_reply::records)
        return false;
    funds.replace(std::move(records));
    return true;
}
