/*
 * Implements one product's store: the record and list methods take the store's re-entrant lock
 * through kq::mutex_guard, while lock and unlock let a caller hold it across several calls.
 * release_all walks a list with its own cursor, releasing each non-null element and then clearing
 * the list. release_lists applies release_all to all nine lists and serves both the destructor and
 * clear_all.
 */
#include "mktstore/stock_mgr_impl.h"

#include <new>

#include "mktstore/str_impl.h"

namespace vex::mkst {
namespace {

// Releases each element the list holds (slots nulled by remove hold none), then empties it.
template <class T>
void release_all(vex::tt::istd_container<T>& list) {
    // The walk leaves the list's cursor at its end, so a caller's cursor on this list is lost
    // until the list is cleared.
    for (list.move_first(); !list.is_end(); list.move_next()) {
        if (T* element = list.get()) {
            element->release();
        }
    }
    list.clear();
}

}  // namespace

// The lists get their names from their default member initialisers, so nothing is left to do here.
stock_mgr_impl::stock_mgr_impl() = default;

stock_mgr_impl::~stock_mgr_impl() { release_lists(); }

bool stock_mgr_impl::lock() {
    lock_.lock();
    return true;
}

bool stock_mgr_impl::unlock() {
    lock_.unlock();
    return true;
}

void stock_mgr_impl::set_code(int market, const char* code) {
    kq::mutex_guard guard(lock_);
    record_.market = market;
    record_.code->assign(code);
}

bool stock_mgr_impl::get_code(istr** out) {
    if (out == nullptr) {
        return false;
    }
    *out = nullptr;
    // The caller owns the returned text and releases it; `*out` stays null on every failure.
    auto* text = new (std::nothrow) str_impl();
    if (text == nullptr) {
        return false;
    }
    try {
        // The guard is destroyed before the handler runs, so the store is unlocked again when the
        // text is released.
        kq::mutex_guard guard(lock_);
        text->assign(record_.code->c_str());
    } catch (const std::bad_alloc&) {
        text->release();
        return false;
    }
    *out = text;
    return true;
}

bool stock_mgr_impl::set_stock(const istock_t* from) {
    kq::mutex_guard guard(lock_);
    return record_.copy_from(from);
}

bool stock_mgr_impl::clone_stock(istock_t** out) {
    kq::mutex_guard guard(lock_);
    return record_.clone(out);
}

kdata_list* stock_mgr_impl::get_kdata_list(unsigned period) {
    switch (period) {
        case 2: return &kdata_2_;
        case 3: return &kdata_3_;
        case 4: return &kdata_4_;
        case 5: return &kdata_5_;
        case 7: return &kdata_7_;
        case 8: return &kdata_8_;
        // Any period other than 2, 3, 4, 5, 7 or 8, including 0 and 1, gets the period-6 list.
        default: return &kdata_6_;
    }
}

void stock_mgr_impl::clear_all() {
    kq::mutex_guard guard(lock_);
    release_lists();
    // A default-constructed record is copied in, so every field the copy sets returns to its
    // default.
    const stock_impl fresh;
    record_.copy_from(&fresh);
}

// Pass false only while already holding the lock, for example inside clear_all-like sequences that
// took it themselves.
void stock_mgr_impl::clear_minutes(bool take_lock) {
    if (take_lock) {
        kq::mutex_guard guard(lock_);
        release_all(minutes_);
    } else {
        release_all(minutes_);
    }
}

int stock_mgr_impl::sync_point(int, int) {
    kq::mutex_guard guard(lock_);
    return 0;
}

void stock_mgr_impl::release_lists() {
    release_all<ikdata_t>(kdata_8_);
    release_all<ikdata_t>(kdata_7_);
    release_all<ikdata_t>(kdata_6_);
    release_all<ikdata_t>(kdata_5_);
    release_all<ikdata_t>(kdata_4_);
    release_all<ikdata_t>(kdata_3_);
    release_all<ikdata_t>(kdata_2_);
    release_all<ireport_t>(reports_);
    release_all<iminute_t>(minutes_);
}

}  // namespace vex::mkst
