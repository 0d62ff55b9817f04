#pragma once

// The process-wide catalogue of the trade server's operations: one method per operation. Each
// builds its form, sends it with the request adapter over TLS to the trade server under
// "/kpaapp", and parses the reply into the caller's JSON value. A method returns true only
// when the server answered with status 200 and the reply parsed as an answer (is_answer);
// whether the server accepted the operation is the caller's test (check_reply). An operation
// that moves money (the trades, the orders and their changes and cancels, the delivery
// application, the transfers) reads its reply more strictly: it takes at most
// MONEY_REPLY_LIMIT bytes and must carry its status as a text that is not blank and no
// failure code padded with blanks (is_money_answer), and a success of an operation whose
// receipt names what was done (the contract, order or delivery number) counts only when it
// carries that number as a text that is not blank; a success without it confirms nothing.
// After false, get_last_txn_error gives a code and a text for the user; a reply that came but
// was too large, no answer or no confirmation leaves the outcome unknown, as a lost one does,
// so no caller takes it for a refusal. Nothing is shown or logged here.
//
// "accountId" is the session's customer number; int parameters travel as plain decimals. The
// fields travel sorted by the bytes of their names. Every method runs on the calling thread;
// the sender holds no state, so any thread may call it.

#include "qrx_client/net/txn/txn_fields.h"

#include <string>

#include <json/value.h>

class core_txn_sender {
public:
    // The most bytes the reply of an operation that moves money may have: such a reply is a
    // handful of members, and a larger one is nothing the client can take for an answer. Lists
    // keep the adapter's larger bound.
    static constexpr int MONEY_REPLY_LIMIT = 1024 * 1024;

    core_txn_sender() = default;
    core_txn_sender(const core_txn_sender&) = delete;
    core_txn_sender& operator=(const core_txn_sender&) = delete;
    virtual ~core_txn_sender() = default;

    // The calling thread's last transport error; when nothing is recorded (the reply arrived
    // but was not JSON, no answer or no confirmation) code 0 and "数据解析异常！", with the
    // outcome unknown.
    txn_error get_last_txn_error() const;

    // Session, connection and account.
    bool get_public_key(Json::Value& reply);  // "pvk"
    bool get_session(const std::string& accountId, Json::Value& reply);
    bool query_system_notice(Json::Value& reply);  // "XTGG", "QPXX"
    bool validate_close(Json::Value& reply);
    // Empties the session cookie after the request, whatever its outcome.
    bool log_out(Json::Value& reply);
    bool query_account_info(Json::Value& reply);  // "array"
    bool query_branch_info(Json::Value& reply);   // "FHKY"
    // mode 1 changes the communication password, any other mode the login password; the
    // passwords arrive encrypted.
    bool change_password(const std::string& loginId, const std::string& new_password,
                         const std::string& old_password, Json::Value& reply, int mode);
    bool transfer_funds(const std::string& accountIdE, const std::string& currency,
                        const std::string& flag, const std::string& amount, const std::string& PWD,
                        const std::string& type, Json::Value& reply);
    bool query_transfer_history(const std::string& beginDate, const std::string& endDate,
                                const std::string& start, const std::string& amount,
                                const std::string& isToday, Json::Value& reply);

    // Trading. The rates of the two instant operations travel with 2 decimals for the yen
    // pairs and "XAUUSD", 4 for every other product.
    bool instant_open(const std::string& currency, const std::string& direct,
                      const std::string& rate, const std::string& point,
                      const std::string& tradeAmount, Json::Value& reply);
    bool instant_close(const std::string& currency, const std::string& direct,
                       const std::string& contractId, const std::string& tradeAmount,
                       const std::string& point, const std::string& rate, Json::Value& reply);
    bool close_all_contract(const std::string& direct, const std::string& contractId,
                            Json::Value& reply);
    bool place_open_order(const std::string& currency, const std::string& direct,
                          const std::string& tradeAmount, const std::string& payOffRate,
                          const std::string& loseRate, Json::Value& reply);
    bool place_combo_order(const std::string& currency, const std::string& direct,
                           const std::string& openRate, const std::string& payOffRate,
                           const std::string& loseRate, const std::string& tradeAmount,
                           const std::string& kind, Json::Value& reply);
    bool place_close_order(const std::string& currency, const std::string& direct,
                           const std::string& contractId, const std::string& loseRate,
                           const std::string& payOffRate, Json::Value& reply);
    // orderType "0" an open order, "1" a close order.
    bool modify_order(const std::string& sequence, const std::string& loseRate1,
                      const std::string& payOffRate1, const std::string& currency,
                      const std::string& direct, const std::string& amount,
                      const std::string& orderType, Json::Value& reply);
    bool modify_combo_order(const std::string& sequence, const std::string& loseRate1,
                            const std::string& payOffRate1, const std::string& loseRate2,
                            const std::string& payOffRate2, const std::string& currency,
                            const std::string& direct, const std::string& amount,
                            Json::Value& reply);
    bool cancel_order(const std::string& sequence, Json::Value& reply);

    // Queries.
    bool query_positions(Json::Value& reply);
    // The dates travel only when not empty; third and fourth are not sent.
    bool query_orders(const std::string& beginDate, const std::string& endDate,
                      const std::string& third, const std::string& fourth, int start, int amount,
                      Json::Value& reply);
    bool query_close_history(const std::string& currency, const std::string& beginDate,
                             const std::string& endDate, int start, int amount,
                             const std::string& isToday, Json::Value& reply);

    // Operator management and error upload; nothing in the client calls them. name and
    // contactMode of add_operator travel as UTF-8, percent-encoded twice.
    bool add_operator(const std::string& managerPwd, const std::string& checkerId,
                      const std::string& checkerPwd, const std::string& operPwd,
                      const std::string& name, const std::string& contactMode, Json::Value& reply);
    bool delete_operator(const std::string& operatorId, const std::string& managerPwd,
                         const std::string& checkerId, const std::string& checker_pwd,
                         Json::Value& reply);
    bool transfer_funds_by_operator(const std::string& accountIdE, const std::string& currency,
                                    const std::string& flag, const std::string& amount,
                                    const std::string& operId, const std::string& operPWD,
                                    const std::string& checkId, const std::string& checkPWD,
                                    const std::string& type, Json::Value& reply);
    bool upload_error_message(const std::string& errorInfo, Json::Value& reply);

    // Physical delivery.
    bool query_delivery_records(const std::string& beginDate, const std::string& endDate, int start,
                                int amount, Json::Value& reply);
    bool query_delivery_contracts(const std::string& deliveryNo, int start, int amount,
                                  Json::Value& reply);
    bool query_delivery_products(const std::string& deliveryNo, int start, int amount,
                                 Json::Value& reply);
    bool query_delivery_detail(const std::string& deliveryNo, Json::Value& reply);
    bool query_deliverable_contracts(const std::string& currency, const std::string& direct,
                                     int start, int amount, Json::Value& reply);
    bool query_base_info(Json::Value& reply);
    bool query_pickup_outlets(int start, int amount, Json::Value& reply);
    bool query_physical_products(int start, int amount, Json::Value& reply);
    // conList: contract numbers joined by "#"; prodList: "product,quantity" joined by "#".
    bool apply_delivery(const std::string& conList, const std::string& prodList,
                        const std::string& basePrice, const std::string& provideInvoice,
                        const std::string& invoiceName, const std::string& pickerName,
                        const std::string& contact, const std::string& addressNo,
                        Json::Value& reply);

private:
    // The fields with "accountId" added.
    static txn_fields account_form(txn_fields fields = {});
    // The rate with the decimals the server takes for the pair.
    static std::string rate_for(const std::string& pair, const std::string& rate);
    // Sends the form to the trade server's path and parses the reply into reply when it is an
    // answer (is_answer); otherwise false with reply untouched.
    static bool call(const std::string& path, const txn_fields& fields, Json::Value& reply);
    // As call, for an operation that moves money: the reply is taken only up to
    // MONEY_REPLY_LIMIT bytes, with no member named twice in one object, and only when it is a
    // money answer (is_money_answer) with the member `confirmation` names, where it names one.
    static bool call_money(const std::string& path, const txn_fields& fields, Json::Value& reply,
                           const char* confirmation = nullptr);
    // The modification of a pending order of any kind ("/updateOr.do" with type "1").
    static bool modify_order_form(const std::string& sequence, const std::string& loseRate1,
                                  const std::string& payOffRate1, const std::string& loseRate2,
                                  const std::string& payOffRate2, const std::string& currency,
                                  const std::string& direct, const std::string& amount,
                                  const std::string& orderType, Json::Value& reply);
};

// The process-wide sender, built on first use.
core_txn_sender& get_core_txn_sender();
