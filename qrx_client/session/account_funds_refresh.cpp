/*
 * Turns one account-info reply into the fund book's contents. The query fills a JSON reply, and
 * check_reply screens out refusals. fund_records_from_reply then sorts the result into three
 * cases: the book's records are replaced, the book is made unreadable, or the book is left as it
 * is.
 */
#include "qrx_client/session/account_funds_refresh.h"

#include <utility>

#include "qrx_client/foundation/config/json_reply.h"

bool refresh_account_funds(const std::function<bool(Json::Value&)>& query, fund_book& funds) {
    Json::Value reply;
    if (!query(reply))
        return false;
    std::string refusal;
    // A refused reply leaves funds untouched; the refusal text is not used here.
    if (!check_reply(reply, refusal))
        return false;
    fund_record_map records;
    unknown_accounts unknown;
    switch (fund_records_from_reply(reply, records, unknown)) {
        case fund_reply::records:
            funds.replace(std::move(records), std::move(unknown));
            return true;
        case fund_reply::no_array: return false;
        case fund_reply::unreadable:
            // Figures the client cannot read are not shown, nor kept from an earlier reply.
            funds.set_unreadable();
            return false;
    }
    // Reached only for a value outside the three handled cases.
    return false;
}
