#include "qrx_client/net/txn/session_account_info.h"

#include <limits>
#include <type_traits>

#include "qrx_client/foundation/config/code_labels.h"
#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/config/record_figures.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/foundation/util/string_util.h"

namespace {

// A figure of a fund record as the panels and dialogs compute with it: 0 when the record leaves
// it blank or out, as a new record starts; otherwise a figure of `kind` (a balance may be
// overdrawn). A leverage is read as the whole number it starts with ("10.00" is 10, as the
// bank's leverage has always been read), and must fit an int. False for any other text.
template <class Number>
bool read_fund_figure(const Json::Value& element, const char* key, figure_kind kind, Number& out) {
    std::string text;
    if (!json_member_text(element, key, text)) {
        return false;
    }
    if (trimmed(text).empty()) {
        out = 0;
        return true;
    }
    if (!read_record_figure(text, kind, text)) {
        return false;
    }
    if constexpr (std::is_same_v<Number, int>) {
        const double value = to_double(text);
        if (value >= static_cast<double>(std::numeric_limits<int>::max()) + 1) {
            return false;
        }
        out = static_cast<int>(value);
    } else {
        out = to_double(text);
    }
    return true;
}

// One element of the fund array, whose currency is a currency code; false when it cannot be
// read: a member is no text or a figure no figure.
bool read_fund_record(const Json::Value& element, account_fund_record& record) {
    std::string cash_status, exchange_status, level;
    if (!read_fund_figure(element, "CYE", figure_kind::signed_amount, record.cash_balance) ||
        !read_fund_figure(element, "KZCYE", figure_kind::signed_amount, record.cash_transferable) ||
        !read_fund_figure(element, "HYE", figure_kind::signed_amount, record.exchange_balance) ||
        !read_fund_figure(element, "KZHYE", figure_kind::signed_amount,
                          record.exchange_transferable) ||
        !read_fund_figure(element, "WRZZQLI", figure_kind::signed_amount,
                          record.unposted_interest) ||
        !read_fund_figure(element, "QKJE", figure_kind::signed_amount, record.debt_amount) ||
        !read_fund_figure(element, "BL", figure_kind::amount, record.leverage) ||
        !json_member_text(element, "CHZT", cash_status) ||
        !json_member_text(element, "HHZT", exchange_status) ||
        !json_member_text(element, "KHJB", level) ||
        !json_member_text(element, "KHSQJF", record.previous_points)) {
        return false;
    }
    record.cash_status = account_status_label(cash_status, true);
    record.exchange_status = account_status_label(exchange_status, true);
    record.customer_level = customer_level_label(level, true);
    return true;
}

}  // namespace

fund_reply fund_records_from_reply(const Json::Value& reply, fund_record_map& out,
                                   unknown_accounts& unknown) {
    out.clear();
    unknown.clear();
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
    const list_records list = records_of_list(array);
    if (!array.isArray() || list.unreadable) {
        return fund_reply::unreadable;
    }
    for (const Json::Value* listed : list.records) {
        const Json::Value& element = *listed;
        // An account the client cannot name is none it could show or transfer from.
        std::string currency;
        if (!json_member_text(element, "BZ", currency) || !is_currency_code(currency)) {
            continue;
        }
        if (out.count(currency) != 0 || unknown.count(currency) != 0) {
            continue;  // the first element of a currency stands
        }
        account_fund_record record;
        if (read_fund_record(element, record)) {
            out.emplace(currency, record);
        } else {
            unknown.insert(currency);
        }
    }
    return fund_reply::records;
}

void fund_book::replace(fund_record_map records, unknown_accounts unknown) {
    std::lock_guard lock(mutex_);
    records_.swap(records);
    unknown_.swap(unknown);
    unreadable_ = false;
}

void fund_book::set_unreadable() {
    std::lock_guard lock(mutex_);
    records_.clear();
    unknown_.clear();
    unreadable_ = true;
}

bool fund_book::is_unknown(const std::string& currency) const {
    std::lock_guard lock(mutex_);
    return unreadable_ || unknown_.count(currency) != 0;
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
