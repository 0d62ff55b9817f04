#pragma once

// The process-wide record of the logged-in customer. The login worker fills the login members
// before the main window exists; from then on they are only read, from any thread. The fund
// records are replaced as a whole while other threads read them, so they live behind a lock
// and are handed out as copies.

#include <atomic>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <json/value.h>

// The funds of one currency account. Texts are GBK as received.
struct account_fund_record {
    double cash_balance = 0;           // "CYE"
    double cash_transferable = 0;      // "KZCYE"
    double exchange_balance = 0;       // "HYE"
    double exchange_transferable = 0;  // "KZHYE"
    double unposted_interest = 0;      // "WRZZQLI"
    std::string cash_status;           // "CHZT", as its label
    std::string exchange_status;       // "HHZT", as its label
    double debt_amount = 0;            // "QKJE"
    std::string customer_level;        // "KHJB", as its label
    std::string previous_points;       // "KHSQJF", as received
    int leverage = 0;                  // "BL"; 0 when the reply has none or says 0
    // Computed by the account panel, never from a reply; not a number until it has, and while
    // it cannot tell (its positions or their prices are not known).
    double available_funds = std::numeric_limits<double>::quiet_NaN();
};

using fund_record_map = std::map<std::string, account_fund_record>;

// Currencies whose account the last reply named but whose figures could not be read.
using unknown_accounts = std::set<std::string>;

// What a "/queryAccountInfo.do" reply says about the funds.
enum class fund_reply {
    records,     // the reply's "array", possibly empty: the new set of records
    no_array,    // no "array": the funds the session holds stay as they are
    unreadable,  // the array is not a list, or an element is no object
};

// The records of the "array" of a "/queryAccountInfo.do" reply, keyed by their currency "BZ";
// a currency that repeats keeps its first element, and an element whose "BZ" is no currency
// code is left out. A figure left blank or out reads as 0, and one padded or led by "+" as its
// number (read_record_figure), a leverage as the whole number it starts with. An element with
// a member that is no text, a figure that is no figure, a negative leverage or one beyond an
// int leaves its account's figures unknown: its currency goes to `unknown`, and the other
// accounts are read all the same. `out` and `unknown` are emptied first and filled only for
// `records`.
fund_reply fund_records_from_reply(const Json::Value& reply, fund_record_map& out,
                                   unknown_accounts& unknown);

// The per-currency fund records ("CNY", "USD"), safe to use from any thread.
class fund_book {
public:
    // Replaces every record at once, with the accounts whose figures are unknown; readers see
    // the old set or the new one, never a mix.
    void replace(fund_record_map records, unknown_accounts unknown = {});
    // After an account reply that could not be read: no record stands, and every account's
    // funds are unknown rather than absent, until the next replace().
    void set_unreadable();
    // Whether the currency's funds are unknown: the last account reply could not be read, or
    // its element for that currency could not.
    bool is_unknown(const std::string& currency) const;
    // A copy of the currency's record; none when the session has no such account.
    std::optional<account_fund_record> find(const std::string& currency) const;
    // Stores the account panel's figure in the currency's record; false without that record.
    bool set_available_funds(const std::string& currency, double value);
    // A copy of every record.
    fund_record_map snapshot() const;

private:
    mutable std::mutex mutex_;
    fund_record_map records_;
    unknown_accounts unknown_;
    bool unreadable_ = false;
};

class session_account_info {
public:
    session_account_info() = default;
    session_account_info(const session_account_info&) = delete;
    session_account_info& operator=(const session_account_info&) = delete;
    virtual ~session_account_info() = default;

    std::string cert_selector;     // certificate chosen at login; empty with the password
    std::string wyid;              // "WYID"
    std::string customer_no;       // "KHHM"; sent as "accountId"
    std::string login_no;          // "DLHM"; "loginId", "managerId", the push subscription
    std::string customer_type;     // "KHLX"
    std::string region_no;         // "DQH"
    std::string branch_no;         // "JGH"
    std::string last_login_time;   // "SCDLSJ"
    std::string login_notice;      // "ZQTS"; empty when the reply has none
    std::string zzchbz;            // "ZZCHBZ", only when present
    std::string rmbzhbdzt;         // "RMBZHBDZT", only when present
    std::string verify_mode;       // "YZFS"
    std::string login_check_type;  // the "checkType" the customer chose
    fund_book funds;
    std::atomic<bool> delivery_enabled{false};  // "/brchCrm.do" answered "FHKY" = "1"
};

// The process-wide record, built empty on first use.
session_account_info& get_session_account_info();
