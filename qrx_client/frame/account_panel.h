#pragma once

// The figures of one account panel, without its window: the account's balance and debt from
// the session's fund record, the per-contract figures the holdings list hands in, and the
// recalculation of totals, available funds, fund adequacy ratio and risk level.
//
// Threads: the user-interface thread refreshes the fund-record figures while the holdings
// workers update positions and recalculate. `lock` guards everything below; the owner (the
// account view) takes its own lock first, never the other order. The new texts go to show(),
// which only stores them, so nobody waits for a window while the locks are held; what a
// recalculation asks of others (a log line, a notice) is handed back to be done after the
// locks are released.

#include <map>
#include <mutex>
#include <string>

#include "qrx_client/net/txn/session_account_info.h"

// The figures of one open contract.
struct position_figures {
    double floating_profit = 0;
    double rollover_interest = 0;
    double margin = 0;
};

// What the panel shows, control by control, as last computed. The defaults are the panel
// template's own texts, which stand until the panel first writes its controls.
struct account_panel_texts {
    std::string balance = "1000000000.00";  // 1165
    std::string net_value;                  // 1166
    std::string ratio;                      // 1169, with "%"
    std::string margin;                     // 1170
    std::string available;                  // 1173: net value less margin
    std::string debt = "0.00";              // 1164
    bool debt_in_red = false;               // 1164's colour: red unless "0.00"
    std::string floating_profit;            // 1167
    std::string rollover;                   // 1168
    std::string customer_level = "普通";    // 1171
    std::string points = "0.00";            // 1172
    std::string leverage = "0.00";          // 1174
    int lamp = 4;                           // 1061: risk level, 4 for none
};

// What a recalculation leaves to its caller once the locks are released.
struct account_recalc_report {
    std::string risk_line;             // for the activity log (kind 1); empty when none
    bool renminbi_recomputed = false;  // WM_ACCOUNT_RECOMPUTED is due
};

class account_panel {
public:
    // `key` is the currency code ("CNY", "USD"), `currency_label` its name ("人民币").
    account_panel(std::string key, const std::string& currency_label, fund_book& funds);
    account_panel(const account_panel&) = delete;
    account_panel& operator=(const account_panel&) = delete;
    virtual ~account_panel() = default;

    const std::string account_key;
    const std::string display_name;  // "账户(人民币)": title and prefix of the risk lines

    // Active with the figures of the session's record for the key, or inactive without one.
    // Recalculates nothing.
    void refresh_fund_record();
    // Stores or replaces the contract's figures; an inactive panel ignores it, unless the
    // account's funds are only unknown (the account reply, or its element, could not be read).
    void update_position(const std::string& contract, double floating_profit,
                         double rollover_interest, double margin);
    // Forgets every contract's figures before a new set of them (ignored as update_position
    // is); the positions are known again.
    void clear_positions();
    // The positions are no longer known (a holdings reply that could not be read): what
    // depends on them shows "--", with no lamp, until clear_positions begins a new set.
    void forget_positions();
    // Computes the totals, stores the available funds in the session's record and derives the
    // risk level; an inactive panel shows "--" everywhere.
    account_recalc_report recalc();

    // The available funds as shown: the leading number of control 1173's text, 0 for "--"
    // or before the first recalculation.
    double available_funds() const;
    bool is_active() const;
    // The last level reported, 0 to 3; 4 before the first.
    int reported_risk_level() const;
    account_panel_texts current_texts() const;

protected:
    // The controls' new texts. Called with the lock held: store them and queue a repaint,
    // never wait for the user-interface thread.
    virtual void show(const account_panel_texts& texts) = 0;

private:
    void fill_fund_record(const account_fund_record& record);
    void show_inactive();
    // The fund record's figures with "--" and no lamp for those that depend on the positions.
    void show_without_positions();

    fund_book& funds_;
    mutable std::mutex lock;
    bool active = false;
    // The positions are followed: while active, and while the funds are unknown, since the
    // account may well be there.
    bool keeps_positions = false;
    bool positions_known = true;
    std::map<std::string, position_figures> positions;
    double balance = 0;
    int risk_level = 4;
    std::string leverage_text;
    account_panel_texts texts_;
};

// The risk level of a fund adequacy ratio (a percentage) under the server's thresholds,
// tested in the order forced close, warning, margin call; each includes equality.
int risk_level_of(double ratio, double liquidation, double warning, double margin_call);
