#pragma once

// The market-data plug-in's records and the type ids that create them. The client reads and
// writes the public members directly, so the members and their order are part of the contract
// between the client and the plug-in. Text members point at text objects held inside the same
// record: never null, never released on their own.
//
// clone gives a new record of the same kind with one reference, owned by the caller, filled
// by copy_from of this one. copy_from refuses null and otherwise copies the members marked
// "copied" below, texts by value.

#include <cstddef>

#include "include/interface/interface_base.h"
#include "include/interface/istr.h"

namespace vex::mkst {

using vex::tt::interface_base;
using vex::tt::istr;

// Type ids understood by the plug-in's query_by_id (module "idll.mktstore.dll").
inline constexpr unsigned MKST_TYPE_KDATA = 5002;
inline constexpr unsigned MKST_TYPE_REPORT = 5003;
inline constexpr unsigned MKST_TYPE_MINUTE = 5004;
inline constexpr unsigned MKST_TYPE_STOCK = 5005;
inline constexpr unsigned MKST_TYPE_INFO_IO_OP = 5006;
inline constexpr unsigned MKST_TYPE_STOCK_MGR = 5007;

// One K-line bar ("ikdata_t"); every member is copied.
class ikdata_t : public interface_base {
public:
    virtual bool clone(ikdata_t** out) = 0;
    virtual bool copy_from(const ikdata_t* other) = 0;

    int key = 0;
    istr* code = nullptr;
    int int1 = 0;
    int int2 = 0;
    float values[6] = {};
    int int3 = 0;
};

// One report record ("ireport_t"); every member is copied.
class ireport_t : public interface_base {
public:
    virtual bool clone(ireport_t** out) = 0;
    virtual bool copy_from(const ireport_t* other) = 0;

    int key = 0;
    istr* text1 = nullptr;
    istr* text2 = nullptr;
    int int1 = 0;
    int int2 = 0;
    float values[7] = {};
    float ladder1[5] = {};
    float ladder2[5] = {};
    float ladder3[5] = {};
    float ladder4[5] = {};
};

// One minute point ("iminute_t"); every member is copied. The client fills code and price.
class iminute_t : public interface_base {
public:
    virtual bool clone(iminute_t** out) = 0;
    virtual bool copy_from(const iminute_t* other) = 0;

    int key = 0;
    int int1 = 0;
    istr* code = nullptr;
    int int2 = 0;
    float value1 = 0;
    float value2 = 0;
    float price = 0;
    float value4 = 0;
    float value5 = 0;
};

// One product ("istock_t"). listed, hasprice, showorder, priceDecimal and spare_value are
// not copied: they belong to the record they were set on.
class istock_t : public interface_base {
public:
    virtual bool clone(istock_t** out) = 0;
    virtual bool copy_from(const istock_t* other) = 0;

    int market = 0;
    istr* code = nullptr;
    bool listed = false;  // not copied
    int hasprice = 0;     // not copied; 1 once a quote arrived
    int type = 0;
    int showorder = 0;  // not copied
    istr* name = nullptr;
    istr* name_eng = nullptr;
    istr* name_py = nullptr;
    istr* domain = nullptr;
    istr* province = nullptr;
    int quote_date = 0;
    float last = 0;
    float open = 0;
    double high = 0;
    double low = 0;
    float close = 0;
    float new_price = 0;
    float volume = 0;
    float amount = 0;
    double buy_price[5] = {};  // element 0: the customer's buy price
    double buy_volume[5] = {};
    double sell_price[5] = {};  // element 0: the customer's sell price
    double sell_volume[5] = {};
    int spare_index = -1;
    int trend = 1;
    int priceDecimal = 4;   // not copied
    float spare_value = 0;  // not copied
    // The bank's latest push of the product was no price: its bid or its ask not above 0, its
    // bid above its ask, or a side empty or negative. The customer prices above are that push
    // less and plus the spread (the push before's, for an empty or negative side), so they can
    // still read as a price there; the client takes them for no price while this is set. It
    // travels with the prices it judges; a record restored from the local table starts without
    // it.
    bool wrong_price_pushed = false;
};

// The member order above is the binary contract between the client and the plug-in: each
// member lies after the one before it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"  // single, non-virtual inheritance
static_assert(offsetof(ikdata_t, key) < offsetof(ikdata_t, code));
static_assert(offsetof(ikdata_t, code) < offsetof(ikdata_t, int1));
static_assert(offsetof(ikdata_t, int1) < offsetof(ikdata_t, int2));
static_assert(offsetof(ikdata_t, int2) < offsetof(ikdata_t, values));
static_assert(offsetof(ikdata_t, values) < offsetof(ikdata_t, int3));
static_assert(offsetof(ireport_t, key) < offsetof(ireport_t, text1));
static_assert(offsetof(ireport_t, text1) < offsetof(ireport_t, text2));
static_assert(offsetof(ireport_t, text2) < offsetof(ireport_t, int1));
static_assert(offsetof(ireport_t, int1) < offsetof(ireport_t, int2));
static_assert(offsetof(ireport_t, int2) < offsetof(ireport_t, values));
static_assert(offsetof(ireport_t, values) < offsetof(ireport_t, ladder1));
static_assert(offsetof(ireport_t, ladder1) < offsetof(ireport_t, ladder2));
static_assert(offsetof(ireport_t, ladder2) < offsetof(ireport_t, ladder3));
static_assert(offsetof(ireport_t, ladder3) < offsetof(ireport_t, ladder4));
static_assert(offsetof(iminute_t, key) < offsetof(iminute_t, int1));
static_assert(offsetof(iminute_t, int1) < offsetof(iminute_t, code));
static_assert(offsetof(iminute_t, code) < offsetof(iminute_t, int2));
static_assert(offsetof(iminute_t, int2) < offsetof(iminute_t, value1));
static_assert(offsetof(iminute_t, value1) < offsetof(iminute_t, value2));
static_assert(offsetof(iminute_t, value2) < offsetof(iminute_t, price));
static_assert(offsetof(iminute_t, price) < offsetof(iminute_t, value4));
static_assert(offsetof(iminute_t, value4) < offsetof(iminute_t, value5));
static_assert(offsetof(istock_t, market) < offsetof(istock_t, code));
static_assert(offsetof(istock_t, code) < offsetof(istock_t, listed));
static_assert(offsetof(istock_t, listed) < offsetof(istock_t, hasprice));
static_assert(offsetof(istock_t, hasprice) < offsetof(istock_t, type));
static_assert(offsetof(istock_t, type) < offsetof(istock_t, showorder));
static_assert(offsetof(istock_t, showorder) < offsetof(istock_t, name));
static_assert(offsetof(istock_t, name) < offsetof(istock_t, name_eng));
static_assert(offsetof(istock_t, name_eng) < offsetof(istock_t, name_py));
static_assert(offsetof(istock_t, name_py) < offsetof(istock_t, domain));
static_assert(offsetof(istock_t, domain) < offsetof(istock_t, province));
static_assert(offsetof(istock_t, province) < offsetof(istock_t, quote_date));
static_assert(offsetof(istock_t, quote_date) < offsetof(istock_t, last));
static_assert(offsetof(istock_t, last) < offsetof(istock_t, open));
static_assert(offsetof(istock_t, open) < offsetof(istock_t, high));
static_assert(offsetof(istock_t, high) < offsetof(istock_t, low));
static_assert(offsetof(istock_t, low) < offsetof(istock_t, close));
static_assert(offsetof(istock_t, close) < offsetof(istock_t, new_price));
static_assert(offsetof(istock_t, new_price) < offsetof(istock_t, volume));
static_assert(offsetof(istock_t, volume) < offsetof(istock_t, amount));
static_assert(offsetof(istock_t, amount) < offsetof(istock_t, buy_price));
static_assert(offsetof(istock_t, buy_price) < offsetof(istock_t, buy_volume));
static_assert(offsetof(istock_t, buy_volume) < offsetof(istock_t, sell_price));
static_assert(offsetof(istock_t, sell_price) < offsetof(istock_t, sell_volume));
static_assert(offsetof(istock_t, sell_volume) < offsetof(istock_t, spare_index));
static_assert(offsetof(istock_t, spare_index) < offsetof(istock_t, trend));
static_assert(offsetof(istock_t, trend) < offsetof(istock_t, priceDecimal));
static_assert(offsetof(istock_t, priceDecimal) < offsetof(istock_t, spare_value));
static_assert(offsetof(istock_t, spare_value) < offsetof(istock_t, wrong_price_pushed));
#pragma GCC diagnostic pop

// Eight operations that do nothing and report success ("iinfo_io_op").
class iinfo_io_op : public interface_base {
public:
    virtual bool io_op1(int, int, int) = 0;
    virtual bool io_op2(int, int, int) = 0;
    virtual bool io_op3(int, int) = 0;
    virtual bool io_op4(int, int) = 0;
    virtual bool io_op5(int, int) = 0;
    virtual bool io_op6(int, int) = 0;
    virtual bool io_op7(int) = 0;
    virtual bool io_op8(int, int) = 0;
};

}  // namespace vex::mkst
