#pragma once

// Reloading the per-currency fund records from "/queryAccountInfo.do".

#include <functional>

#include <json/value.h>

#include "qrx_client/net/txn/session_account_info.h"

// Asks `query` for the account reply; when it answered, the reply is accepted and holds an
// "array", the records replace those of `funds` and the result is true; an account whose
// element cannot be read stands unknown among them. A reply whose array cannot be read leaves
// `funds` unreadable (no records) and gives false; otherwise nothing changes. Nothing is shown.
bool refresh_account_funds(const std::function<bool(Json::Value&)>& query, fund_book& funds);
