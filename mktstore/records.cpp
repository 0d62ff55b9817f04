/*
 * Copies one market-data record into another, member by member, for each of the four record kinds.
 * Each copy_from passes its member list as a lambda to guarded_copy, which handles null and self
 * sources and turns a failed text allocation into false. Texts are copied by content through istr,
 * so each record keeps its own storage.
 */
#include "mktstore/records.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace vex::mkst {
namespace {

// N is fixed by both arguments' types, so arrays of different lengths do not compile.
template <class T, std::size_t N>
void copy_array(T (&to)[N], const T (&from)[N]) {
    std::copy(std::begin(from), std::end(from), std::begin(to));
}

// Copies the bytes, not the pointer: the target's text member keeps pointing at its own storage,
// whichever module the source came from.
void copy_text(istr* to, istr* from) { to->assign(from->c_str()); }

// Runs the member copy of one record kind; a text that cannot be stored fails the copy
// instead of letting the exception cross into the caller's module.
template <class Iface, class Copy>
bool guarded_copy(Iface* self, const Iface* other, Copy copy) {
    if (other == nullptr) {
        return false;
    }
    // Copying onto itself succeeds at once, which also keeps assign from being handed its own
    // text.
    if (other == self) {
        return true;
    }
    // Members copied before a failing text stay copied, and later ones keep their old values, so a
    // false result can leave the record partly updated.
    try {
        copy();
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

bool kdata_impl::copy_from(const ikdata_t* other) {
    return guarded_copy<ikdata_t>(this, other, [&] {
        key = other->key;
        copy_text(code, other->code);
        int1 = other->int1;
        int2 = other->int2;
        copy_array(values, other->values);
        int3 = other->int3;
    });
}

bool report_impl::copy_from(const ireport_t* other) {
    return guarded_copy<ireport_t>(this, other, [&] {
        key = other->key;
        copy_text(text1, other->text1);
        copy_text(text2, other->text2);
        int1 = other->int1;
        int2 = other->int2;
        copy_array(values, other->values);
        copy_array(ladder1, other->ladder1);
        copy_array(ladder2, other->ladder2);
        copy_array(ladder3, other->ladder3);
        copy_array(ladder4, other->ladder4);
    });
}

bool minute_impl::copy_from(const iminute_t* other) {
    return guarded_copy<iminute_t>(this, other, [&] {
        key = other->key;
        int1 = other->int1;
        copy_text(code, other->code);
        int2 = other->int2;
        value1 = other->value1;
        value2 = other->value2;
        price = other->price;
        value4 = other->value4;
        value5 = other->value5;
    });
}

bool stock_impl::copy_from(const istock_t* other) {
    return guarded_copy<istock_t>(this, other, [&] {
        market = other->market;
        copy_text(code, other->code);
        type = other->type;
        copy_text(name, other->name);
        copy_text(name_eng, other->name_eng);
        copy_text(name_py, other->name_py);
        copy_text(domain, other->domain);
        copy_text(province, other->province);
        quote_date = other->quote_date;
        last = other->last;
        open = other->open;
        high = other->high;
        low = other->low;
        close = other->close;
        new_price = other->new_price;
        volume = other->volume;
        amount = other->amount;
        copy_array(buy_price, other->buy_price);
        copy_array(buy_volume, other->buy_volume);
        copy_array(sell_price, other->sell_price);
        copy_array(sell_volume, other->sell_volume);
        // These plain members come after the texts, so when a text above fails they keep their
        // earlier values.
        spare_index = other->spare_index;
        trend = other->trend;
        wrong_price_pushed = other->wrong_price_pushed;
    });
}

}  // namespace vex::mkst
