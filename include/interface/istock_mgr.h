#pragma once

// The market-data store of one product ("istock_mgr"): a re-entrant lock, the product's own
// record and its K-line, report and minute lists.
//
// Locking: the operations marked "locks" take the store's lock themselves. get_stock and
// every list operation do not: a writer takes lock() around its whole update, and so does a
// reader that needs a consistent view. Readers that read the record without the lock may see
// an update half done.

#include "include/interface/imkst_records.h"
#include "include/interface/istd_container.h"

namespace vex::mkst {

using kdata_list = vex::tt::istd_container<ikdata_t>;
using report_list = vex::tt::istd_container<ireport_t>;
using minute_list = vex::tt::istd_container<iminute_t>;

class istock_mgr : public interface_base {
public:
    virtual bool lock() = 0;
    virtual bool unlock() = 0;

    // Locks. Sets the record's market and code.
    virtual void set_code(int market, const char* code) = 0;

    // Locks. A new text with one reference, owned by the caller.
    virtual bool get_code(istr** out) = 0;

    // Locks. copy_from of `from` into the own record.
    virtual bool set_stock(const istock_t* from) = 0;

    // The own record, without a reference; it lives as long as the store.
    virtual istock_t* get_stock() = 0;

    // Locks. A new copy of the own record with one reference, owned by the caller.
    virtual bool clone_stock(istock_t** out) = 0;

    // Periods 2, 3, 4, 5, 7 and 8 give their lists; 6 and any other value the period-6 list.
    virtual kdata_list* get_kdata_list(unsigned period) = 0;
    virtual kdata_list* get_kdata_8() = 0;
    virtual kdata_list* get_kdata_7() = 0;
    virtual kdata_list* get_kdata_6() = 0;
    virtual kdata_list* get_kdata_5() = 0;
    virtual kdata_list* get_kdata_4() = 0;
    virtual kdata_list* get_kdata_3() = 0;
    virtual kdata_list* get_kdata_2() = 0;
    virtual report_list* get_report_list() = 0;
    virtual minute_list* get_minute_list() = 0;

    // Locks. Releases and empties every list and resets the record's copied members.
    virtual void clear_all() = 0;

    // Releases and empties the minute list; inside the lock when `take_lock`.
    virtual void clear_minutes(bool take_lock) = 0;

    // Locks and unlocks; returns 0.
    virtual int sync_point(int, int) = 0;
};

}  // namespace vex::mkst
