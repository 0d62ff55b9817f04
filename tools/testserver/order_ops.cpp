// Orders, closes and their queries.
#include "tools/testserver/trade_service.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>
#include <vector>

namespace qrx::testserver {
namespace {

// Margin is the notional divided by leverage. For a pair whose first currency is USD the size is
// already in USD, so the rate drops out. With contract_size 1000, 2 lots and leverage 50, that
// gives 40 for a USD pair and 44 at rate 1.1 for another pair. A leverage below 1 counts as 1, so
// the division never uses zero.
double margin_for(const product& p, double rate, int lots, int leverage) {
    const double notional =
        p.first == "USD" ? 1.0 : rate;  // a USD-based pair needs its size in USD
    return notional * p.contract_size * lots / std::max(leverage, 1);
}

// Profit is the rate move times size and lots, kept positive for a buy ('O') and negated for a
// sell. A buy of 1 lot of size 1000 from 7.10 to 7.20 makes 100; on a USD-first pair that is
// divided by 7.20, giving about 13.89. A close rate of 0 skips the division.
double profit_for(const product& p, char side, double open, double close, int lots) {
    double profit = (close - open) * p.contract_size * lots * (side == 'O' ? 1 : -1);
    if (p.first == "USD" && close > 0)
        profit /= close;  // quoted in the other currency
    return profit;
}

// The label each pending order kind shows under GPFS. The empty text after the switch is reached
// only for a value outside the three kinds.
const char* kind_label(order_kind k) {
    switch (k) {
        case order_kind::open: return "开仓挂单";
        case order_kind::close: return "平仓挂单";
        case order_kind::combo: return "组合挂单";
    }
    return "";
}

// Gives the index of the first position with that contract. An unknown contract ends the call with
// a refusal naming it, so callers can index positions with the result without checking it.
std::size_t find_position(customer& cu, const std::string& contract) {
    for (std::size_t i = 0; i < cu.positions.size(); ++i)
        if (cu.positions[i].contract == contract)
            return i;
    throw refusal{"合约不存在：" + contract};
}

// Exactly one of the two trigger rates of a pending open is set.
void check_one_trigger(double limit, double stop) {
    // Refuses when both rates or neither is positive. 1.1 and 0 pass; 1.1 and 1.2 fail, and so do
    // 0 and 0. A negative rate counts as unset.
    if ((limit > 0) == (stop > 0))
        throw refusal{"请输入一个挂单汇率"};
}

// A rate in whole units of the product's last decimal, so that a price shown equal to a trigger
// counts as reaching it.
long long in_points(double rate, int decimals) {
    // At 4 decimals, a price of 1.08512 and a trigger of 1.0851 both come to 10851 points, so the
    // trigger counts as reached though the raw doubles differ.
    return std::llround(rate * std::pow(10.0, decimals));
}

enum class reached { none, better, worse };

// Whether the price of an order's own side has reached one of its two levels (0: not set): the
// better one, a limit or take-profit, at or below it for a buy and at or above it for a sell;
// the worse one, a stop or stop-loss, the other way round.
reached level_reached(char side, double price, double better, double worse, int decimals) {
    // The better level is tested first and wins if both match. A buy with limit 1.0800 and stop
    // 1.0900 at price 1.0795 gives 10795 ≤ 10800, so better is reached; at 1.0900 it is worse. A
    // level of 0 is skipped by the > 0 test before any comparison.
    const long long at = in_points(price, decimals);
    const long long b = in_points(better, decimals), w = in_points(worse, decimals);
    const bool buy = side == 'O';
    if (better > 0 && (buy ? at <= b : at >= b))
        return reached::better;
    if (worse > 0 && (buy ? at >= w : at <= w))
        return reached::worse;
    return reached::none;
}

// Builds the members every placing reply shares: serial, time, customer number, side label, the
// two currencies and the lots as text. Callers add the rates their kind carries.
Json::Value order_head(const customer& cu, const pending_order& o, const product& p) {
    Json::Value v = accepted("挂单成功");
    v["GPLSH"] = o.serial;
    v["GPSJ"] = o.time;
    v["KHH"] = cu.number;
    v["MMFX"] = side_label(o.side);
    v["DYHB"] = p.first;
    v["DEHB"] = p.second;
    v["JYSL"] = std::to_string(o.lots);
    return v;
}

}  // namespace

// Closes lots of the position at the current rate of the opposite side (a buy closes at the
// customer's sell price) and credits the profit to the cash of the product's account currency. It
// also appends a history record labelled with how. close_rate is handed back to the caller. index
// must point at an existing position.
double trade_service::close_position(customer& cu, std::size_t index, int lots,
                                     const std::string& how, double& close_rate) {
    position& pos = cu.positions[index];
    const product& p = *find_product(pos.code);
    close_rate = pos.side == 'O' ? quotes_.customer_sell(pos.code) : quotes_.customer_buy(pos.code);
    const double profit = profit_for(p, pos.side, pos.open_rate, close_rate, lots);
    cu.accounts[account_currency(p)].cash += profit;
    cu.history.push_back({pos.contract, pos.code, pos.time, now_text(), how, pos.side,
                          pos.open_rate, close_rate, profit, lots});
    // A partial close keeps the position and scales its margin to the lots left: a margin of 300
    // over 3 lots, closing 1, leaves 200 over 2. Its close order stays as it is.
    if (lots < pos.lots) {
        pos.margin = pos.margin * (pos.lots - lots) / pos.lots;
        pos.lots -= lots;
        return profit;
    }
    // The serial is copied before the erase, because pos refers into the vector being erased. A
    // full close also removes the linked close order, so no order is left pointing at a gone
    // contract.
    const std::string order = pos.close_order;
    cu.positions.erase(cu.positions.begin() + static_cast<std::ptrdiff_t>(index));
    std::erase_if(cu.orders, [&](const pending_order& o) { return o.serial == order; });
    return profit;
}

position& trade_service::open_position(customer& cu, const product& p, char side, int lots,
                                       bool check_funds) {
    // A buy opens at the customer's buy price and a sell at the sell price. The margin uses the
    // leverage of the product's account currency.
    const double rate = side == 'O' ? quotes_.customer_buy(p.code) : quotes_.customer_sell(p.code);
    const std::string currency = account_currency(p);
    const double margin = margin_for(p, rate, lots, cu.accounts[currency].leverage);
    // With check_funds set, a margin above the transferable cash is refused; without it, the
    // position opens regardless. The returned reference points into positions and stays valid only
    // until that vector changes.
    if (check_funds && margin > cu.transferable_cash(currency))
        throw refusal{"可用资金不足"};
    position pos;
    pos.contract = next_serial("");
    pos.time = now_text();
    pos.code = p.code;
    pos.side = side;
    pos.open_rate = rate;
    pos.lots = lots;
    pos.margin = margin;
    return cu.positions.emplace_back(std::move(pos));
}

// Under the service mutex, every customer's due orders are first taken off the list and then
// carried out. A due close order closes its whole position as a take-profit or stop-loss. A due
// open or combo order opens a position without the funds check. A combo that has a take-profit or
// stop-loss also gets a linked close order.
void trade_service::trigger_orders() {
    std::lock_guard lock(mutex_);
    for (auto& entry : customers_) {
        customer& cu = entry.second;
        // Which orders are due is decided on this step's prices before any is carried out.
        std::vector<std::pair<pending_order, reached>> due;
        // Each due order is copied into due as it is erased, so the loop below works on copies.
        // The erase also means a due close order is already gone when close_position removes
        // linked orders.
        std::erase_if(cu.orders, [&](const pending_order& o) {
            const product& p = *find_product(o.code);
            const double price =
                o.side == 'O' ? quotes_.customer_buy(o.code) : quotes_.customer_sell(o.code);
            // Close orders are tested on their take-profit and stop-loss; open and combo orders on
            // their limit and stop triggers. Each is measured against the price of the order's own
            // side.
            const reached r =
                o.kind == order_kind::close
                    ? level_reached(o.side, price, o.take_profit, o.stop_loss, p.decimals)
                    : level_reached(o.side, price, o.limit_trigger, o.stop_trigger, p.decimals);
            if (r == reached::none)
                return false;
            due.emplace_back(o, r);
            return true;
        });
        for (const auto& [o, r] : due) {
            if (o.kind == order_kind::close) {
                const auto pos =
                    std::find_if(cu.positions.begin(), cu.positions.end(),
                                 [&](const position& x) { return x.contract == o.contract; });
                // A close order whose position no longer exists is dropped without effect.
                if (pos == cu.positions.end())
                    continue;
                double close_rate = 0;
                // Closes the position's current lots, not the order's, and labels the close by the
                // level that was reached.
                close_position(cu, static_cast<std::size_t>(pos - cu.positions.begin()), pos->lots,
                               r == reached::better ? "止盈平仓" : "止损平仓", close_rate);
                continue;
            }
            // The order's margin was the customer's to place; it opens whatever the cash now.
            position& pos = open_position(cu, *find_product(o.code), o.side, o.lots, false);
            // Open orders, and combos with neither level set, end here.
            if (o.kind != order_kind::combo || (o.take_profit <= 0 && o.stop_loss <= 0))
                continue;
            // The new close order takes the side opposite the combo and the combo's lots, and is
            // linked both ways through contract and close_order. It is appended after the erase
            // loop, so it is first tested on the next step.
            pending_order close;
            close.serial = next_serial("");
            close.time = now_text();
            close.kind = order_kind::close;
            close.code = o.code;
            close.side = o.side == 'O' ? 'B' : 'O';
            close.lots = o.lots;
            close.contract = pos.contract;
            close.take_profit = o.take_profit;
            close.stop_loss = o.stop_loss;
            pos.close_order = close.serial;
            pos.take_profit = o.take_profit;
            pos.stop_loss = o.stop_loss;
            cu.orders.push_back(close);
        }
    }
}

// openRate and point only have to be numbers. The position opens at the server's current rate, and
// KPHL reports the rate actually used. The funds check applies.
Json::Value trade_service::instant_open(call& c) {
    check_account(c);
    const product& p = need_product(c, "currency");
    const char side = need_side(c, "direct");
    const int lots = c.need_int("tradeAmount", 1, max_lots);
    c.need_number("openRate");
    c.need_number("point");
    const position& pos = open_position(*c.c, p, side, lots, true);

    Json::Value v = accepted("开仓成功");
    v["HYH"] = pos.contract;
    v["KHH"] = c.c->number;
    v["MMFX"] = side_label(side);
    v["DYHB"] = p.first;
    v["DEHB"] = p.second;
    v["JYSL"] = std::to_string(lots);
    v["KPHL"] = format_fixed(pos.open_rate, p.decimals);
    v["CJSJ"] = pos.time;
    return v;
}

// direct must be opposite to the position's side. With flag "0", every lot closes and currency,
// rate and point are not required. With flag "1", tradeAmount lots close (from 1 to the position's
// lots) after the currency check.
Json::Value trade_service::instant_close(call& c) {
    check_account(c);
    const std::string& flag = c.need("closeAllFlag");
    if (flag != "0" && flag != "1")
        throw refusal{"参数错误：closeAllFlag"};
    const std::size_t index = find_position(*c.c, c.need("contractId"));
    // The position is copied because close_position may erase it, while the reply still reads its
    // contract and open rate.
    const position pos = c.c->positions[index];
    const product& p = *find_product(pos.code);
    if (need_side(c, "direct") == pos.side)
        throw refusal{"平仓方向错误"};
    double close_rate = 0;
    Json::Value v = accepted("平仓成功");
    v["HYH"] = pos.contract;
    if (flag == "0") {
        v["YHDC"] = money(close_position(*c.c, index, pos.lots, "全部平仓", close_rate));
        return v;
    }
    if (c.need("currency") != pos.code)
        throw refusal{"货币对与合约不符"};
    const int lots = c.need_int("tradeAmount", 1, pos.lots);
    const double wanted = c.need_number("rate");
    // The text of point is kept for RRDC as sent, and the next line still checks that it is a
    // number.
    const std::string& point = c.need("point");
    c.need_number("point");
    const double profit = close_position(*c.c, index, lots, "即时平仓", close_rate);
    v["RRDC"] = point;
    v["PPHL"] = format_fixed(close_rate, p.decimals);
    v["KPHL"] = format_fixed(pos.open_rate, p.decimals);
    // ZDHL echoes the rate asked for, but the close happens at the server's rate, which is shown
    // in PPHL.
    v["ZDHL"] = format_fixed(wanted, p.decimals);
    v["YHDC"] = money(profit);
    v["CJSJ"] = now_text();
    return v;
}

Json::Value trade_service::open_order(call& c) {
    check_account(c);
    pending_order o = new_order(c, order_kind::open);
    const product& p = *find_product(o.code);
    // payOffRate is the limit (reached at or better than it) and loseRate the stop. Exactly one
    // may be positive.
    o.limit_trigger = c.need_number("payOffRate");
    o.stop_trigger = c.need_number("loseRate");
    check_one_trigger(o.limit_trigger, o.stop_trigger);
    c.c->orders.push_back(o);
    Json::Value v = order_head(*c.c, o, p);
    v["YLHL"] = format_fixed(o.limit_trigger, p.decimals);
    v["ZSHL"] = format_fixed(o.stop_trigger, p.decimals);
    return v;
}

// With kind "0", openRate waits as a limit; with "1", as a stop. payOffRate and loseRate become
// the take-profit and stop-loss of the position the order opens. Both may be 0, in which case
// trigger_orders opens it with no close order.
Json::Value trade_service::combo_order(call& c) {
    check_account(c);
    pending_order o = new_order(c, order_kind::combo);
    const product& p = *find_product(o.code);
    const std::string& kind = c.need("kind");
    if (kind != "0" && kind != "1")
        throw refusal{"参数错误：kind"};
    const double open_rate = c.need_number("openRate");
    if (open_rate <= 0)
        throw refusal{"请输入开仓汇率"};
    (kind == "0" ? o.limit_trigger : o.stop_trigger) = open_rate;
    o.take_profit = c.need_number("payOffRate");
    o.stop_loss = c.need_number("loseRate");
    c.c->orders.push_back(o);
    Json::Value v = order_head(*c.c, o, p);
    v["KPHL"] = format_fixed(open_rate, p.decimals);
    v["YLHL"] = format_fixed(o.take_profit, p.decimals);
    v["ZSHL"] = format_fixed(o.stop_loss, p.decimals);
    return v;
}

// A close order always covers the whole position, and each position may have only one. At least
// one of the two levels must be positive. The levels are mirrored on the position so the position
// list shows them.
Json::Value trade_service::close_order(call& c) {
    check_account(c);
    position& pos = c.c->positions[find_position(*c.c, c.need("contractId"))];
    const product& p = *find_product(pos.code);
    if (c.need("currency") != pos.code)
        throw refusal{"货币对与合约不符"};
    const char side = need_side(c, "direct");
    if (side == pos.side)
        throw refusal{"平仓方向错误"};
    if (!pos.close_order.empty())
        throw refusal{"该合约已有平仓挂单"};
    pending_order o;
    o.kind = order_kind::close;
    o.code = pos.code;
    o.side = side;
    o.lots = pos.lots;
    o.contract = pos.contract;
    o.stop_loss = c.need_number("loseRate");
    o.take_profit = c.need_number("payOffRate");
    if (o.stop_loss <= 0 && o.take_profit <= 0)
        throw refusal{"请输入止盈汇率或止损汇率"};
    o.serial = next_serial("");
    o.time = now_text();
    pos.close_order = o.serial;
    pos.stop_loss = o.stop_loss;
    pos.take_profit = o.take_profit;
    c.c->orders.push_back(o);
    Json::Value v = order_head(*c.c, o, p);
    v["YLHL"] = format_fixed(o.take_profit, p.decimals);
    v["ZSHL"] = format_fixed(o.stop_loss, p.decimals);
    return v;
}

// type "0" cancels the order; cancelling a close order also unlinks its position and zeroes the
// position's levels. type "1" modifies it, provided orderType (0 open, 1 close, 2 combo), currency
// and side all match. timeLimit is required but not used.
Json::Value trade_service::update_order(call& c) {
    const std::string& serial = c.need("sequence");
    auto it = std::find_if(c.c->orders.begin(), c.c->orders.end(),
                           [&](const pending_order& o) { return o.serial == serial; });
    if (it == c.c->orders.end())
        throw refusal{"挂单不存在：" + serial};
    const std::string& type = c.need("type");
    if (type == "0") {
        if (!it->contract.empty()) {
            for (auto& pos : c.c->positions)
                if (pos.contract == it->contract) {
                    pos.close_order.clear();
                    pos.stop_loss = pos.take_profit = 0;
                }
        }
        c.c->orders.erase(it);
        Json::Value v = accepted("撤单成功");
        v["GDLSH"] = serial;
        v["CXSJ"] = now_text();
        return v;
    }
    if (type != "1")
        throw refusal{"参数错误：type"};
    pending_order& o = *it;
    const product& p = *find_product(o.code);
    const std::string& order_type = c.need("orderType");
    const char* expected = o.kind == order_kind::open    ? "0"
                           : o.kind == order_kind::close ? "1"
                                                         : "2";
    if (order_type != expected)
        throw refusal{"挂单类型不符"};
    if (c.need("currency") != o.code)
        throw refusal{"货币对与挂单不符"};
    if (need_side(c, "direct") != o.side)
        throw refusal{"买卖方向与挂单不符"};
    c.need("timeLimit");
    const int lots = c.need_int("amount", 1, max_lots);
    const double pay1 = c.need_number("payOffRate1"), lose1 = c.need_number("loseRate1");
    const double pay2 = c.need_number("payOffRate2"), lose2 = c.need_number("loseRate2");
    // For a close order, pay1 and lose1 replace its take-profit and stop-loss and are mirrored on
    // the position. amount, pay2 and lose2 are ignored.
    if (o.kind == order_kind::close) {
        if (pay1 <= 0 && lose1 <= 0)
            throw refusal{"请输入止盈汇率或止损汇率"};
        o.take_profit = pay1;
        o.stop_loss = lose1;
        for (auto& pos : c.c->positions)
            if (pos.contract == o.contract) {
                pos.take_profit = pay1;
                pos.stop_loss = lose1;
            }
    } else {
        // For open and combo orders, pay1 becomes the limit and lose1 the stop, exactly one of
        // them positive, and amount replaces the lots. A combo also takes pay2 and lose2 as its
        // position's levels.
        check_one_trigger(pay1, lose1);
        o.limit_trigger = pay1;
        o.stop_trigger = lose1;
        o.lots = lots;
        if (o.kind == order_kind::combo) {
            o.take_profit = pay2;
            o.stop_loss = lose2;
        }
    }
    Json::Value v = accepted("挂单修改成功");
    v["GPLSH"] = o.serial;
    v["GPSJ"] = o.time;
    v["GPFS"] = kind_label(o.kind);
    v["CZYID"] = c.c->number;
    // The reply echoes all four rates as sent, including those not applied.
    v["DYYLHL"] = format_fixed(pay1, p.decimals);
    v["DYZSHL"] = format_fixed(lose1, p.decimals);
    v["DEYLHL"] = format_fixed(pay2, p.decimals);
    v["DEZSHL"] = format_fixed(lose2, p.decimals);
    v["JYSL"] = std::to_string(o.lots);
    v["MMFX"] = side_label(o.side);
    v["DYHB"] = p.first;
    v["DEHB"] = p.second;
    return v;
}

Json::Value trade_service::positions(call& c) {
    check_account(c);
    Json::Value all(Json::arrayValue);
    for (const auto& pos : c.c->positions) {
        const product& p = *find_product(pos.code);
        Json::Value r(Json::objectValue);
        r["HYH"] = pos.contract;
        r["CJSJ"] = pos.time;
        r["DYHB"] = p.first;
        r["DEHB"] = p.second;
        r["MMFX"] = side_label(pos.side);
        // Levels that are not set show as 0 at the product's decimals. GDLSH holds the text
        // "null", not a JSON null, when there is no close order.
        r["HYJG"] = format_fixed(pos.open_rate, p.decimals);
        r["PPZSJG"] = format_fixed(pos.stop_loss, p.decimals);
        r["PPYLJG"] = format_fixed(pos.take_profit, p.decimals);
        r["JYSS"] = std::to_string(pos.lots);
        r["ZYBZJ"] = money(pos.margin);
        r["ZQLX"] = "0.00";
        r["GDLSH"] = pos.close_order.empty() ? std::string("null") : pos.close_order;
        all.append(r);
    }
    Json::Value v = c.paged(all);
    return v;
}

Json::Value trade_service::order_list(call& c) {
    check_account(c);
    // Either date may be absent. A date that is given must pass is_date_text, and days are
    // compared to it as text, bounds included.
    const std::string* begin = c.optional("beginDate");
    const std::string* end = c.optional("endDate");
    if ((begin && !is_date_text(*begin)) || (end && !is_date_text(*end)))
        throw refusal{"日期格式错误"};
    Json::Value all(Json::arrayValue);
    for (const auto& o : c.c->orders) {
        const std::string day = date_of(o.time);
        if ((begin && day < *begin) || (end && day > *end))
            continue;
        const product& p = *find_product(o.code);
        Json::Value r(Json::objectValue);
        r["GPLSH"] = o.serial;
        r["GPSJ"] = o.time;
        r["GPFS"] = kind_label(o.kind);
        r["DYHB"] = p.first;
        r["DEHB"] = p.second;
        r["MMFX"] = side_label(o.side);
        r["JYSL"] = std::to_string(o.lots);
        r["KPZSHL"] = format_fixed(o.stop_trigger, p.decimals);
        r["KPYLHL"] = format_fixed(o.limit_trigger, p.decimals);
        r["ZSHL"] = format_fixed(o.stop_loss, p.decimals);
        r["YLHL"] = format_fixed(o.take_profit, p.decimals);
        all.append(r);
    }
    Json::Value v = c.paged(all);
    // ZTS is all.size(), which counts every matching order whatever paged returns.
    v["ZTS"] = std::to_string(all.size());
    return v;
}

// All four parameters are required, and the dates are checked even when isToday is "Y". With "Y",
// only closes dated today are kept and the range is ignored. The history is walked backwards
// because closes are appended newest last, so the list comes out newest first.
Json::Value trade_service::close_history(call& c) {
    check_account(c);
    const std::string& currency = c.need("currency");
    const std::string& today_flag = c.need("isToday");
    const std::string& begin = c.need("beginDate");
    const std::string& end = c.need("endDate");
    if (currency != "ALL" && currency != "CNY" && currency != "USD")
        throw refusal{"币种错误"};
    if (today_flag != "Y" && today_flag != "N")
        throw refusal{"参数错误：isToday"};
    if (!is_date_text(begin) || !is_date_text(end))
        throw refusal{"日期格式错误"};
    const std::string today = today_text();
    Json::Value all(Json::arrayValue);
    double total = 0;
    for (auto it = c.c->history.rbegin(); it != c.c->history.rend(); ++it) {
        const product& p = *find_product(it->code);
        const std::string day = date_of(it->close_time);
        if (today_flag == "Y" ? day != today : (day < begin || day > end))
            continue;
        // The currency filter compares the account currency of each record's product. QSSY totals
        // the profit of the kept records.
        if (currency != "ALL" && account_currency(p) != currency)
            continue;
        total += it->profit;
        Json::Value r(Json::objectValue);
        r["HYH"] = it->contract;
        r["DYHB"] = p.first;
        r["DEHB"] = p.second;
        r["MMFX"] = side_label(it->side);
        r["KPSJ"] = it->open_time;
        r["CJSJ"] = it->close_time;
        r["HYJG"] = format_fixed(it->open_rate, p.decimals);
        r["CJJG"] = format_fixed(it->close_rate, p.decimals);
        r["CJFS"] = it->how;
        r["JYSL"] = std::to_string(it->lots);
        r["ZQLX"] = "0.00";
        r["YK"] = money(it->profit);
        all.append(r);
    }
    Json::Value v = c.paged(all);
    v["ZTS"] = std::to_string(all.size());
    v["QSSY"] = money(total);
    return v;
}

bool trade_service::seed_positions(customer& cu, int count, const seed_choice& choice) {
    const product* only = nullptr;
    // An unknown product, or a side other than "O" or "B", returns false before anything is added.
    // Empty fields cycle through the product table in order and alternate the sides.
    if (!choice.product.empty() && (only = find_product(choice.product)) == nullptr)
        return false;
    if (!choice.side.empty() && choice.side != "O" && choice.side != "B")
        return false;
    const std::time_t now = std::time(nullptr);
    const std::size_t products = product_table().size();
    for (int i = 0; i < count; ++i) {
        const product& p =
            only != nullptr ? *only : product_table()[static_cast<std::size_t>(i) % products];
        position pos;
        pos.contract = next_serial("");
        // The newest first, a minute apart.
        const std::time_t opened = now - static_cast<std::time_t>(i) * 60;
        std::tm local{};
        localtime_r(&opened, &local);
        char time[32];
        std::strftime(time, sizeof time, "%Y-%m-%d %H:%M:%S", &local);
        pos.time = time;
        pos.code = p.code;
        // Without a chosen side, i = 0 and 1 buy, 2 and 3 sell, 4 and 5 buy again.
        pos.side = !choice.side.empty() ? choice.side[0] : (i / 2) % 2 == 0 ? 'O' : 'B';
        const double scale = std::pow(10.0, p.decimals);
        // Open rates spread ±0.3% around start_mid: i = 0 gives 0.997 times it, i = 3 exactly
        // start_mid, i = 6 gives 1.003 times it, each rounded to the product's decimals.
        pos.open_rate = std::round(p.start_mid * (1 + (i % 7 - 3) * 0.001) * scale) / scale;
        pos.lots = 1 + i % 5;
        // The margin comes from the seeded rate and is never checked against cash.
        pos.margin = margin_for(p, pos.open_rate, pos.lots,
                                cu.accounts[account_currency(p)].leverage);
        if (i % 3 == 2) {
            // A take-profit / stop-loss order one percent either side of the open rate.
            const double away = pos.side == 'O' ? 0.01 : -0.01;
            pending_order o;
            o.serial = next_serial("");
            o.time = pos.time;
            o.kind = order_kind::close;
            o.code = p.code;
            o.side = pos.side == 'O' ? 'B' : 'O';
            o.lots = pos.lots;
            o.contract = pos.contract;
            // For a buy, the stop is 1% below the open rate and the take-profit 1% above. For a
            // sell, away is -0.01, so a sell opened at 2.0000 gets its stop at 2.0200 and its
            // take-profit at 1.9800.
            o.stop_loss = std::round(pos.open_rate * (1 - away) * scale) / scale;
            o.take_profit = std::round(pos.open_rate * (1 + away) * scale) / scale;
            pos.close_order = o.serial;
            pos.stop_loss = o.stop_loss;
            pos.take_profit = o.take_profit;
            cu.orders.push_back(o);
        }
        cu.positions.push_back(pos);
    }
    return true;
}

// Appends count closes spread over the last days days, then re-sorts the whole history by close
// time.
void trade_service::seed_closed(customer& cu, int count, int days) {
    // Both accounts' products in turn; some ways of closing hold a comma, quotes or a leading
    // "=", as exports must keep them.
    static const char* const codes[] = {"XAUCNY", "EURUSD", "XAGCNY", "GBPUSD"};
    static const char* const ways[] = {"市价平仓", "止损平仓",     "止盈平仓,部分",
                                       "强制平仓", "\"挂单\"平仓", "=1+1"};
    const std::time_t now = std::time(nullptr);
    const std::size_t first = cu.history.size();
    for (int i = 0; i < count; ++i) {
        const product& p = *find_product(codes[i % 4]);
        // With days 3 and i = 4, the close is one day back (4 % 3) at 10:28:04, since the hour is
        // 9 + (4 / 3) % 8. The open comes an hour earlier the same day.
        const std::time_t day = now - static_cast<std::time_t>(i % days) * 86400;
        std::tm local{};
        localtime_r(&day, &local);
        local.tm_hour = 9 + (i / days) % 8;
        local.tm_min = (i * 7) % 60;
        local.tm_sec = i % 60;
        char close_time[32];
        std::strftime(close_time, sizeof close_time, "%Y-%m-%d %H:%M:%S", &local);
        // Hours start at 9, so the hour before stays on the same day.
        local.tm_hour -= 1;
        char open_time[32];
        std::strftime(open_time, sizeof open_time, "%Y-%m-%d %H:%M:%S", &local);
        const char side = i % 2 == 0 ? 'O' : 'B';
        const int lots = 1 + i % 5;
        // Open rates lie up to 0.6% above start_mid and close rates up to 0.4% above, so profits
        // of both signs appear.
        const double open_rate = p.start_mid * (1 + (i % 7) * 0.001);
        const double close_rate = p.start_mid * (1 + (i % 5) * 0.001);
        // Contract numbers continue from the history's size: with 5 records already present, the
        // first new one is S700005.
        cu.history.push_back({"S" + std::to_string(700000 + first + static_cast<std::size_t>(i)),
                              p.code, open_time, close_time, ways[i % 6], side, open_rate,
                              close_rate, profit_for(p, side, open_rate, close_rate, lots), lots});
    }
    // The history lists the newest last, as closes append them.
    std::stable_sort(cu.history.begin(), cu.history.end(),
                     [](const closed_position& a, const closed_position& b) {
                         // The fixed-width, zero-padded time text sorts as it would in time. The
                         // stable sort keeps records with equal times in their order.
                         return a.close_time < b.close_time;
                     });
}

void trade_service::seed_orders(customer& cu, int count) {
    // Prices stay within a tenth of their start, so levels at half and one and a half times
    // it are never reached. Open and combined orders wait as limits and as stops in turn (a
    // stop shows in KPZSHL, a limit in KPYLHL); every other close order has no stop-loss.
    static const char* const codes[] = {"EURUSD", "XAUCNY", "GBPUSD", "XAGCNY"};
    for (int i = 0; i < count; ++i) {
        // Each group of three orders is one open, one close and one combo on the same product, and
        // the product changes every three orders across four codes. The side flips every twelve
        // orders.
        const product& p = *find_product(codes[(i / 3) % 4]);
        const char side = (i / 12) % 2 == 0 ? 'O' : 'B';
        const bool buy = side == 'O';
        // For a buy, the better level is half of start_mid and the worse level one and a half
        // times it; for a sell, the other way round.
        const double better = p.start_mid * (buy ? 0.5 : 1.5);
        const double worse = p.start_mid * (buy ? 1.5 : 0.5);
        pending_order o;
        o.kind = i % 3 == 0 ? order_kind::open : i % 3 == 1 ? order_kind::close : order_kind::combo;
        o.code = p.code;
        o.side = side;
        o.lots = 1 + i % 5;
        o.serial = next_serial("");
        o.time = now_text();
        if (o.kind == order_kind::close) {
            // The position the order closes lies on the other side.
            position& pos = open_position(cu, p, buy ? 'B' : 'O', o.lots, false);
            o.contract = pos.contract;
            o.take_profit = better;
            // Close orders in even groups have no stop-loss; those in odd groups have both levels.
            o.stop_loss = (i / 3) % 2 == 0 ? 0 : worse;
            pos.take_profit = o.take_profit;
            pos.stop_loss = o.stop_loss;
            pos.close_order = o.serial;
        } else {
            ((i / 3) % 2 == 0 ? o.limit_trigger : o.stop_trigger) =
                (i / 3) % 2 == 0 ? better : worse;
            if (o.kind == order_kind::combo) {
                // The conditions of the position it will open, on the far sides of the trigger.
                o.take_profit = buy ? p.start_mid * 1.7 : p.start_mid * 0.3;
                o.stop_loss = buy ? p.start_mid * 0.3 : p.start_mid * 1.7;
            }
        }
        cu.orders.push_back(std::move(o));
    }
}

}  // namespace qrx::testserver
