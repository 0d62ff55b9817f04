#include "qrx_client/net/txn/core_txn_sender.h"

#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/foundation/util/url_encode.h"
#include "qrx_client/net/txn/server_address.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"

txn_fields core_txn_sender::account_form()
{
    return {{"accountId", get_session_account_info().customer_no}};
}

bool core_txn_sender::call(const std::string& path, const txn_fields& fields,
                           Json::Value& reply)
{
    const server_address address = get_server_address();
    std::string reply_text;
    return get_simple_txn_adapter().send(SERVER_SCHEME, address.trade_host, address.trade_port,
                                         path, fields, reply_text) &&
           parse_reply(reply_text, reply);
}

txn_error core_txn_sender::get_last_txn_error() const
{
    txn_error error = get_simple_txn_adapter().last_error();
    if (error.code == -1) {
        error.code = 0;
        error.text = REPLY_UNREADABLE_TEXT;
    }
    return error;
}

bool core_txn_sender::get_public_key(Json::Value& reply)
{
    return call(PATH_GET_PVK, {}, reply);
}

bool core_txn_sender::get_session(const std::string& accountId, Json::Value& reply)
{
    return call(PATH_GET_SESSION, {{"accountId", accountId}}, reply);
}

bool core_txn_sender::query_system_notice(Json::Value& reply)
{
    return call(PATH_SYS, {}, reply);
}

bool core_txn_sender::validate_close(Json::Value& reply)
{
    return call(PATH_VALIDATE_CLOSE, {}, reply);
}

bool core_txn_sender::log_out(Json::Value& reply)
{
    const bool done = call(PATH_LOG_OUT, {}, reply);
    get_simple_txn_adapter().clear_session_cookie();
    return done;
}

bool core_txn_sender::query_account_info(Json::Value& reply)
{
    return call(PATH_QUERY_ACCOUNT_INFO, account_form(), reply);
}

bool core_txn_sender::query_branch_info(Json::Value& reply)
{
    return call(PATH_BRCH_CRM, account_form(), reply);
}

bool core_txn_sender::change_password(const std::string& loginId,
                                      const std::string& new_password,
                                      const std::string& old_password, Json::Value& reply,
                                      int mode)
{
    txn_fields fields = account_form();
    fields["loginId"] = loginId;
    if (mode == 1) {
        fields["newCommPwd"] = new_password;
        fields["oldCommPwd"] = old_password;
        return call(PATH_CHANGE_COMM_PASSWORD, fields, reply);
    }
    fields["newPWD"] = new_password;
    fields["oldPWD"] = old_password;
    return call(PATH_CHANGE_PASSWORD, fields, reply);
}

bool core_txn_sender::transfer_funds(const std::string& accountIdE, const std::string& currency,
                                     const std::string& flag, const std::string& amount,
                                     const std::string& PWD, const std::string& type,
                                     Json::Value& reply)
{
    txn_fields fields = account_form();
    fields["accountIdE"] = accountIdE;
    fields["currency"] = currency;
    fields["flag"] = flag;
    fields["amount"] = amount;
    fields["PWD"] = PWD;
    fields["type"] = type;
    return call(PATH_FUND_TRANSFORM, fields, reply);
}

bool core_txn_sender::query_transfer_history(const std::string& beginDate,
                                             const std::string& endDate,
                                             const std::string& start,
                                             const std::string& amount,
                                             const std::string& isToday, Json::Value& reply)
{
    txn_fields fields = account_form();
    fields["beginDate"] = beginDate;
    fields["endDate"] = endDate;
    fields["start"] = start;
    fields["amount"] = amount;
    fields["isToday"] = isToday;
    return call(PATH_FUND_TRANS_QUERY, fields, reply);
}

bool core_txn_sender::instant_open(const std::string& currency, const std::string& direct,
                                   const std::string& rate, const std::string& point,
                                   const std::string& tradeAmount, Json::Value& reply)
{
    txn_fields fields = account_form();
    fields["currency"] = currency;
    fields["direct"] = direct;
    format_rate(fields["openRate"], currency, rate);
    fields["point"] = point;
    fields["tradeAmount"] = tradeAmount;
    return call(PATH_INS_OPEN, fields, reply);
}

bool core_txn_sender::instant_close(const std::string& currency, const std::string& direct,
                                    const std::string& contractId,
                                    const std::string& tradeAmount, const std::string& point,
                                    const std::string& rate, Json::Value& reply)
{
    txn_fields fields = account_form();
    fields["closeAllFlag"] = "1";
    fields["contractId"] = contractId;
    fields["currency"] = currency;
    fields["direct"] = direct;
    fields["point"] = point;
    format_rate(fields["rate"], currency, rate);
    fields["tradeAmount"] = tradeAmount;
    return call(PATH_INS_CLOSE, fields, reply);
}

bool core_txn_sender::close_all_contract(const std::string& direct,
                                         const std::string& contractId, Json::Value& reply)
{
    txn_fields fields = account_form();
    fields["closeAllFlag"] = "0";
    fields["contractId"] = contractId;
    fields["direct"] = direct;
    return call(PATH_INS_CLOSE, fields, reply);
}

bool core_txn_sender::place_open_order(const std::string& currency, const std::string& direct,
                                       const std::string& tradeAmount,
                                       const std::string& payOffRate,
                                       const std::string& loseRate, Json::Value& reply)
{
    txn_fields fields = account_form();
    fields["currency"] = currency;
    fields["direct"] = direct;
    fields["loseRate"] = loseRate;
    fields["payOffRate"] = payOffRate;
    fields["tradeAmount"] = tradeAmount;
    return call(PATH_OR_OPEN, fields, reply);
}

bool core_txn_sender::place_combo_order(const std::string& currency, const std::string& direct,
                                        const std::string& openRate,
                                        const std::string& payOffRate,
                                        const std::string& loseRate,
                                        const std::string& tradeAmount, const std::string& kind,
                                        Json::Value& reply)
{
    txn_fields fields = account_form();
    fields["currency"] = currency;
    fields["direct"] = direct;
    fields["kind"] = kind;
    fields["loseRate"] = loseRate;
    fields["openRate"] = openRate;
    fields["payOffRate"] = payOffRate;
    fields["tradeAmount"] = tradeAmount;
    return call(PATH_ORC_OPEN, fields, reply);
}

bool core_txn_sender::place_close_order(const std::string& currency, const std::string& direct,
                                        const std::string& contractId,
                                        const std::string& loseRate,
                                        const std::string& payOffRate, Json::Value& reply)
{
    txn_fields fields = account_form();
    fields["contractId"] = contractId;
    fields["currency"] = currency;
    fields["direct"] = direct;
    fields["loseRate"] = loseRate;
    fields["payOffRate"] = payOffRate;
    return call(PATH_OR_CLOSE, fields, reply);
}

bool core_txn_sender::modify_order(const std::string& sequence, const std::string& loseRate1,
                                   const std::string& payOffRate1, const std::string& currency,
                                   const std::string& direct, const std::string& amount,
                                   const std::string& orderType, Json::Value& reply)
{
    return modify_order_form(sequence, loseRate1, payOffRate1, "0", "0", currency,
                                   direct, amount, orderType, reply);
}

bool core_txn_sender::modify_combo_order(const std::string& sequence,
                                         const std::string& loseRate1,
                                         const std::string& payOffRate1,
                                         const std::string& loseRate2,
                                         const std::string& payOffRate2,
                                         const std::string& currency, const std::string& direct,
                                         const std::string& amount, Json::Value& reply)
{
    return modify_order_form(sequence, loseRate1, payOffRate1, loseRate2, payOffRate2,
                                   currency, direct, amount, "2", reply);
}

bool core_txn_sender::modify_order_form(const std::string& sequence,
                                        const std::string& loseRate1,
                                        const std::string& payOffRate1,
                                        const std::string& loseRate2,
                                        const std::string& payOffRate2,
                                        const std::string& currency, const std::string& direct,
                                        const std::string& amount, const std::string& orderType,
                                        Json::Value& reply)
{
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
    return call(PATH_UPDATE_OR, fields, reply);
}

bool core_txn_sender::cancel_order(const std::string& sequence, Json::Value& reply)
{
    return call(PATH_UPDATE_OR, {{"sequence", sequence}, {"type", "0"}}, reply);
}

bool core_txn_sender::query_positions(Json::Value& reply)
{
    txn_fields fields = account_form();
    fields["amount"] = "100";
    fields["start"] = "0";
    return call(PATH_UN_QUERY, fields, reply);
}

bool core_txn_sender::query_orders(const std::string& beginDate, const std::string& endDate,
                                   const std::string& /*third*/, const std::string& /*fourth*/,
                                   int start, int amount, Json::Value& reply)
{
    txn_fields fields = account_form();
    fields["amount"] = format_int(amount);
    if (!beginDate.empty()) {
        fields["beginDate"] = beginDate;
    }
    if (!endDate.empty()) {
        fields["endDate"] = endDate;
    }
    fields["start"] = format_int(start);
    return call(PATH_OR_QUERY, fields, reply);
}

bool core_txn_sender::query_close_history(const std::string& currency,
                                          const std::string& beginDate,
                                          const std::string& endDate, int start, int amount,
                                          const std::string& isToday, Json::Value& reply)
{
    txn_fields fields = account_form();
    fields["amount"] = format_int(amount);
    fields["beginDate"] = beginDate;
    fields["currency"] = currency;
    fields["endDate"] = endDate;
    fields["isToday"] = isToday;
    fields["start"] = format_int(start);
    return call(PATH_CON_QUERY, fields, reply);
}

bool core_txn_sender::add_operator(const std::string& managerPwd, const std::string& checkerId,
                                   const std::string& checkerPwd, const std::string& operPwd,
                                   const std::string& name, const std::string& contactMode,
                                   Json::Value& reply)
{
    txn_fields fields = account_form();
    fields["checkerId"] = checkerId;
    fields["checkerPwd"] = checkerPwd;
    fields["contactMode"] = gbk_url_encode_utf8(contactMode);
    fields["managerId"] = get_session_account_info().login_no;
    fields["managerPwd"] = managerPwd;
    fields["name"] = gbk_url_encode_utf8(name);
    fields["operPwd"] = operPwd;
    return call(PATH_ADD_OPERATOR, fields, reply);
}

bool core_txn_sender::delete_operator(const std::string& operatorId,
                                      const std::string& managerPwd,
                                      const std::string& checkerId,
                                      const std::string& checker_pwd, Json::Value& reply)
{
    txn_fields fields = account_form();
    fields["checkerId"] = checkerId;
    fields["checker_pwd"] = checker_pwd;
    fields["managerId"] = get_session_account_info().login_no;
    fields["managerPwd"] = managerPwd;
    fields["operatorId"] = operatorId;
    return call(PATH_DEL_OPERATOR, fields, reply);
}

bool core_txn_sender::transfer_funds_by_operator(
    const std::string& accountIdE, const std::string& currency, const std::string& flag,
    const std::string& amount, const std::string& operId, const std::string& operPWD,
    const std::string& checkId, const std::string& checkPWD, const std::string& type,
    Json::Value& reply)
{
    txn_fields fields = account_form();
    fields["accountIdE"] = accountIdE;
    fields["amount"] = amount;
    fields["checkId"] = checkId;
    fields["checkPWD"] = checkPWD;
    fields["currency"] = currency;
    fields["flag"] = flag;
    fields["operId"] = operId;
    fields["operPWD"] = operPWD;
    fields["type"] = type;
    return call(PATH_FUND_TRANSFORM, fields, reply);
}

bool core_txn_sender::upload_error_message(const std::string& errorInfo, Json::Value& reply)
{
    return call(PATH_UPLOAD_ERROR_MSG, {{"errorInfo", errorInfo}}, reply);
}

core_txn_sender& get_core_txn_sender()
{
    static core_txn_sender instance;
    return instance;
}
