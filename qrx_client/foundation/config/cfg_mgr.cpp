/*
 * Keeps the client's settings in an immutable snapshot behind a shared pointer. Readers take
 * values() and work on that snapshot, while update() copies it, lets a callback edit the copy and
 * swaps the copy in under a short lock. The session loaders turn server text (a "|"-separated code
 * list, and JSON objects read by reply_to_map) into such changes, and the product getters look
 * codes up in one snapshot with fixed fallbacks. Load the code list before the product table,
 * since each table entry takes its listed mark from the list at that moment.
 */
#include "qrx_client/foundation/config/cfg_mgr.h"

#include <algorithm>
#include <utility>

#include "qrx_client/foundation/config/json_reply.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/util/string_util.h"

namespace {

// Built anew on each call; the constructor initialises the const member from it, so this runs once
// per store.
std::map<std::string, std::string> built_in_currency_names() {
    return {{"XAU", "黄金"},   {"XAG", "白银"}, {"USD", "美元"}, {"AUD", "澳元"},
            {"CNY", "人民币"}, {"CAD", "加元"}, {"HKD", "港币"}, {"EUR", "欧元"},
            {"GBP", "英镑"},   {"CHF", "瑞郎"}, {"JPY", "日元"}, {"SGD", "新币"}};
}

// A null or unknown code yields null, so each getter falls back to its default. The pointer points
// into the snapshot and stays valid only while the caller holds that snapshot's shared_ptr.
const product_point* find_product(const cfg_values& values, const char* code) {
    if (code == nullptr) {
        return nullptr;
    }
    const auto entry = values.product_table.find(code);
    return entry != values.product_table.end() ? &entry->second : nullptr;
}

// A parameter's text, empty when the server left it out.
const std::string& parameter(const std::map<std::string, std::string>& params, const char* key) {
    // The static empty text lets a missing key be returned by reference too, so it converts like
    // an empty text.
    static const std::string missing;
    const auto entry = params.find(key);
    return entry != params.end() ? entry->second : missing;
}

}  // namespace

// Starting with a default snapshot means values() never hands out null, even before any load.
cfg_mgr::cfg_mgr()
    : currency_names(built_in_currency_names()), current_(std::make_shared<const cfg_values>()) {}

std::shared_ptr<const cfg_values> cfg_mgr::values() const {
    // The lock covers only copying the pointer; the copy keeps that snapshot alive through later
    // swaps.
    const std::lock_guard lock(snapshot_mutex_);
    return current_;
}

void cfg_mgr::update(const std::function<void(cfg_values&)>& change) {
    // Serialises writers so two changes cannot copy the same snapshot and lose one edit; readers
    // never take this mutex.
    const std::lock_guard serialise(update_mutex_);
    // The copy starts from the current snapshot, so each change builds on the previous one.
    auto next = std::make_shared<cfg_values>(*values());
    change(*next);
    std::shared_ptr<const cfg_values> published(std::move(next));
    {
        const std::lock_guard lock(snapshot_mutex_);
        // Publishing is one pointer swap, so a reader gets either the old snapshot or the new one,
        // never a mix.
        current_.swap(published);
    }
    // The old snapshot, now in `published`, is released outside the lock.
}

void cfg_mgr::load_product_codes(const std::string& codes) {
    // Returns before update(), so the previous list stays published.
    if (codes.empty()) {
        return;
    }
    std::vector<std::string> pieces = split_tokens(codes, "|", 0);
    // Byte order by std::string's operator<, e.g. "XAGCNY" before "XAUCNY".
    std::sort(pieces.begin(), pieces.end());
    update([&pieces](cfg_values& values) { values.product_codes = std::move(pieces); });
}

bool cfg_mgr::load_system_params(const std::string& object_text) {
    std::map<std::string, std::string> params;
    if (!reply_to_map(object_text, params)) {
        return false;
    }
    // An empty object publishes nothing; a non-empty one overwrites every parameter, including
    // those it omits.
    if (params.empty()) {
        return true;
    }
    update([&params](cfg_values& values) {
        const auto integer = [&params](const char* key) { return to_int(parameter(params, key)); };
        const auto ratio = [&params](const char* key) { return to_double(parameter(params, key)); };
        values.max_tolerance_points = integer("ZDJYFZ");
        values.pending_spread_max = integer("GPDCSX");
        values.pending_spread_min = integer("GPDCXX");
        values.gold_pending_spread_max = integer("HJCPGPDCSX");
        values.gold_pending_spread_min = integer("HJCPGPDCXX");
        values.silver_pending_spread_max = integer("BYCPGPDCSX");
        values.silver_pending_spread_min = integer("BYCPGPDCXX");
        values.margin_call_ratio = ratio("BCTSFZ");
        values.warning_ratio = ratio("BCJJFZ");
        values.liquidation_ratio = ratio("QZPCFZ");
        values.max_lots = integer("DBZDSS");
        values.bl_value = integer("BL");
        values.rmbzhcybl_value = integer("RMBZHCYBL");
    });
    return true;
}

bool cfg_mgr::load_product_table(const std::string& object_text) {
    std::map<std::string, std::string> points;
    if (!reply_to_map(object_text, points)) {
        return false;
    }
    bool complete = true;
    update([&points, &complete](cfg_values& values) {
        for (const auto& [code, value] : points) {
            // An existing code is skipped, so a later load cannot change its spread, size or
            // listed mark.
            if (values.product_table.contains(code)) {
                continue;
            }
            const std::vector<std::string> pieces = split_tokens(value, "|", 0);
            // A value such as "0.5" splits into one piece: that product is skipped and the result
            // becomes false, while the other products still go into the same snapshot.
            if (pieces.size() < 2) {
                complete = false;
                continue;
            }
            // Checked against the code list of the snapshot being built.
            const bool listed = std::find(values.product_codes.begin(), values.product_codes.end(),
                                          code) != values.product_codes.end();
            values.product_table.emplace(code,
                                         product_point{pieces[0], pieces[1], listed ? "1" : "0"});
        }
    });
    // Set inside the callback, which update() runs before it returns.
    return complete;
}

double cfg_mgr::get_product_spread(const char* code) const {
    const auto current = values();
    const product_point* entry = find_product(*current, code);
    return entry != nullptr ? to_double(entry->spread) : 0;
}

int cfg_mgr::get_contract_size(const char* code) const {
    const auto current = values();
    const product_point* entry = find_product(*current, code);
    return entry != nullptr ? to_int(entry->contract_size) : 1;
}

bool cfg_mgr::is_listed_product(const char* code) const {
    const auto current = values();
    const product_point* entry = find_product(*current, code);
    return entry != nullptr && entry->listed == "1";
}

bool cfg_mgr::get_product_codes(std::vector<std::string>& out) const {
    const auto current = values();
    // Appends, keeping whatever out already held.
    out.insert(out.end(), current->product_codes.begin(), current->product_codes.end());
    return true;
}

std::string cfg_mgr::pair_display_name(const std::string& pair) const {
    if (pair.size() < 4) {
        return {};
    }
    const auto first = currency_names.find(pair.substr(0, 3));
    // substr(3, 6) takes up to six characters from index 3: "XAUCNY" gives "CNY"; "XAUCNYX" gives
    // "CNYX", which has no name, so the result is empty.
    const auto second = currency_names.find(pair.substr(3, 6));
    if (first == currency_names.end() || second == currency_names.end()) {
        return {};
    }
    return first->second + "/" + second->second;
}

cfg_mgr& get_cfg_mgr() {
    // A function-local static, built on the first call; the language makes that initialisation
    // thread-safe.
    static cfg_mgr store;
    return store;
}
