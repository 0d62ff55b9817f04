// The physical-delivery operations of the transaction sender.

#include "qrx_client/net/txn/core_txn_sender.h"

#include "qrx_client/foundation/texts/shared_constants.h"

namespace {

// The member of an accepted application that names it: its delivery number.
constexpr const char* DELIVERY_NO = "JGBH";

}  // namespace

// Sends the account form with the date range and paging values to PATH_PDTR_QUERY; start and
// amount go as decimal text from format_int. The result and reply are whatever call gives. As in
// every form of this file, the members are listed in ASCII order of their keys.
bool core_txn_sender::query_delivery_records(const std::string& beginDate,
                                             const std::string& endDate, int start, int amount,
                                             Json::Value& reply) {
    return call(PATH_PDTR_QUERY,
                account_form({{"amount", format_int(amount)},
                              {"beginDate", beginDate},
                              {"endDate", endDate},
                              {"start", format_int(start)}}),
                reply);
}

// Same paging members as the query above, keyed by the delivery number, sent to PATH_CTR_INFO.
bool core_txn_sender::query_delivery_contracts(const std::string& deliveryNo, int start, int amount,
                                               Json::Value& reply) {
    return call(PATH_CTR_INFO,
                account_form({{"amount", format_int(amount)},
                              {"deliveryNo", deliveryNo},
                              {"start", format_int(start)}}),
                reply);
}

// Differs from query_delivery_contracts only in its path, PATH_PRD_INFO.
bool core_txn_sender::query_delivery_products(const std::string& deliveryNo, int start, int amount,
                                              Json::Value& reply) {
    return call(PATH_PRD_INFO,
                account_form({{"amount", format_int(amount)},
                              {"deliveryNo", deliveryNo},
                              {"start", format_int(start)}}),
                reply);
}

// No paging here: only the delivery number is added to the account form.
bool core_txn_sender::query_delivery_detail(const std::string& deliveryNo, Json::Value& reply) {
    return call(PATH_DEV_INFO, account_form({{"deliveryNo", deliveryNo}}), reply);
}

// currency and direct go as given; nothing here checks their values.
bool core_txn_sender::query_deliverable_contracts(const std::string& currency,
                                                  const std::string& direct, int start, int amount,
                                                  Json::Value& reply) {
    return call(PATH_CTR_QUERY,
                account_form({{"amount", format_int(amount)},
                              {"currency", currency},
                              {"direct", direct},
                              {"start", format_int(start)}}),
                reply);
}

// Sends only what account_form builds, with no extra members.
bool core_txn_sender::query_base_info(Json::Value& reply) {
    return call(PATH_BASE_INFO_QUE, account_form(), reply);
}

// Paging values only, as decimal text, to PATH_PDADR_QUERY.
bool core_txn_sender::query_pickup_outlets(int start, int amount, Json::Value& reply) {
    return call(PATH_PDADR_QUERY,
                account_form({{"amount", format_int(amount)}, {"start", format_int(start)}}),
                reply);
}

// Same form as query_pickup_outlets, sent to PATH_PDP_QUERY.
bool core_txn_sender::query_physical_products(int start, int amount, Json::Value& reply) {
    return call(PATH_PDP_QUERY,
                account_form({{"amount", format_int(amount)}, {"start", format_int(start)}}),
                reply);
}

// The only operation here that goes through call_money, with DELIVERY_NO as its last argument. All
// eight members are sent as text exactly as given; none is formatted or checked here.
bool core_txn_sender::apply_delivery(const std::string& conList, const std::string& prodList,
                                     const std::string& basePrice,
                                     const std::string& provideInvoice,
                                     const std::string& invoiceName, const std::string& pickerName,
                                     const std::string& contact, const std::string& addressNo,
                                     Json::Value& reply) {
    return call_money(PATH_PHY_DEV,
                      account_form({{"addressNo", addressNo},
                                    {"basePrice", basePrice},
                                    {"conList", conList},
                                    {"contact", contact},
                                    {"invoiceName", invoiceName},
                                    {"pickerName", pickerName},
                                    {"prodList", prodList},
                                    {"provideInvoice", provideInvoice}}),
                      reply, DELIVERY_NO);
}
