/*
 * Every operation method fills a txn_fields form, adding the session's "accountId" through
 * account_form for most of them, and hands it to call or call_money. Both go through exchange,
 * which reads the trade host and port, sends the form through the request adapter and parses the
 * reply text. call keeps the adapter's body_buffer bound with repeated_members::last_counts and
 * tests is_answer. call_money takes MONEY_REPLY_LIMIT with repeated_members::refused and tests
 * is_money_answer against the receipt member it is given. Only a reply that passes is swapped into
 * the caller's value. get_last_txn_error reads the adapter's record for the calling thread.
 */
#include "qrx_client/net/txn/core_txn_sender.h"

#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/foundation/util/url_encode.h"
#include "qrx_client/net/http/body_buffer.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"

// The fields come by value, so a braced list moves straight in; the assignment overwrites any
// "accountId" the list held. The customer number is read from the session at every call, so a new
// session applies to the next operation.
txn_fields core_txn_sender::account_form(txn_fields fields) {
    fields["accountId"] = get_session_account_info().customer_no;
    return fields;
}

// format_rate writes into the local text and returns the result. As the header gives it, "XAUUSD"
// and the yen pairs get 2 decimals and every other product gets 4.
std::string core_txn_sender::rate_for(const std::string& pair, const std::string& rate) {
    std::string text;
    return format_rate(text, pair, rate);
}

namespace {

// The members that name what an operation did, as its receipt or success line shows them.
constexpr const char* CONTRACT_NO = "HYH";
constexpr const char* ORDER_NO = "GPLSH";
// A cancel confirms with its own member; placing or modifying an order names ORDER_NO.
constexpr const char* CANCELLED_ORDER_NO = "GDLSH";

// Sends the form to the trade server's path and parses a reply of at most body_limit bytes into
// parsed, `repeated` saying what a member named twice makes of it; false when the exchange
// failed or the reply is not JSON.
bool exchange(const std::string& path, const txn_fields& fields, int body_limit,
              repeated_members repeated, Json::Value& parsed) {
    // The address is read on each exchange, so a changed trade host or port applies from the next
    // request on.
    const server_address address = get_server_address();
    std::string reply_text;
    // The && short-circuits: a failed send leaves reply_text unparsed and returns false, and the
    // adapter keeps the error for get_last_txn_error.
    return get_simple_txn_adapter().send(SERVER_SCHEME, address.trade_host, address.trade_port,
                                         path, fields, reply_text, body_limit) &&
           parse_reply(reply_text, parsed, repeated);
}

}  // namespace

// The reply is parsed into a local and swapped out only after every test passes, so on false the
// caller's value stays as it was.
bool core_txn_sender::call(const std::string& path, const txn_fields& fields, Json::Value& reply) {
    Json::Value parsed;
    // A list reply may run up to the adapter's full body bound, unlike the money replies below.
    if (!exchange(path, fields, body_buffer::MAX_LENGTH, repeated_members::last_counts, parsed) ||
        !is_answer(parsed)) {
        return false;
    }
    reply.swap(parsed);
    return true;
}

// confirmation defaults to nullptr for the transfers, which have no receipt number to require; the
// trades and orders pass the member their success must carry.
bool core_txn_sender::call_money(const std::string& path, const txn_fields& fields,
                                 Json::Value& reply, const char* confirmation) {
    Json::Value parsed;
    // The smaller bound and repeated_members::refused make a reply that is oversized or names a
    // member twice fail here, before is_money_answer looks at it.
    if (!exchange(path, fields, MONEY_REPLY_LIMIT, repeated_members::refused, parsed) ||
        !is_money_answer(parsed, confirmation)) {
        return false;
    }
    reply.swap(parsed);
    return true;
}

txn_error core_txn_sender::get_last_txn_error() const {
    txn_error error = get_simple_txn_adapter().last_error();
    // -1 means the adapter recorded no transport error, yet the call returned false: a reply
    // arrived but was refused above. Code 0 with outcome_unknown keeps callers from treating it as
    // a refusal, since the server may have acted.
    if (error.code == -1) {
        // A reply came but was no answer, or a success that confirms nothing: the server may
        // have carried the operation out.
        error.code = 0;
        error.text = REPLY_UNREADABLE_TEXT;
        error.outcome_unknown = true;
        error.reply_unreadable = true;
    }
    return error;
}

// No account_form here: these requests carry only the fields listed, or none.
bool core_txn_sender::get_public_key(Json::Value& reply) { return call(PATH_GET_PVK, {}, reply); }

bool core_txn_sender::get_session(const std::string& accountId, Json::Value& reply) {
    return call(PATH_GET_SESSION, {{"accountId", accountId}}, reply);
}

bool core_txn_sender::query_system_notice(Json::Value& reply) { return call(PATH_SYS, {}, reply); }

bool core_txn_sender::validate_close(Json::Value& reply) {
    return call(PATH_VALIDATE_CLOSE, {}, reply);
}

bool core_txn_sender::log_out(Json::Value& reply) {
    // The request goes first so it still carries the session cookie; the cookie is cleared
    // whatever done is.
    const bool done = call(PATH_LOG_OUT, {}, reply);
    get_simple_txn_adapter().clear_session_cookie();
    return done;
}

bool core_txn_sender::query_account_info(Json::Value& reply) {
    return call(PATH_QUERY_ACCOUNT_INFO, account_form(), reply);
}

bool core_txn_sender::query_branch_info(Json::Value& reply) {
    return call(PATH_BRCH_CRM, account_form(), reply);
}

bool core_txn_sender::change_password(const std::string& loginId, const std::string& new_password,
                                      const std::string& old_password, Json::Value& reply,
                                      int mode) {
    // Only mode 1 selects the communication password with its newCommPwd/oldCommPwd names; every
    // other mode, 0 included, sends newPWD/oldPWD to the login password path.
    if (mode == 1) {
        return call(
            PATH_CHANGE_COMM_PASSWORD,
            account_form(
                {{"loginId", loginId}, {"newCommPwd", new_password}, {"oldCommPwd", old_password}}),
            reply);
    }
    return call(
        PATH_CHANGE_PASSWORD,
        account_form({{"loginId", loginId}, {"newPWD", new_password}, {"oldPWD", old_password}}),
        reply);
}

bool core_txn_sender::transfer_funds(const std::string& accountIdE, const std::string& currency,
                                     const std::string& flag, const std::string& amount,
                                     const std::string& PWD, const std::string& type,
                                     Json::Value& reply) {
    // No confirmation member is passed, so the money answer test alone decides the result.
    return call_money(PATH_FUND_TRANSFORM,
                      account_form({{"accountIdE", accountIdE},
                                    {"currency", currency},
                                    {"flag", flag},
                                    {"amount", amount},
                                    {"PWD", PWD},
                                    {"type", type}}),
                      reply);
}

bool core_txn_sender::query_transfer_history(const std::string& beginDate,
                                             const std::string& endDate, const std::string& start,
                                             const std::string& amount, const std::string& isToday,
                                             Json::Value& reply) {
    // start and amount are strings here and travel exactly as the caller gives them, with no
    // formatting.
    return call(PATH_FUND_TRANS_QUERY,
                account_form({{"beginDate", beginDate},
                              {"endDate", endDate},
                              {"start", start},
                              {"amount", amount},
                              {"isToday", isToday}}),
                reply);
}

bool core_txn_sender::instant_open(const std::string& currency, const std::string& direct,
                                   const std::string& rate, const std::string& point,
                                   const std::string& tradeAmount, Json::Value& reply) {
    // The caller's rate is reformatted by rate_for and travels as "openRate".
    return call_money(PATH_INS_OPEN,
                      account_form({{"currency", currency},
                                    {"direct", direct},
                                    {"openRate", rate_for(currency, rate)},
                                    {"point", point},
                                    {"tradeAmount", tradeAmount}}),
                      reply, CONTRACT_NO);
}

bool core_txn_sender::instant_close(const std::string& currency, const std::string& direct,
                                    const std::string& contractId, const std::string& tradeAmount,
                                    const std::string& point, const std::string& rate,
                                    Json::Value& reply) {
    // closeAllFlag "1" sends the currency, the amount and the formatted rate along with the
    // contract.
    return call_money(PATH_INS_CLOSE,
                      account_form({{"closeAllFlag", "1"},
                                    {"contractId", contractId},
                                    {"currency", currency},
                                    {"direct", direct},
                                    {"point", point},
                                    {"rate", rate_for(currency, rate)},
                                    {"tradeAmount", tradeAmount}}),
                      reply, CONTRACT_NO);
}

bool core_txn_sender::close_all_contract(const std::string& direct, const std::string& contractId,
                                         Json::Value& reply) {
    // The same path with closeAllFlag "0" and only the contract and direction: no currency, amount
    // or rate.
    return call_money(
        PATH_INS_CLOSE,
        account_form({{"closeAllFlag", "0"}, {"contractId", contractId}, {"direct", direct}}),
        reply, CONTRACT_NO);
}

bool core_txn_sender::place_open_order(const std::string& currency, const std::string& direct,
                                       const std::string& tradeAmount,
                                       const std::string& payOffRate, const std::string& loseRate,
                                       Json::Value& reply) {
    return call_money(PATH_OR_OPEN,
                      account_form({{"currency", currency},
                                    {"direct", direct},
                                    {"loseRate", loseRate},
                                    {"payOffRate", payOffRate},
                                    {"tradeAmount", tradeAmount}}),
                      reply, ORDER_NO);
}

bool core_txn_sender::place_combo_order(const std::string& currency, const std::string& direct,
                                        const std::string& openRate, const std::string& payOffRate,
                                        const std::string& loseRate, const std::string& tradeAmount,
                                        const std::string& kind, Json::Value& reply) {
    return call_money(PATH_ORC_OPEN,
                      account_form({{"currency", currency},
                                    {"direct", direct},
                                    {"kind", kind},
                                    {"loseRate", loseRate},
                                    {"openRate", openRate},
                                    {"payOffRate", payOffRate},
                                    {"tradeAmount", tradeAmount}}),
                      reply, ORDER_NO);
}

bool core_txn_sender::place_close_order(const std::string& currency, const std::string& direct,
                                        const std::string& contractId, const std::string& loseRate,
                                        const std::string& payOffRate, Json::Value& reply) {
    return call_money(PATH_OR_CLOSE,
                      account_form({{"contractId", contractId},
                                    {"currency", currency},
                                    {"direct", direct},
                                    {"loseRate", loseRate},
                                    {"payOffRate", payOffRate}}),
                      reply, ORDER_NO);
}

bool core_txn_sender::modify_order(const std::string& sequence, const std::string& loseRate1,
                                   const std::string& payOffRate1, const std::string& currency,
                                   const std::string& direct, const std::string& amount,
                                   const std::string& orderType, Json::Value& reply) {
    // A plain order has no second pair, so loseRate2 and payOffRate2 travel as "0"; orderType is
    // the caller's.
    return modify_order_form(sequence, loseRate1, payOffRate1, "0", "0", currency, direct, amount,
                             orderType, reply);
}

bool core_txn_sender::modify_combo_order(const std::string& sequence, const std::string& loseRate1,
                                         const std::string& payOffRate1,
                                         const std::string& loseRate2,
                                         const std::string& payOffRate2,
                                         const std::string& currency, const std::string& direct,
                                         const std::string& amount, Json::Value& reply) {
    // A combo order always travels with orderType "2".
    return modify_order_form(sequence, loseRate1, payOffRate1, loseRate2, payOffRate2, currency,
                             direct, amount, "2", reply);
}

bool core_txn_sender::modify_order_form(const std::string& sequence, const std::string& loseRate1,
                                        const std::string& payOffRate1,
                                        const std::string& loseRate2,
                                        const std::string& payOffRate2, const std::string& currency,
                                        const std::string& direct, const std::string& amount,
                                        const std::string& orderType, Json::Value& reply) {
    // This form is not passed through account_form, so no "accountId" is sent. timeLimit is a
    // fixed literal and type "1" selects a modification on the path cancel_order also uses.
    const txn_fields fields{{"amount", amount},
                            {"currency", currency},
                            {"direct", direct},
                            {"loseRate1", loseRate1},
                            {"loseRate2", loseRate2},
                            {"orderType", orderType},
                            {"payOffRate1", payOffRate1},
                            {"payOffRate2", payOffRate2},
                            {"sequence", sequence},
                            {"timeLimit", "20090501"},
                            {"type", "1"}};
    return call_money(PATH_UPDATE_OR, fields, reply, ORDER_NO);
}

bool core_txn_sender::cancel_order(const std::string& sequence, Json::Value& reply) {
    // type "0" on the same path selects the cancel; only the sequence travels, with no
    // "accountId".
    return call_money(PATH_UPDATE_OR, {{"sequence", sequence}, {"type", "0"}}, reply,
                      CANCELLED_ORDER_NO);
}

bool core_txn_sender::query_positions(Json::Value& reply) {
    // Always asks for one page: 100 entries from entry 0.
    return call(PATH_UN_QUERY, account_form({{"amount", "100"}, {"start", "0"}}), reply);
}

bool core_txn_sender::query_orders(const std::string& beginDate, const std::string& endDate,
                                   const std::string& /*third*/, const std::string& /*fourth*/,
                                   int start, int amount, Json::Value& reply) {
    // format_int writes the ints as plain decimals, so start 20 and amount 10 travel as "20" and
    // "10".
    txn_fields fields =
        account_form({{"amount", format_int(amount)}, {"start", format_int(start)}});
    // An empty date is left out of the form rather than sent as an empty field.
    if (!beginDate.empty()) {
        fields["beginDate"] = beginDate;
    }
    if (!endDate.empty()) {
        fields["endDate"] = endDate;
    }
    return call(PATH_OR_QUERY, fields, reply);
}

bool core_txn_sender::query_close_history(const std::string& currency, const std::string& beginDate,
                                          const std::string& endDate, int start, int amount,
                                          const std::string& isToday, Json::Value& reply) {
    // Unlike query_orders, every field travels even when it is empty.
    return call(PATH_CON_QUERY,
                account_form({{"amount", format_int(amount)},
                              {"beginDate", beginDate},
                              {"currency", currency},
                              {"endDate", endDate},
                              {"isToday", isToday},
                              {"start", format_int(start)}}),
                reply);
}

bool core_txn_sender::add_operator(const std::string& managerPwd, const std::string& checkerId,
                                   const std::string& checkerPwd, const std::string& operPwd,
                                   const std::string& name, const std::string& contactMode,
                                   Json::Value& reply) {
    // managerId is the session's login number, not a parameter; name and contactMode pass through
    // gbk_url_encode_utf8 before they join the form.
    return call(PATH_ADD_OPERATOR,
                account_form({{"checkerId", checkerId},
                              {"checkerPwd", checkerPwd},
                              {"contactMode", gbk_url_encode_utf8(contactMode)},
                              {"managerId", get_session_account_info().login_no},
                              {"managerPwd", managerPwd},
                              {"name", gbk_url_encode_utf8(name)},
                              {"operPwd", operPwd}}),
                reply);
}

bool core_txn_sender::delete_operator(const std::string& operatorId, const std::string& managerPwd,
                                      const std::string& checkerId, const std::string& checker_pwd,
                                      Json::Value& reply) {
    // managerId again comes from the session's login number rather than from the caller.
    return call(PATH_DEL_OPERATOR,
                account_form({{"checkerId", checkerId},
                              {"checker_pwd", checker_pwd},
                              {"managerId", get_session_account_info().login_no},
                              {"managerPwd", managerPwd},
                              {"operatorId", operatorId}}),
                reply);
}

bool core_txn_sender::transfer_funds_by_operator(
    const std::string& accountIdE, const std::string& currency, const std::string& flag,
    const std::string& amount, const std::string& operId, const std::string& operPWD,
    const std::string& checkId, const std::string& checkPWD, const std::string& type,
    Json::Value& reply) {
    // The same transfer path as transfer_funds, adding the operator's and the checker's
    // identifiers and passwords; no confirmation member is required.
    return call_money(PATH_FUND_TRANSFORM,
                      account_form({{"accountIdE", accountIdE},
                                    {"amount", amount},
                                    {"checkId", checkId},
                                    {"checkPWD", checkPWD},
                                    {"currency", currency},
                                    {"flag", flag},
                                    {"operId", operId},
                                    {"operPWD", operPWD},
                                    {"type", type}}),
                      reply);
}

bool core_txn_sender::upload_error_message(const std::string& errorInfo, Json::Value& reply) {
    // Sent without "accountId", so it needs no session account data.
    return call(PATH_UPLOAD_ERROR_MSG, {{"errorInfo", errorInfo}}, reply);
}

// A function-local static is built once on the first call, and C++ makes that first construction
// thread-safe; every caller then shares the same sender.
core_txn_sender& get_core_txn_sender() {
    static core_txn_sender instance;
    return instance;
}
