// Requests for tests only, under "/testctl/" on the trade port: how a test learns the code of
// its verification picture, switches faults, steers the push channel and the notices, pins a
// product's prices, leaves products out of the feed or pushes them without a price (at 0, a
// side negative, or crossed), seeds a customer's records, and reads back the requests the
// trade server received.
#include "tools/testserver/quote_push.h"
#include "tools/testserver/test_server.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

namespace qrx::testserver {
namespace {

reply control_error(const std::string& text) {
    reply r = status_reply(400, "Bad Request");
    r.body = text;
    return r;
}

const std::string* field(const query_fields& fields, const std::string& name) {
    const auto it = fields.find(name);
    return it == fields.end() ? nullptr : &it->second;
}

// The product codes of a comma-separated list; nullopt when one is not a known product.
std::optional<std::vector<std::string>> product_codes(const std::string& list) {
    std::vector<std::string> codes;
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t end = std::min(list.find(',', at), list.size());
        codes.push_back(list.substr(at, end - at));
        if (find_product(codes.back()) == nullptr)
            return std::nullopt;
        at = end + 1;
    }
    return codes;
}

}  // namespace

reply test_server::control(const request_head& request) {
    const auto fields = parse_query(request.query);
    if (!fields)
        return control_error("bad query");
    const std::string op = request.path.substr(std::string("/testctl/").size());
    Json::Value v(Json::objectValue);
    v["jsontype"] = "1";

    if (op == "code") {
        // The session of the picture: from "session", else from the cookie the test sends.
        std::string id;
        if (const std::string* s = field(*fields, "session"))
            id = *s;
        else if (const std::string* cookie = request.header("cookie"))
            id = session_id_from_cookie(*cookie, trade_service::cookie_name);
        const auto code = trade_->code_of_session(id);
        if (!code)
            return control_error("no such session");
        v["code"] = *code;
    } else if (op == "fault") {
        const std::string* name = field(*fields, "op");
        const std::string* kind_name = field(*fields, "kind");
        const auto kind = kind_name ? parse_fault_kind(*kind_name) : std::nullopt;
        if (!name || !kind)
            return control_error("need op and kind");
        fault f;
        f.kind = *kind;
        if (const std::string* t = field(*fields, "text"))
            f.text = *t;
        if (const std::string* ms = field(*fields, "ms"))
            f.delay = std::chrono::milliseconds(std::clamp(std::atol(ms->c_str()), 0L, 600000L));
        if (const std::string* n = field(*fields, "count"))
            f.count = std::max(0, std::atoi(n->c_str()));
        if (const std::string* n = field(*fields, "after"))
            f.after = std::max(0, std::atoi(n->c_str()));
        if (const std::string* m = field(*fields, "member"))
            f.member = *m;
        if (const std::string* spoiled = field(*fields, "value"))
            f.value = *spoiled;
        const std::string* before = field(*fields, "before");
        const std::string* after = field(*fields, "after");
        if (before || after)
            f.around = std::pair{before ? *before : std::string(), after ? *after : std::string()};
        if (const std::string* t = field(*fields, "tail"))
            f.tail = *t;
        if (const std::string* n = field(*fields, "chunk"))
            f.chunk = static_cast<std::size_t>(std::clamp(std::atol(n->c_str()), 0L, 1L << 20));
        f.of_reply = field(*fields, "of_reply") != nullptr;
        f.chunk_extras = field(*fields, "extras") != nullptr;
        faults_.set(*name, f);
    } else if (op == "clear") {
        faults_.clear();
    } else if (op == "push") {
        if (const std::string* m = field(*fields, "mode")) {
            const auto mode = parse_push_mode(*m);
            if (!mode)
                return control_error("mode is none, stall, garbage or drop");
            push().set_mode(*mode);
        }
        if (const std::string* d = field(*fields, "date")) {
            if (!d->empty() && !is_date_text(*d))
                return control_error("date is YYYYMMDD");
            push().set_date(*d);
        }
    } else if (op == "pin") {
        // "code" with "bid" and "ask" holds the product there from the next tick on; "code"
        // alone lets it move again.
        const std::string* code = field(*fields, "code");
        const std::string* bid = field(*fields, "bid");
        const std::string* ask = field(*fields, "ask");
        if (!code || (bid == nullptr) != (ask == nullptr))
            return control_error("need code, and bid with ask to pin");
        const bool done = bid ? quotes_.pin(*code, std::atof(bid->c_str()), std::atof(ask->c_str()))
                              : quotes_.unpin(*code);
        if (!done)
            return control_error("need a known product and a bid below the ask");
    } else if (op == "feed") {
        // "leave_out", "zero" (pushed with prices of 0), "negative" (one side pushed as its
        // negative), "cross" (bid and ask swapped) and "bring_back" (at its prices again) each
        // name products, "GBPUSD,XAUCNY"; "side", "bid" or "ask", has "zero" write only that
        // price as 0, and names the side "negative" writes. All are checked before any
        // changes, so a refused request leaves the feed as it was.
        using feed = quote_book::feed;
        feed zeroed = feed::zeroed;
        // Taken only with a side: "negative" without one is refused below.
        feed negated = feed::ask_negative;
        if (const std::string* side = field(*fields, "side")) {
            if ((*side != "bid" && *side != "ask") ||
                (field(*fields, "zero") == nullptr && field(*fields, "negative") == nullptr))
                return control_error("side is bid or ask, and goes with zero or negative");
            zeroed = *side == "bid" ? feed::bid_zeroed : feed::ask_zeroed;
            negated = *side == "bid" ? feed::bid_negative : feed::ask_negative;
        } else if (field(*fields, "negative") != nullptr) {
            return control_error("negative needs a side, bid or ask");
        }
        const std::pair<const char*, feed> lists[] = {{"leave_out", feed::left_out},
                                                      {"zero", zeroed},
                                                      {"negative", negated},
                                                      {"cross", feed::crossed},
                                                      {"bring_back", feed::priced}};
        std::vector<std::pair<std::string, feed>> changes;
        for (const auto& [name, how] : lists) {
            if (const std::string* list = field(*fields, name)) {
                const auto codes = product_codes(*list);
                if (!codes)
                    return control_error("need known products, separated by commas");
                for (const std::string& code : *codes)
                    changes.emplace_back(code, how);
            }
        }
        if (changes.empty())
            return control_error("need leave_out, zero, negative, cross or bring_back");
        for (const auto& [code, how] : changes)
            quotes_.set_feed(code, how);
    } else if (op == "notice") {
        const std::string* xtgg = field(*fields, "xtgg");
        const std::string* qpxx = field(*fields, "qpxx");
        trade_->set_notice(xtgg ? *xtgg : std::string(), qpxx ? *qpxx : std::string());
    } else if (op == "seed") {
        const std::string* number = field(*fields, "customer");
        const std::string* kind = field(*fields, "kind");
        const std::string* n = field(*fields, "count");
        const int count = n ? std::clamp(std::atoi(n->c_str()), 0, 100000) : 0;
        seed_choice choice;
        if (const std::string* p = field(*fields, "product"))
            choice.product = *p;
        if (const std::string* s = field(*fields, "side"))
            choice.side = *s;
        if (!number || !kind || !n || !trade_->seed(*number, *kind, count, choice))
            return control_error(
                "need a known customer, a kind (flows, deliveries, closed, closed_today, "
                "products, positions or orders) and a count; a position's product must be known "
                "and its side O or B");
    } else if (op == "requests") {
        Json::Value list(Json::arrayValue);
        for (const auto& r : request_log()) {
            Json::Value item(Json::objectValue);
            item["target"] = r.target;
            item["cookie"] = r.cookie;
            list.append(item);
        }
        v["array"] = list;
    } else {
        return status_reply(404, "Not Found");
    }
    return json_reply(v);
}

}  // namespace qrx::testserver
