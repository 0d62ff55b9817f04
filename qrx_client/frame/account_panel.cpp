#include "qrx_client/frame/account_panel.h"

#include <cmath>
#include <limits>
#include <utility>

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/foundation/util/string_util.h"

namespace {

constexpr int no_level = 4;

// The log line's ending for a risk level of 1 to 3; the wording is the same for a rise and
// for a fall.
const char* risk_line_ending(int level) {
    switch (level) {
        case 1: return "风险级别升级为加仓！";
        case 2: return "风险级别升级为警告！";
        default: return "风险级别升级为强平！";
    }
}

std::string two_decimals(double value) {
    std::string out;
    return format_price(out, value, 2);
}

}  // namespace

int risk_level_of(double ratio, double liquidation, double warning, double margin_call) {
    if (ratio <= liquidation) {
        return 3;
    }
    if (ratio <= warning) {
        return 2;
    }
    if (ratio <= margin_call) {
        return 1;
    }
    return 0;
}

account_panel::account_panel(std::string key, const std::string& currency_label, fund_book& funds)
    : account_key(std::move(key)),
      display_name(string_format("账户(%s)", currency_label.c_str())),
      funds_(funds) {}

void account_panel::refresh_fund_record() {
    const bool funds_unknown = funds_.is_unknown(account_key);
    const std::optional<account_fund_record> record = funds_.find(account_key);
    std::lock_guard guard(lock);
    active = record.has_value();
    keeps_positions = active || funds_unknown;
    if (active) {
        fill_fund_record(*record);
        show(texts_);
    }
}

void account_panel::fill_fund_record(const account_fund_record& record) {
    balance = record.cash_balance + record.exchange_balance;
    texts_.balance = std::isfinite(balance) ? string_format("%.2lf", balance) : no_figure_text;
    texts_.points = record.previous_points;
    texts_.customer_level = record.customer_level;
    texts_.debt = std::isfinite(record.debt_amount) ? string_format("%.2f", record.debt_amount)
                                                    : no_figure_text;
    texts_.debt_in_red = texts_.debt != "0.00";
    leverage_text = string_format("%d", record.leverage);
}

void account_panel::update_position(const std::string& contract, double floating_profit,
                                    double rollover_interest, double margin) {
    std::lock_guard guard(lock);
    if (keeps_positions) {
        positions[contract] = {floating_profit, rollover_interest, margin};
    }
}

void account_panel::clear_positions() {
    std::lock_guard guard(lock);
    if (keeps_positions) {
        positions.clear();
        positions_known = true;
    }
}

void account_panel::forget_positions() {
    std::lock_guard guard(lock);
    positions_known = false;
}

void account_panel::show_inactive() {
    for (std::string* text :
         {&texts_.balance, &texts_.points, &texts_.customer_level, &texts_.floating_profit,
          &texts_.rollover, &texts_.net_value, &texts_.available, &texts_.margin, &texts_.ratio,
          &texts_.debt, &texts_.leverage}) {
        *text = no_figure_text;
    }
    texts_.lamp = no_level;
    texts_.debt_in_red = false;
    show(texts_);
}

void account_panel::show_without_positions() {
    for (std::string* text : {&texts_.floating_profit, &texts_.rollover, &texts_.net_value,
                              &texts_.available, &texts_.margin, &texts_.ratio}) {
        *text = no_figure_text;
    }
    texts_.leverage = leverage_text;
    // No level can be read without the positions, least of all 正常; the remembered level
    // stays for the next one.
    texts_.lamp = no_level;
    show(texts_);
}

account_recalc_report account_panel::recalc() {
    account_recalc_report report;
    std::lock_guard guard(lock);
    if (!active) {
        show_inactive();
        return report;
    }
    if (!positions_known) {
        // What may still be committed is not known either, as "--" reads.
        funds_.set_available_funds(account_key, std::numeric_limits<double>::quiet_NaN());
        report.renminbi_recomputed = account_key == CURRENCY_CNY;
        show_without_positions();
        return report;
    }
    double profit = 0;
    double gains = 0;
    double rollover = 0;
    double margin = 0;
    for (const auto& [contract, figures] : positions) {
        profit += figures.floating_profit;
        if (figures.floating_profit > 0) {
            gains += figures.floating_profit;
        }
        rollover += figures.rollover_interest;
        margin += figures.margin;
    }
    const double net = balance + profit + rollover;
    texts_.floating_profit = two_decimals(profit);
    texts_.rollover = two_decimals(rollover);
    texts_.net_value = two_decimals(net);
    // The record keeps what may still be committed, positive floating profit not counted; the
    // panel shows net value less margin. Callers read both. A net value that is no figure (a
    // position's profit waits for a price or does not fit, a balance that could not be read)
    // leaves it unknown, as "--" reads and as while the positions are not known.
    funds_.set_available_funds(account_key, std::isfinite(net)
                                                ? net - margin - gains
                                                : std::numeric_limits<double>::quiet_NaN());
    report.renminbi_recomputed = account_key == CURRENCY_CNY;
    texts_.available = two_decimals(net - margin);
    texts_.margin = two_decimals(margin);

    const double ratio = margin > 0 ? net * 100 / margin : net * 100;
    texts_.leverage = leverage_text;
    if (!std::isfinite(ratio) || !std::isfinite(margin)) {
        // No level can be read from it, least of all 正常: the lamp shows none, and the
        // remembered level stays for the next readable ratio.
        texts_.lamp = no_level;
        texts_.ratio = no_figure_text;
        show(texts_);
        return report;
    }
    const std::shared_ptr<const cfg_values> cfg = get_cfg_mgr().values();
    const int level = positions.empty() ? 0
                                        : risk_level_of(ratio, cfg->liquidation_ratio,
                                                        cfg->warning_ratio, cfg->margin_call_ratio);
    if (level != 0 && level != risk_level) {
        report.risk_line = display_name + risk_line_ending(level);
    }
    risk_level = level;
    // The lamp follows the level also when it was reported before the panel went inactive.
    texts_.lamp = level;
    texts_.ratio = string_format("%.*lf%%", 2, ratio);
    show(texts_);
    return report;
}

double account_panel::available_funds() const {
    std::lock_guard guard(lock);
    return to_double(texts_.available);
}

bool account_panel::is_active() const {
    std::lock_guard guard(lock);
    return active;
}

int account_panel::reported_risk_level() const {
    std::lock_guard guard(lock);
    return risk_level;
}

account_panel_texts account_panel::current_texts() const {
    std::lock_guard guard(lock);
    return texts_;
}
