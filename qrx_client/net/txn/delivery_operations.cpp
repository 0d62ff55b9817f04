// The physical-delivery operations of the transaction sender.

#include "qrx_client/net/txn/core_txn_sender.h"

#include "qrx_client/foundation/texts/shared_constants.h"

bool core_txn_sender::query_delivery_records(const std::string& beginDate,
                                             const std::string& endDate, int start, int amount,
                                             Json::Value& reply)
{
    txn_fields fields = account_form();
    fields["amount"] = format_int(amount);
    fields["beginDate"] = beginDate;
    fields["endDate"] = endDate;
    fields["start"] = format_int(start);
    return call(PATH_PDTR_QUERY, fields, reply);
}

bool core_txn_sender::query_delivery_contracts(const std::string& deliveryNo, int start,
                                               int amount, Json::Value& reply)
{
    txn_fields fields = account_form();
    fields["amount"] = format_int(amount);
    fields["deliveryNo"] = deliveryNo;
    fields["start"] = format_int(start);
    return call(PATH_CTR_INFO, fields, reply);
}

bool core_txn_sender::query_delivery_products(const std::string& deliveryNo, int start,
                                              int amount, Json::Value& reply)
{
    txn_fields fields = account_form();
    fields["amount"] = format_int(amount);
    fields["deliveryNo"] = deliveryNo;
    fields["start"] = format_int(start);
    return call(PATH_PRD_INFO, fields, reply);
}

bool core_txn_sender::query_delivery_detail(const std::string& deliveryNo, Json::Value& reply)
{
    txn_fields fields = account_form();
    fields["deliveryNo"] = deliveryNo;
    return call(PATH_DEV_INFO, fields, reply);
}

bool core_txn_sender::query_deliverable_contracts(const std::string& currency,
                                                  const std::string& direct, int start,
                                                  int amount, Json::Value& reply)
{
    txn_fields fields = account_form();
    fields["amount"] = format_int(amount);
    fields["currency"] = currency;
    fields["direct"] = direct;
    fields["start"] = format_int(start);
    return call(PATH_CTR_QUERY, fields, reply);
}

bool core_txn_sender::query_base_info(Json::Value& reply)
{
    return call(PATH_BASE_INFO_QUE, account_form(), reply);
}

bool core_txn_sender::query_pickup_outlets(int start, int amount, Json::Value& reply)
{
    txn_fields fields = account_form();
    fields["amount"] = format_int(amount);
    fields["start"] = format_int(start);
    return call(PATH_PDADR_QUERY, fields, reply);
}

bool core_txn_sender::query_physical_products(int start, int amount, Json::Value& reply)
{
    txn_fields fields = account_form();
    fields["amount"] = format_int(amount);
    fields["start"] = format_int(start);
    return call(PATH_PDP_QUERY, fields, reply);
}

bool core_txn_sender::apply_delivery(const std::string& conList, const std::string& prodList,
                                     const std::string& basePrice,
                                     const std::string& provideInvoice,
                                     const std::string& invoiceName,
                                     const std::string& pickerName, const std::string& contact,
                                     const std::string& addressNo, Json::Value& reply)
{
    txn_fields fields = account_form();
    fields["addressNo"] = addressNo;
    fields["basePrice"] = basePrice;
    fields["conList"] = conList;
    fields["contact"] = contact;
    fields["invoiceName"] = invoiceName;
    fields["pickerName"] = pickerName;
    fields["prodList"] = prodList;
    fields["provideInvoice"] = provideInvoice;
    return call(PATH_PHY_DEV, fields, reply);
}
