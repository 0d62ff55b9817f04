// Physical delivery of gold: deliverable contracts, products, outlets, the application and
// the records of past deliveries.
#include "tools/testserver/trade_service.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>

namespace qrx::testserver {
namespace {

// The only product whose positions apply_delivery accepts, and the one whose current bid
// physical_products offers as the base price.
const char* const gold = "XAUCNY";

// Keeps empty pieces: "A##B" gives "A", "", "B", and "" gives one empty piece. The <= bound lets
// the last piece through; "A#B" reads "A", then from position 2 to the end reads "B", then
// position 4 ends the loop.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        auto next = text.find(sep, pos);
        if (next == std::string::npos)
            next = text.size();
        parts.push_back(text.substr(pos, next - pos));
        pos = next + 1;
    }
    return parts;
}

// A linear search of outlet_table that returns a pointer into the table, or nullptr when no outlet
// has that number.
const outlet* find_outlet(const std::string& number) {
    for (const auto& o : outlet_table())
        if (o.number == number)
            return &o;
    return nullptr;
}

// Returns a copy of the matching catalogue entry, since the optional holds its own value.
std::optional<physical_product> find_physical(const customer& c, const std::string& number) {
    for (const auto& p : catalogue_of(c))
        if (p.number == number)
            return p;
    return std::nullopt;
}

// The weights are ints summed from contracts and products. weighted_open is the contracts' open
// rate averaged by weight, and gold_cost and fees both scale with the product weight.
struct delivery_totals {
    int contract_weight = 0, product_weight = 0;
    double weighted_open = 0, gold_cost = 0, fees = 0;
};

// Example: contracts of weight 1000 at 400 and 3000 at 404 give open_sum 1612000 and weighted_open
// 403. A product of spec 100, quantity 5, base price 410 and fee 2 gives product_weight 500,
// gold_cost 205000 and fees 1000. With no contracts, weighted_open stays 0 instead of dividing by
// zero.
delivery_totals totals_of(const delivery& d) {
    delivery_totals t;
    double open_sum = 0;
    for (const auto& c : d.contracts) {
        t.contract_weight += c.weight;
        open_sum += c.open_rate * c.weight;
    }
    if (t.contract_weight > 0)
        t.weighted_open = open_sum / t.contract_weight;
    for (const auto& p : d.products) {
        t.product_weight += p.spec * p.quantity;
        t.gold_cost += p.spec * p.quantity * d.base_price;
        t.fees += p.spec * p.quantity * p.fee_per_gram;
    }
    return t;
}

}  // namespace

// Checks the account, then finds the customer's delivery whose number equals "deliveryNo"; any
// other number is refused with the number in the message.
delivery& trade_service::need_delivery(call& c) {
    check_account(c);
    const std::string& number = c.need("deliveryNo");
    for (auto& d : c.c->deliveries)
        if (d.number == number)
            return d;
    throw refusal{"交割记录不存在：" + number};
}

// Dates are compared as text, which orders correctly only because is_date_text admits fixed-width
// dates; both ends are inclusive, and a begin after the end gives an empty list, not a refusal.
// ZTS counts every matching record, whatever part c.paged returns.
Json::Value trade_service::delivery_records(call& c) {
    check_account(c);
    const std::string& begin = c.need("beginDate");
    const std::string& end = c.need("endDate");
    if (!is_date_text(begin) || !is_date_text(end))
        throw refusal{"日期格式错误"};
    Json::Value all(Json::arrayValue);
    // apply_delivery appends records as they are made, so walking backwards lists the newest
    // first.
    for (auto it = c.c->deliveries.rbegin(); it != c.c->deliveries.rend(); ++it) {
        const std::string day = date_of(it->time);
        if (day < begin || day > end)
            continue;
        const delivery_totals t = totals_of(*it);
        const outlet& o = *find_outlet(it->outlet);
        Json::Value r(Json::objectValue);
        r["JGBH"] = it->number;
        r["CJSJ"] = it->time;
        r["THRXM"] = it->picker;
        r["HYSL"] = std::to_string(it->contracts.size());
        r["HYZL"] = std::to_string(t.contract_weight);
        r["JGHJZL"] = std::to_string(t.product_weight);
        r["JCJJ"] = money(t.gold_cost);
        r["JGF"] = money(t.fees);
        r["JGHJJE"] = money(t.gold_cost + t.fees);
        r["THJGMC"] = o.name;
        // The delivery's own address wins; an empty one falls back to the outlet's.
        r["THDZ"] = it->address.empty() ? o.address : it->address;
        all.append(r);
    }
    Json::Value v = c.paged(all);
    v["ZTS"] = std::to_string(all.size());
    return v;
}

// Lists the delivery's contracts with their total weight and weighted open rate (403 in the
// example at totals_of).
Json::Value trade_service::delivery_contracts(call& c) {
    const delivery& d = need_delivery(c);
    const delivery_totals t = totals_of(d);
    Json::Value all(Json::arrayValue);
    for (const auto& k : d.contracts) {
        Json::Value r(Json::objectValue);
        r["KCSJ"] = k.time;
        r["HYH"] = k.contract;
        r["HYZL"] = std::to_string(k.weight);
        r["KCJG"] = money(k.open_rate);
        r["PCJG"] = money(k.conversion_rate);
        all.append(r);
    }
    Json::Value v = c.paged(all);
    v["HYHJZL"] = std::to_string(t.contract_weight);
    v["HYJQKCJ"] = money(t.weighted_open);
    return v;
}

// Each row's ZJE is weight × (base price + fee), so 500 × (410 + 2) = 206000. HJJE, gold_cost plus
// fees, equals the sum of the rows' ZJE.
Json::Value trade_service::delivery_products(call& c) {
    const delivery& d = need_delivery(c);
    const delivery_totals t = totals_of(d);
    Json::Value all(Json::arrayValue);
    for (const auto& p : d.products) {
        const int weight = p.spec * p.quantity;
        Json::Value r(Json::objectValue);
        r["CPMC"] = p.name;
        r["CPGG"] = std::to_string(p.spec);
        r["JCJJ"] = money(d.base_price);
        r["JGF"] = money(p.fee_per_gram);
        r["JYSL"] = std::to_string(p.quantity);
        r["ZJE"] = money(weight * (d.base_price + p.fee_per_gram));
        r["JGZL"] = std::to_string(weight);
        all.append(r);
    }
    Json::Value v = c.paged(all);
    v["HJZL"] = std::to_string(t.product_weight);
    v["HJJE"] = money(t.gold_cost + t.fees);
    return v;
}

// The identity fields are read from the customer as they are now, not stored with the delivery.
Json::Value trade_service::delivery_detail(call& c) {
    const delivery& d = need_delivery(c);
    const outlet& o = *find_outlet(d.outlet);
    Json::Value v = accepted("");
    v["THJG"] = o.name;
    v["THRXM"] = d.picker;
    v["THRLXFS"] = d.contact;
    v["THRZJLX"] = c.c->id_type;
    v["ZJH"] = c.c->id_number;
    v["THDZ"] = d.address.empty() ? o.address : d.address;
    v["THLXDH"] = o.phone;
    return v;
}

// Lists the positions of the "currency" product on the "direct" side. HYZL is lots ×
// contract_size, so 3 lots of size 1000 give 3000. Any product and side are listed, though
// apply_delivery accepts only gold on side 'O'.
Json::Value trade_service::deliverable_contracts(call& c) {
    check_account(c);
    const product& p = need_product(c, "currency");
    const char side = need_side(c, "direct");
    Json::Value all(Json::arrayValue);
    for (const auto& pos : c.c->positions) {
        if (pos.code != p.code || pos.side != side)
            continue;
        Json::Value r(Json::objectValue);
        r["CJSJ"] = pos.time;
        r["HYH"] = pos.contract;
        r["HYZL"] = std::to_string(pos.lots * p.contract_size);
        r["JYSL"] = std::to_string(pos.lots);
        r["HYJG"] = format_fixed(pos.open_rate, p.decimals);
        r["ZYBZJ"] = money(pos.margin);
        r["GYLX"] = "0.00";
        r["DYHB"] = p.first;
        r["DEHB"] = p.second;
        r["MMFX"] = side_label(pos.side);
        all.append(r);
    }
    Json::Value v = c.paged(all);
    return v;
}

Json::Value trade_service::base_info(call& c) {
    check_account(c);
    Json::Value v = accepted("");
    v["THRXM"] = c.c->name;
    v["SJH"] = c.c->phone;
    v["ZJLX"] = c.c->id_type;
    v["ZJH"] = c.c->id_number;
    return v;
}

// DZBH is the outlet number that apply_delivery expects as "addressNo".
Json::Value trade_service::pickup_outlets(call& c) {
    check_account(c);
    Json::Value all(Json::arrayValue);
    for (const auto& o : outlet_table()) {
        Json::Value r(Json::objectValue);
        r["THJGMC"] = o.name;
        r["THDZ"] = o.address;
        r["ZXDH"] = o.phone;
        r["DZBH"] = o.number;
        all.append(r);
    }
    Json::Value v = c.paged(all);
    return v;
}

// Every product shows the same base price, the current gold bid; apply_delivery takes basePrice as
// sent and does not compare it with this bid.
Json::Value trade_service::physical_products(call& c) {
    check_account(c);
    const std::string base = money(quotes_.current(gold).bid);
    Json::Value all(Json::arrayValue);
    for (const auto& p : catalogue_of(*c.c)) {
        Json::Value r(Json::objectValue);
        r["CPBH"] = p.number;
        r["CPMC"] = p.name;
        r["CPGG"] = std::to_string(p.spec);
        r["JCJJ"] = base;
        r["JGF"] = money(p.fee_per_gram);
        all.append(r);
    }
    Json::Value v = c.paged(all);
    v["ZTS"] = std::to_string(all.size());
    v["JCJJ"] = base;
    return v;
}

// Every check and refusal comes before the first change to the customer, so a refused application
// leaves positions, orders, cash and deliveries as they were.
Json::Value trade_service::apply_delivery(call& c) {
    check_account(c);
    if (!c.c->delivery_enabled)
        throw refusal{"该账户未开通实物交割"};
    const outlet* o = find_outlet(c.need("addressNo"));
    if (!o)
        throw refusal{"提货网点不存在"};
    delivery d;
    d.base_price = c.need_number("basePrice");
    d.picker = c.need("pickerName");
    d.contact = c.need("contact");
    const std::string& invoice = c.need("provideInvoice");
    c.need("invoiceName");
    if (d.base_price <= 0)
        throw refusal{"参数错误：basePrice"};
    if (d.picker.empty() || d.contact.empty())
        throw refusal{"请填写提货人信息"};
    if (invoice != "0" && invoice != "1")
        throw refusal{"参数错误：provideInvoice"};

    // chosen refuses a contract named twice, and the removal loop below walks it.
    std::set<std::string> chosen;
    for (const auto& contract : split(c.need("conList"), '#')) {
        const auto it = std::find_if(c.c->positions.begin(), c.c->positions.end(),
                                     [&](const position& p) { return p.contract == contract; });
        // A contract qualifies only if it is held, is gold, is on side 'O' and has not already
        // been named.
        if (it == c.c->positions.end() || it->code != gold || it->side != 'O' ||
            !chosen.insert(contract).second)
            throw refusal{"合约不可交割：" + contract};
        // The contract weight is lots × the gold contract size, and the conversion rate recorded
        // is the base price sent.
        d.contracts.push_back({it->time, it->contract, it->lots * find_product(gold)->contract_size,
                               it->open_rate, d.base_price});
    }
    // Items look like "P1,3" and are separated by '#'. The quantity must be 1 to 9999 and written
    // exactly as to_string writes it, so "05", "+5" and "5 " are refused.
    for (const auto& item : split(c.need("prodList"), '#')) {
        const auto fields = split(item, ',');
        const std::optional<physical_product> p =
            fields.size() == 2 ? find_physical(*c.c, fields[0]) : std::nullopt;
        // fields[1] is read only when p is set, and p is set only when there are exactly two
        // fields.
        const int quantity = p ? std::atoi(fields[1].c_str()) : 0;
        if (!p || quantity <= 0 || quantity > 9999 || std::to_string(quantity) != fields[1])
            throw refusal{"实物金产品错误：" + item};
        d.products.push_back({p->number, p->name, p->spec, quantity, p->fee_per_gram});
    }
    const delivery_totals t = totals_of(d);
    // Products may weigh less than the contracts but not more: contracts of 1000 against 11 pieces
    // of spec 100 (1100) are refused.
    if (t.product_weight > t.contract_weight)
        throw refusal{"交割重量超过合约重量"};

    // The delivered contracts leave the book; the processing fees are charged.
    for (const auto& contract : chosen) {
        // The search always succeeds, because each chosen contract was found above and nothing has
        // been removed since.
        const auto it = std::find_if(c.c->positions.begin(), c.c->positions.end(),
                                     [&](const position& p) { return p.contract == contract; });
        // The close order's serial is copied before erase, which would otherwise leave it pointing
        // at a removed position; pending orders with that serial go with the position.
        const std::string order = it->close_order;
        c.c->positions.erase(it);
        std::erase_if(c.c->orders, [&](const pending_order& po) { return po.serial == order; });
    }
    // Only the fees are taken, from the CNY cash; the gold cost is not charged here.
    c.c->accounts["CNY"].cash -= t.fees;
    d.number = next_serial("D");
    d.time = now_text();
    d.outlet = o->number;
    c.c->deliveries.push_back(d);

    // HYLB joins "time,contract,weight,open rate,conversion rate" per contract with '#'. CPLB
    // joins "number,name,spec,quantity,weight,total,base price,fee" per product, where the total
    // is worked out as in delivery_products.
    std::string contracts, products;
    for (const auto& k : d.contracts)
        contracts += (contracts.empty() ? "" : "#") + k.time + "," + k.contract + "," +
                     std::to_string(k.weight) + "," + money(k.open_rate) + "," +
                     money(k.conversion_rate);
    for (const auto& p : d.products) {
        const int weight = p.spec * p.quantity;
        products += (products.empty() ? "" : "#") + p.number + "," + p.name + "," +
                    std::to_string(p.spec) + "," + std::to_string(p.quantity) + "," +
                    std::to_string(weight) + "," + money(weight * (d.base_price + p.fee_per_gram)) +
                    "," + money(d.base_price) + "," + money(p.fee_per_gram);
    }
    Json::Value v = accepted("实物交割申请成功");
    v["JGBH"] = d.number;
    v["HYLB"] = contracts;
    v["CPLB"] = products;
    v["JCJJ"] = money(d.base_price);
    v["HYHJZL"] = std::to_string(t.contract_weight);
    v["JGHJZL"] = std::to_string(t.product_weight);
    v["ZJE"] = money(t.gold_cost + t.fees);
    v["THRXM"] = d.picker;
    v["LXFS"] = d.contact;
    v["ZJLX"] = c.c->id_type;
    v["ZJHM"] = c.c->id_number;
    // A new delivery has no address of its own, so the outlet's address is given.
    v["THDZ"] = o->address;
    v["ZXDH"] = o->phone;
    v["THJG"] = o->name;
    return v;
}

}  // namespace qrx::testserver
