// Session, account and transfer operations of the trade server.
#include "tools/testserver/trade_service.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace qrx::testserver {
// Hands out key_'s modulus in hex; the password fields of the other operations are decrypted with
// the same key_.
Json::Value trade_service::get_pvk(call&) {
    Json::Value v = accepted("");
    v["pvk"] = key_.modulus_hex();
    return v;
}

Json::Value trade_service::login(call& c) {
    const std::string code = c.need("addtionCode");
    // One attempt per picture: the client fetches a new one after a refused login.
    const std::string expected = c.s->code;
    // Cleared before the comparison, so every attempt, right or wrong, uses up the code; an empty
    // expected code, when none was issued, always refuses.
    c.s->code.clear();
    if (expected.empty() || code != expected)
        throw refusal{"附加码错误，请重新输入"};
    if (c.need("type") != "I")
        throw refusal{"客户类型错误"};
    customer* cu = find_customer(c.need("accountId"));
    const auto pwd = key_.decrypt_pair(c.need("pwd"));
    // An unknown customer and a wrong password get the same refusal.
    if (!cu || !pwd || *pwd != cu->password)
        throw refusal{"客户号或密码错误"};
    // checkType "2" demands the communication password and "1" a certificate signature; any other
    // value is refused, even after the login password has matched.
    const std::string& check = c.need("checkType");
    if (check == "2") {
        const auto comm = key_.decrypt_pair(c.need("commPwd"));
        if (!comm || *comm != cu->comm_password)
            throw refusal{"通讯密码错误"};
    } else if (check == "1") {
        // The customer number signed with the customer's own certificate.
        if (!signatures_.verify(c.need("certLicence"), cu->number, cu->cert_identity))
            throw refusal{"证书签名无效"};
    } else {
        throw refusal{"验证方式错误"};
    }
    // The session is bound to the customer only after every check has passed; change_pending is
    // what later lets the password-change operations take an empty accountId.
    c.s->customer = cu->number;
    c.s->change_pending = !cu->must_change.empty();

    Json::Value v = accepted("登录成功");
    v["WYID"] = "W" + cu->number;
    v["KHHM"] = cu->number;
    v["DLHM"] = cu->login_no;
    v["KHLX"] = cu->type;
    v["DQH"] = "0101";
    v["JGH"] = "01010001";
    v["SCDLSJ"] = cu->last_login;
    v["ZZCHBZ"] = "0";
    v["RMBZHBDZT"] = "1";
    v["YZFS"] = cu->verify_mode;
    v["CERTCN"] = cu->cert_identity;
    // MMXG and ZQTS are present only when they have content, so the client can test for the key
    // itself.
    if (c.s->change_pending)
        v["MMXG"] = cu->must_change;
    if (!cu->login_notice.empty())
        v["ZQTS"] = cu->login_notice;
    // Updated after the reply is built, so the reply carries the previous login time.
    cu->last_login = now_text();
    return v;
}

Json::Value trade_service::get_session(call& c) {
    check_account(c);
    Json::Value v = accepted("");
    std::string codes;
    Json::Value points(Json::objectValue);
    // Codes are joined with "|" in product_table order, so "A" then "A|B"; each code's point entry
    // is its spread and contract size, joined the same way.
    for (const auto& p : product_table()) {
        codes += (codes.empty() ? "" : "|") + p.code;
        points[p.code] = p.spread + "|" + std::to_string(p.contract_size);
    }
    v["sessioncplb"] = codes;
    v["sessionPoint"] = points;
    Json::Value params(Json::objectValue);
    // Kept in a named string declared before the array, because values holds only its c_str()
    // pointer, which must stay valid until the loop below copies it.
    const std::string dbzdss = std::to_string(max_lots);
    const std::pair<const char*, const char*> values[] = {
        {"ZDJYFZ", "50"},       {"GPDCSX", "500"},          {"GPDCXX", "10"},
        {"HJCPGPDCSX", "2000"}, {"HJCPGPDCXX", "50"},       {"BYCPGPDCSX", "2000"},
        {"BYCPGPDCXX", "50"},   {"BCTSFZ", "50"},           {"BCJJFZ", "30"},
        {"QZPCFZ", "20"},       {"DBZDSS", dbzdss.c_str()}, {"BL", "20"},
        {"RMBZHCYBL", "100"},
    };
    for (const auto& [name, value] : values)
        params[name] = value;
    v["sessionParameter"] = params;
    return v;
}

Json::Value trade_service::system_notice(call&) {
    Json::Value v = accepted("");
    // The forced-close text comes with every notice until validate_close clears it.
    v["XTGG"] = notice_;
    if (!forced_close_.empty())
        v["QPXX"] = forced_close_;
    return v;
}

Json::Value trade_service::validate_close(call&) {
    forced_close_.clear();
    return accepted("");
}

Json::Value trade_service::log_out(call& c) {
    // An unknown or already erased session id is still answered with success.
    sessions_.erase(c.session_id);
    return accepted("退出成功");
}

Json::Value trade_service::account_info(call& c) {
    check_account(c);
    Json::Value v = accepted("");
    Json::Value list(Json::arrayValue);
    // One entry per account currency. Only cash has a separate transferable amount; the
    // transferable exchange amount is the whole exchange balance, the same limit transfer()
    // applies.
    for (const auto& [currency, a] : c.c->accounts) {
        Json::Value r(Json::objectValue);
        r["BZ"] = currency;
        r["CYE"] = money(a.cash);
        r["KZCYE"] = money(c.c->transferable_cash(currency));
        r["HYE"] = money(a.exchange);
        r["KZHYE"] = money(a.exchange);
        r["WRZZQLI"] = money(a.interest);
        r["QKJE"] = money(a.debt);
        r["CHZT"] = a.cash_status;
        r["HHZT"] = a.exchange_status;
        r["KHJB"] = a.level;
        r["KHSQJF"] = a.points;
        r["BL"] = std::to_string(a.leverage);
        list.append(r);
    }
    v["array"] = list;
    return v;
}

Json::Value trade_service::branch_info(call& c) {
    check_account(c);
    Json::Value v = accepted("");
    v["FHKY"] = c.c->delivery_enabled ? "1" : "0";
    return v;
}

namespace {

// The account number travels empty while the login demands a password change.
void check_change_account(const std::string& account_id, const customer& cu, bool pending) {
    // Refuses any other customer's number, and an empty number when no change is pending.
    if (account_id != cu.number && !(pending && account_id.empty()))
        throw refusal{"客户号与登录客户不符"};
}

}  // namespace

Json::Value trade_service::change_password(call& c) {
    check_change_account(c.need("accountId"), *c.c, c.s->change_pending);
    if (c.need("loginId") != c.c->login_no)
        throw refusal{"登录号错误"};
    const auto old_pwd = key_.decrypt_pair(c.need("oldPWD"));
    const auto new_pwd = key_.decrypt_pair(c.need("newPWD"));
    if (!old_pwd || *old_pwd != c.c->password)
        throw refusal{"原密码错误"};
    // The new password must decrypt and hold 6 to 8 characters, counted as bytes of the decrypted
    // string.
    if (!new_pwd || new_pwd->size() < 6 || new_pwd->size() > 8)
        throw refusal{"新密码须为6至8位"};
    c.c->password = *new_pwd;
    // Clearing must_change stops later logins from demanding a change; change_pending on this
    // session is left as it is.
    c.c->must_change.clear();
    return accepted("密码修改成功");
}

Json::Value trade_service::change_comm_password(call& c) {
    check_change_account(c.need("accountId"), *c.c, c.s->change_pending);
    if (c.need("loginId") != c.c->login_no)
        throw refusal{"登录号错误"};
    const auto old_pwd = key_.decrypt_pair(c.need("oldCommPwd"));
    const auto new_pwd = key_.decrypt_pair(c.need("newCommPwd"));
    if (!old_pwd || *old_pwd != c.c->comm_password)
        throw refusal{"原通讯密码错误"};
    // Exactly six characters. The same must_change is cleared as for the login password, so
    // changing either password ends the demand.
    if (!new_pwd || new_pwd->size() != 6)
        throw refusal{"新通讯密码须为6位"};
    c.c->comm_password = *new_pwd;
    c.c->must_change.clear();
    return accepted("通讯密码修改成功");
}

Json::Value trade_service::transfer(call& c) {
    check_account(c);
    // The settlement password is checked first, with decrypt_single, before any other field is
    // validated.
    const auto pwd = key_.decrypt_single(c.need("PWD"));
    if (!pwd || *pwd != c.c->settle_password)
        throw refusal{"结算账户密码错误"};
    const std::string& currency = c.need("currency");
    const std::string& flag = c.need("flag");
    const std::string& type = c.need("type");
    const double amount = c.need_number("amount");
    // The customer number followed by the amount as it travels, signed with the customer's
    // own certificate.
    const bool signs = c.c->verify_mode == "1" || c.c->verify_mode == "3";
    // The signed text is the customer number followed by the amount exactly as sent, not as
    // parsed, so "100" and "100.00" are different texts.
    if (signs && !signatures_.verify(c.need("accountIdE"), c.c->number + c.need("amount"),
                                     c.c->cert_identity))
        throw refusal{"证书签名无效"};
    auto a = c.c->accounts.find(currency);
    if (a == c.c->accounts.end())
        throw refusal{"币种错误"};
    if (flag != "C" && flag != "K")
        throw refusal{"钞汇标志错误"};
    if (currency == "CNY" && flag != "C")
        throw refusal{"人民币账户只有钞户"};
    if (type != "1" && type != "2")
        throw refusal{"转账类型错误"};
    // Positive with at most two decimals: 12.5 gives 1250 and passes, while 0.125 gives 12.5,
    // which rounds to 13 and is refused.
    if (amount <= 0 || std::round(amount * 100) != amount * 100)
        throw refusal{"转账金额错误"};
    // A reference into the account, so the change below lands on whichever of the cash or exchange
    // balance the flag chose.
    double& balance = flag == "C" ? a->second.cash : a->second.exchange;
    if (type == "2") {
        const double available = flag == "C" ? c.c->transferable_cash(currency) : balance;
        // The 1e-9 margin lets an amount equal to the available funds pass despite floating-point
        // rounding.
        if (amount > available + 1e-9)
            throw refusal{"可转出资金不足"};
        balance -= amount;
    } else {
        balance += amount;
    }
    // Each successful transfer is appended with the current time, which keeps flows in time order
    // for transfer_history.
    c.c->flows.push_back(
        {currency, flag == "C" ? "钞" : "汇", type == "1" ? "转入" : "转出", now_text(), amount});
    return accepted("转账成功");
}

Json::Value trade_service::transfer_history(call& c) {
    check_account(c);
    const std::string& today_flag = c.need("isToday");
    const std::string& begin = c.need("beginDate");
    const std::string& end = c.need("endDate");
    if (today_flag != "Y" && today_flag != "N")
        throw refusal{"参数错误：isToday"};
    if (!is_date_text(begin) || !is_date_text(end))
        throw refusal{"日期格式错误"};
    const std::string today = today_text();
    Json::Value all(Json::arrayValue);
    // Walks from the end so the newest record comes first. "Y" keeps only today's records, and "N"
    // keeps those whose date text lies between begin and end inclusive, compared as strings.
    for (auto it = c.c->flows.rbegin(); it != c.c->flows.rend(); ++it) {
        const std::string day = date_of(it->time);
        if (today_flag == "Y" ? day != today : (day < begin || day > end))
            continue;
        Json::Value r(Json::objectValue);
        r["BZ"] = it->currency;
        r["CHBZ"] = it->flag;
        r["JYJE"] = money(it->amount);
        r["JYZL"] = it->kind;
        r["ZHJYSJ"] = it->time;
        all.append(r);
    }
    Json::Value v = c.paged(all);
    return v;
}

namespace {

// Builds count delivery records dated today, with varied pickers, addresses and line counts, then
// sorts them by time.
void seed_deliveries(customer& cu, int count) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char today[16];
    std::strftime(today, sizeof today, "%Y-%m-%d", &local);
    const char* const pickers[] = {"李四", "王,五", "赵\"六\"", "钱七"};
    const std::string long_address =
        "北京市西城区金融大街1号澜石银行大厦东座十八层贵金属业务部实物交割专用柜台"
        "（请携带本人有效身份证件及交割确认单原件于工作日办理）";
    const auto& products = physical_product_table();
    for (int i = 0; i < count; ++i) {
        delivery d;
        char text[32];
        // Numbers start at i + 1, so i = 0 gives "D900001".
        std::snprintf(text, sizeof text, "D9%05d", i + 1);
        d.number = text;
        // Hour 8 + i/60 mod 12, minute i mod 60, second 7i mod 60, so i = 61 gives 09:01:07. Times
        // repeat after 720 records, and the stable sort keeps such ties in creation order.
        std::snprintf(text, sizeof text, "%s %02d:%02d:%02d", today, 8 + i / 60 % 12, i % 60,
                      i * 7 % 60);
        d.time = text;
        // Pickers cycle through four names, two of them containing a comma or quotation marks.
        d.picker = pickers[i % 4];
        std::snprintf(text, sizeof text, "139%08d", i + 1);
        d.contact = text;
        d.outlet = outlet_table()[static_cast<std::size_t>(i) % outlet_table().size()].number;
        // Every fifth record from i = 1 gets a short address containing a comma, every fifth from
        // i = 3 gets the long one, and the rest keep the default address.
        if (i % 5 == 1)
            d.address = "上海市浦东新区陆家嘴环路2号,B座";
        else if (i % 5 == 3)
            d.address = long_address;
        d.base_price = 280.0 + (i % 10) * 0.5;
        // Every third record, starting at i = 0, is large: nine contracts and seven product lines
        // instead of two and one.
        const bool large = i % 3 == 0;
        for (int k = 0; k < (large ? 9 : 2); ++k) {
            std::snprintf(text, sizeof text, "HY%03d%02d", i, k);
            // Contract k carries 100, 200 and 300 in turn, at a price that rises by 1.25 per k
            // from 275.
            d.contracts.push_back(
                {d.time, text, 100 * (k % 3 + 1), 275.0 + k * 1.25, d.base_price});
        }
        for (int k = 0; k < (large ? 7 : 1); ++k) {
            // Products cycle through physical_product_table, with the quantity alternating between
            // 1 and 2.
            const physical_product& p = products[static_cast<std::size_t>(k) % products.size()];
            d.products.push_back({p.number, p.name, p.spec, 1 + k % 2, p.fee_per_gram});
        }
        cu.deliveries.push_back(std::move(d));
    }
    // The records list the newest first from the end, as applications append them.
    std::stable_sort(cu.deliveries.begin(), cu.deliveries.end(),
                     [](const delivery& a, const delivery& b) { return a.time < b.time; });
}

}  // namespace

bool trade_service::seed(const std::string& number, const std::string& kind, int count,
                         const seed_choice& choice) {
    // Holds the service lock for the whole seeding; an unknown customer or kind returns false and
    // changes nothing.
    std::lock_guard lock(mutex_);
    customer* cu = find_customer(number);
    if (cu == nullptr)
        return false;
    if (kind == "positions")
        return seed_positions(*cu, count, choice);
    if (kind == "closed" || kind == "closed_today") {
        seed_closed(*cu, count, kind == "closed" ? 61 : 1);
        return true;
    }
    if (kind == "products") {
        // Only records the size; no products are created here.
        cu->catalogue_size = count;
        return true;
    }
    if (kind == "orders") {
        seed_orders(*cu, count);
        return true;
    }
    if (kind != "flows" && kind != "deliveries")
        return false;
    if (kind == "deliveries") {
        seed_deliveries(*cu, count);
        return true;
    }
    const std::time_t now = std::time(nullptr);
    for (int i = 0; i < count; ++i) {
        // Today and the 60 days before it in turn, during the business hours of the day.
        const std::time_t day = now - static_cast<std::time_t>(i % 61) * 86400;
        std::tm local{};
        localtime_r(&day, &local);
        // The hour advances once per round of 61 days and cycles from 9 to 16, so i = 62 lands one
        // day back at 10:14:02.
        local.tm_hour = 9 + (i / 61) % 8;
        local.tm_min = (i * 7) % 60;
        local.tm_sec = i % 60;
        char time[32];
        std::strftime(time, sizeof time, "%Y-%m-%d %H:%M:%S", &local);
        // Every third record is USD and the rest CNY, the labels alternate by parity, every fourth
        // from i = 1 is outbound, and amounts rise by 25.5 each, so i = 2 gives 151.0.
        cu->flows.push_back({i % 3 == 0 ? "USD" : "CNY", i % 2 == 0 ? "钞" : "汇",
                             i % 4 == 1 ? "转出" : "转入", time, 100.0 + 25.5 * i});
    }
    // The history lists the newest last, as transfers append them.
    std::stable_sort(cu->flows.begin(), cu->flows.end(),
                     [](const fund_flow& a, const fund_flow& b) { return a.time < b.time; });
    return true;
}

}  // namespace qrx::testserver
