/*
 * Implements the trade server's operations under the context path. handle takes the operation name
 * from the path and the fault armed for it, parses the query and finds the session from the
 * cookie. It then checks the route's access level and calls the operation, whose Json value or
 * refusal becomes the reply. Faults may replace, reshape, delay or cut that reply. picture is the
 * entry point: it creates a session holding a verification code and sets its cookie, to which a
 * later login binds a customer. sessions_, customers_ and serial_ are guarded by mutex_, which
 * handle, picture and the public accessors take.
 */
#include "tools/testserver/trade_service.h"

#include "tools/testserver/cert_authority.h"
#include "tools/testserver/code_picture.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <stdexcept>

namespace qrx::testserver {
namespace {

// The text sent, with jsontype "9999", when a session may not call an operation.
const char* const session_ended = "会话已失效，请重新登录";

// Refusals carry jsontype "0"; accepted replies carry "1".
Json::Value refused(const std::string& text) {
    Json::Value v(Json::objectValue);
    v["jsontype"] = "0";
    v["jsoninfo"] = text;
    return v;
}

std::string local_time(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[32];
    // Both formats used here fit the 32-byte buffer.
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

}  // namespace

std::string now_text() { return local_time("%Y-%m-%d %H:%M:%S"); }
std::string today_text() { return local_time("%Y%m%d"); }
std::string money(double value) { return format_fixed(value, 2); }
// 'O' gets one label and any other character the other; need_side admits only 'O' and 'B'.
std::string side_label(char side) { return side == 'O' ? "买" : "卖"; }

// Checks only for exactly eight digits, not whether month or day are in range.
bool is_date_text(const std::string& s) {
    return s.size() == 8 && s.find_first_not_of("0123456789") == std::string::npos;
}

std::string date_of(const std::string& time) {
    // Takes characters 0–3, 5–6 and 8–9 of a "YYYY-MM-DD hh:mm:ss" text, giving "YYYYMMDD".
    return time.substr(0, 4) + time.substr(5, 2) + time.substr(8, 2);
}

Json::Value accepted(const std::string& info) {
    Json::Value v(Json::objectValue);
    v["jsontype"] = "1";
    v["jsoninfo"] = info;
    return v;
}

// Throws a refusal naming the missing field; handle turns every refusal into a jsontype "0" reply.
const std::string& trade_service::call::need(const std::string& name) const {
    const auto it = fields.find(name);
    if (it == fields.end())
        throw refusal{"缺少参数：" + name};
    return it->second;
}

const std::string* trade_service::call::optional(const std::string& name) const {
    const auto it = fields.find(name);
    return it == fields.end() ? nullptr : &it->second;
}

int trade_service::call::need_int(const std::string& name, int low, int high) const {
    const std::string& text = need(name);
    char* end = nullptr;
    // errno is cleared so that an ERANGE can only come from this strtol.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a base-10 integer within [low, high]: "", "12x" and values that
    // overflow are all refused.
    if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high)
        throw refusal{"参数错误：" + name};
    return static_cast<int>(value);
}

double trade_service::call::need_number(const std::string& name) const {
    const std::string& text = need(name);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod also accepts forms such as "1e3"; infinities, NaN, negatives and values above 1e12
    // are refused.
    if (text.empty() || *end != '\0' || !std::isfinite(value) || value < 0 || value > 1e12)
        throw refusal{"参数错误：" + name};
    return value;
}

Json::Value trade_service::call::paged(const Json::Value& all) const {
    const int start = need_int("start", 0, 1000000);
    // start is zero-based and amount is capped at 100. With 120 records, start=95 and amount=500
    // give records 95–119; a start past the end gives an empty but accepted page.
    const int amount = std::min(need_int("amount", 1, 1000000), 100);
    Json::Value page(Json::arrayValue);
    for (auto i = static_cast<Json::ArrayIndex>(start);
         i < all.size() && static_cast<int>(page.size()) < amount; ++i)
        page.append(all[i]);
    Json::Value v = accepted("");
    v["array"] = page;
    return v;
}

const std::map<std::string, trade_service::route>& trade_service::routes() {
    // Built once. picture_session needs only a session, password_change also needs a bound
    // customer, and logged_in additionally needs no pending password change.
    static const std::map<std::string, route> table{
        {"getPvk.do", {&trade_service::get_pvk, access::picture_session}},
        {"login.do", {&trade_service::login, access::picture_session}},
        {"getSession.do", {&trade_service::get_session, access::logged_in}},
        {"sys.do", {&trade_service::system_notice, access::logged_in}},
        {"validateClose.do", {&trade_service::validate_close, access::logged_in}},
        {"logOut.do", {&trade_service::log_out, access::picture_session}},
        {"queryAccountInfo.do", {&trade_service::account_info, access::logged_in}},
        {"brchCrm.do", {&trade_service::branch_info, access::logged_in}},
        {"changePasssword.do", {&trade_service::change_password, access::password_change}},
        {"changeCommPasssword.do", {&trade_service::change_comm_password, access::password_change}},
        {"fundTransform.do", {&trade_service::transfer, access::logged_in}},
        {"fundTransQuery.do", {&trade_service::transfer_history, access::logged_in}},
        {"insOpen.do", {&trade_service::instant_open, access::logged_in}},
        {"insClose.do", {&trade_service::instant_close, access::logged_in}},
        {"orOpen.do", {&trade_service::open_order, access::logged_in}},
        {"orcOpen.do", {&trade_service::combo_order, access::logged_in}},
        {"orClose.do", {&trade_service::close_order, access::logged_in}},
        {"updateOr.do", {&trade_service::update_order, access::logged_in}},
        {"unQuery.do", {&trade_service::positions, access::logged_in}},
        {"orQuery.do", {&trade_service::order_list, access::logged_in}},
        {"conQuery.do", {&trade_service::close_history, access::logged_in}},
        {"pdtrQuery.do", {&trade_service::delivery_records, access::logged_in}},
        {"ctrInfo.do", {&trade_service::delivery_contracts, access::logged_in}},
        {"prdInfo.do", {&trade_service::delivery_products, access::logged_in}},
        {"devInfo.do", {&trade_service::delivery_detail, access::logged_in}},
        {"ctrQuery.do", {&trade_service::deliverable_contracts, access::logged_in}},
        {"baseInfoQue.do", {&trade_service::base_info, access::logged_in}},
        {"pdadrQuery.do", {&trade_service::pickup_outlets, access::logged_in}},
        {"pdpQuery.do", {&trade_service::physical_products, access::logged_in}},
        {"phyDev.do", {&trade_service::apply_delivery, access::logged_in}},
    };
    return table;
}

trade_service::trade_service(quote_book& quotes, fault_switches& faults, std::string fixed_code,
                             unsigned seed, const std::string& ca_pem)
    : quotes_(quotes),
      faults_(faults),
      fixed_code_(std::move(fixed_code)),
      rng_(seed),
      signatures_(ca_pem) {
    // Customers are keyed by number; emplace keeps the first of any duplicate numbers.
    for (auto& c : make_customers())
        customers_.emplace(c.number, std::move(c));
}

reply trade_service::handle(const request_head& request) {
    // The operation is the rest of the path after the context path and its "/"; handle_trade
    // forwards only paths with that prefix.
    const std::string op = request.path.substr(std::string(context_path).size() + 1);
    std::optional<fault> spoiled = faults_.take(op);
    // These spoil the reply of an operation that is still carried out.
    const bool carried_out =
        !spoiled || spoiled->kind == fault_kind::delay || spoiled->kind == fault_kind::non_text ||
        spoiled->kind == fault_kind::cut || spoiled->kind == fault_kind::spoiled_member ||
        spoiled->kind == fault_kind::replaced_element ||
        spoiled->kind == fault_kind::replaced_body || spoiled->kind == fault_kind::normal;
    // Any other fault kind answers with the fault's own reply without running the operation, using
    // the fault's hold as the delay.
    if (!carried_out) {
        reply r = fault_reply(*spoiled);
        r.delay = spoiled->hold;
        shape_reply(r, *spoiled);
        return r;
    }
    reply r;
    if (op == "AddInYard/AddInImage") {
        // The picture bypasses the route table and the session checks, and takes the lock itself.
        r = picture(request);
    } else {
        const auto route_it = routes().find(op);
        // Unknown operations get 404 before the query is parsed or the lock taken.
        if (route_it == routes().end())
            return status_reply(404, "Not Found");
        const auto fields = parse_query(request.query);
        // The lock is held through the whole operation, so it sees sessions and customers
        // consistently.
        std::lock_guard lock(mutex_);
        if (!fields) {
            r = json_reply(refused("请求参数格式错误"));
        } else {
            // Without a cookie the session id stays empty.
            call c{*fields, {}, nullptr, nullptr};
            if (const std::string* cookie = request.header("cookie"))
                c.session_id = session_id_from_cookie(*cookie, cookie_name);
            const auto s = sessions_.find(c.session_id);
            if (s != sessions_.end()) {
                c.s = &s->second;
                c.c = find_customer(s->second.customer);
            }
            const access level = route_it->second.level;
            // With a pending password change, changePasssword.do is allowed but getSession.do gets
            // "9999". A session that has only a picture and no customer may call only
            // picture_session routes.
            const bool allowed =
                c.s && (level == access::picture_session ||
                        (c.c && (level == access::password_change || !c.s->change_pending)));
            if (!allowed) {
                Json::Value v(Json::objectValue);
                v["jsontype"] = "9999";
                v["jsoninfo"] = session_ended;
                r = json_reply(v);
            } else {
                try {
                    // Calls the route's member function on this object.
                    Json::Value v = (this->*route_it->second.op)(c);
                    if (spoiled && spoiled->kind == fault_kind::non_text)
                        r = json_reply_keeping_kinds(numbered_records(std::move(v)));
                    else if (spoiled && spoiled->kind == fault_kind::spoiled_member)
                        r = json_reply(spoiled_first_record(std::move(v), *spoiled));
                    else if (spoiled && spoiled->kind == fault_kind::replaced_element)
                        r = json_reply_keeping_kinds(replaced_first_record(std::move(v), *spoiled));
                    else
                        r = json_reply(v);
                } catch (const refusal& e) {
                    // Only refusals are caught here; any other exception leaves handle.
                    r = json_reply(refused(e.text));
                }
            }
        }
    }
    // Faults whose operation ran are applied afterwards: a replaced body overwrites the JSON, and
    // a cut replaces the reply's action.
    if (spoiled) {
        r.delay = spoiled->delay;
        if (spoiled->kind == fault_kind::cut)
            r.action = reply::kind::cut;
        else if (spoiled->kind == fault_kind::replaced_body)
            r.body = spoiled->text;
        shape_reply(r, *spoiled);
    }
    return r;
}

reply trade_service::picture(const request_head&) {
    std::lock_guard lock(mutex_);
    std::string code = fixed_code_;
    // Without a fixed code, each picture gets a random code from 1000 to 9999.
    if (code.empty())
        code = std::to_string(std::uniform_int_distribution<int>(1000, 9999)(rng_));
    // Sessions of pictures never used would pile up; the oldest few hundred are enough.
    if (sessions_.size() > 500) {
        // Once more than 500 sessions exist, every session not yet bound to a customer is erased
        // and logged-in ones stay; the new session is added after.
        for (auto it = sessions_.begin(); it != sessions_.end();)
            it = it->second.customer.empty() ? sessions_.erase(it) : std::next(it);
    }
    const std::string id = random_hex(16);
    sessions_[id].code = code;
    reply r;
    r.content_type = "image/png";
    r.body = make_code_png(code);
    // The cookie is scoped to the context path, so only trade requests carry it back.
    r.set_cookie = std::string(cookie_name) + "=" + id + "; Path=" + context_path;
    return r;
}

void trade_service::check_account(call& c) const {
    // c.c is non-null here for routes needing a customer, because handle has already checked the
    // access level.
    if (c.need("accountId") != c.c->number)
        throw refusal{"客户号与登录客户不符"};
}

customer* trade_service::find_customer(const std::string& number) {
    const auto it = customers_.find(number);
    return it == customers_.end() ? nullptr : &it->second;
}

std::string trade_service::next_serial(const char* prefix) {
    // The counter is incremented before use, so the first serial is the prefix followed by "1".
    return prefix + std::to_string(++serial_);
}

const product& trade_service::need_product(const call& c, const std::string& field) const {
    const product* p = find_product(c.need(field));
    if (!p)
        throw refusal{"不支持的货币对：" + c.need(field)};
    return *p;
}

char trade_service::need_side(const call& c, const std::string& field) const {
    const std::string& d = c.need(field);
    if (d != "O" && d != "B")
        throw refusal{"买卖方向错误"};
    return d[0];
}

// Fields are checked in the order currency, direct, tradeAmount, and the first failure refuses.
// The serial is taken only after all pass, so refused orders use up no serial number.
pending_order trade_service::new_order(const call& c, order_kind kind) {
    pending_order o;
    const product& p = need_product(c, "currency");
    o.kind = kind;
    o.code = p.code;
    o.side = need_side(c, "direct");
    o.lots = c.need_int("tradeAmount", 1, max_lots);
    o.serial = next_serial("");
    o.time = now_text();
    return o;
}

std::optional<std::string> trade_service::code_of_session(const std::string& session_id) {
    std::lock_guard lock(mutex_);
    const auto it = sessions_.find(session_id);
    if (it == sessions_.end())
        return std::nullopt;
    return it->second.code;
}

std::optional<std::string> trade_service::logged_in_customer(const std::string& login_no) {
    std::lock_guard lock(mutex_);
    // Scans every session and returns the first customer number whose login number matches,
    // provided that session has no pending password change.
    for (const auto& [id, s] : sessions_) {
        const customer* c = find_customer(s.customer);
        if (c && !s.change_pending && c->login_no == login_no)
            return c->number;
    }
    return std::nullopt;
}

void trade_service::set_notice(const std::string& xtgg, const std::string& qpxx) {
    std::lock_guard lock(mutex_);
    // Both texts are replaced under mutex_, which every routed operation also holds.
    notice_ = xtgg;
    forced_close_ = qpxx;
}

void trade_service::set_login_demands(const std::string& number, const std::string& must_change,
                                      const std::string& login_notice,
                                      const std::string& verify_mode) {
    std::lock_guard lock(mutex_);
    // An unknown customer number is ignored without error.
    if (customer* c = find_customer(number)) {
        c->must_change = must_change;
        c->login_notice = login_notice;
        c->verify_mode = verify_mode;
    }
}

}  // namespace qrx::testserver
