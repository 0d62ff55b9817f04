#include "qrx_client/net/txn/session_account_info.h"

#include "qrx_client/foundation/config/code_labels.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/foundation/util/string_util.h"

namespace {

// The texts of one element of the fund array; false when one of them is not a text.
bool read_fund_record(const Json::Value& element, std::string& currency,
                      account_fund_record& record) {
    std::string cash, cash_out, exchange, exchange_out, interest, cash_status, exchange_status,
        debt, level, points;
    if (!json_member_text(element, "BZ", currency) || !json_member_text(element, "CYE", cash) ||
        !json_member_text(element, "KZCYE", cash_out) ||
        !json_member_text(element, "HYE", exchange) ||
        !json_member_text(element, "KZHYE", exchange_out) ||
        !json_member_text(element, "WRZZQLI", interest) ||
        !json_member_text(element, "CHZT", cash_status) ||
        !json_member_text(element, "HHZT", exchange_status) ||
        !json_member_text(element, "QKJE", debt) || !json_member_text(element, "KHJB", level) ||
        !json_member_text(element, "KHSQJF", points)) {
        return false;
    }
    record.cash_balance = to_double(cash);
    record.cash_transferable = to_double(cash_out);
    record.exchange_balance = to_double(exchange);
    record.exchange_transferable = to_double(exchange_out);
    record.unposted_interest = to_double(interest);
    record.cash_status = account_status_label(cash_status, true);
    record.exchange_status = account_status_label(exchange_status, true);
    record.debt_amount = to_double(debt);
    record.customer_level = customer_level_label(level, true);
    record.previous_points = points;
    if (element.isMember("BL")) {
        std::string leverage;
        if (!json_member_text(element, "BL", leverage)) {
            return false;
        }
        record.leverage = to_int(leverage);
    }
    return true;
}

}  // namespace

fund_reply fund_records_from_reply(const Json::Value& reply, fund_record_map& out) {
    out.clear();
    if (!reply.isObject() && !reply.isNull()) {
        return fund_reply::unreadable;
    }
    if (!reply.isMember(JSON_KEY_ARRAY)) {
        return fund_reply::no_array;
    }
    const Json::Value& array = reply[JSON_KEY_ARRAY];
    if (array.isNull()) {
        return fund_reply::records;
    }
    if (!array.isArray()) {
        return fund_reply::unreadable;
    }
    for (const Json::Value& element : array) {
        std::string currency;
        account_fund_record record;
        if (!element.isObject() || !read_fund_record(element, currency, record)) {
            out.clear();
            return fund_reply::unreadable;
        }
        out.emplace(currency, record);
    }
    return fund_reply::records;
}

void fund_book::replace(fund_record_map records) {
    std::lock_guard lock(mutex_);
    records_.swap(records);
}

std::optional<account_fund_record> fund_book::find(const std::string& currency) const {
    std::lock_guard lock(mutex_);
    const auto found = records_.find(currency);
    if (found == records_.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool fund_book::set_available_funds(const std::string& currency, double value) {
    std::lock_guard lock(mutex_);
    const auto found = records_.find(currency);
    if (found == records_.end()) {
        return false;
    }
    found->second.available_funds = value;
    return true;
}

fund_record_map fund_book::snapshot() const {
    std::lock_guard lock(mutex_);
    return records_;
}

session_account_info& get_session_account_info() {
    static session_account_info instance;
    return instance;
}
