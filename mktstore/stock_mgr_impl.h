#pragma once

// The store of one product: its record, seven K-line lists (periods 8 down to 2), a report
// list and a minute list, under one re-entrant lock.

#include "include/interface/istock_mgr.h"
#include "mktstore/records.h"
#include "mktstore/std_container_impl.h"
#include "qrx_client/foundation/kq/mutex.h"

namespace vex::mkst {

class stock_mgr_impl final : public istock_mgr {
public:
    stock_mgr_impl();
    ~stock_mgr_impl() override;

    bool query_interface(void** /*out*/, const char* /*name*/) override { return false; }
    const char* interface_name() override { return "istock_mgr"; }

    bool lock() override;
    bool unlock() override;
    void set_code(int market, const char* code) override;
    bool get_code(istr** out) override;
    bool set_stock(const istock_t* from) override;
    istock_t* get_stock() override { return &record_; }
    bool clone_stock(istock_t** out) override;

    kdata_list* get_kdata_list(unsigned period) override;
    kdata_list* get_kdata_8() override { return &kdata_8_; }
    kdata_list* get_kdata_7() override { return &kdata_7_; }
    kdata_list* get_kdata_6() override { return &kdata_6_; }
    kdata_list* get_kdata_5() override { return &kdata_5_; }
    kdata_list* get_kdata_4() override { return &kdata_4_; }
    kdata_list* get_kdata_3() override { return &kdata_3_; }
    kdata_list* get_kdata_2() override { return &kdata_2_; }
    report_list* get_report_list() override { return &reports_; }
    minute_list* get_minute_list() override { return &minutes_; }

    void clear_all() override;
    void clear_minutes(bool take_lock) override;
    int sync_point(int, int) override;

private:
    template <class T>
    using list_impl = std_container_impl<T, kq::MT_SYN_TRAITS>;

    // Releases every list's elements and empties the lists; the caller holds the lock or is
    // the last owner.
    void release_lists();

    kq::thread_mutex lock_;  // re-entrant
    stock_impl record_;
    list_impl<ikdata_t> kdata_8_{"ikdata_t"};
    list_impl<ikdata_t> kdata_7_{"ikdata_t"};
    list_impl<ikdata_t> kdata_6_{"ikdata_t"};
    list_impl<ikdata_t> kdata_5_{"ikdata_t"};
    list_impl<ikdata_t> kdata_4_{"ikdata_t"};
    list_impl<ikdata_t> kdata_3_{"ikdata_t"};
    list_impl<ikdata_t> kdata_2_{"ikdata_t"};
    list_impl<ireport_t> reports_{"ireport_t"};
    list_impl<iminute_t> minutes_{"iminute_t"};
};

}  // namespace vex::mkst
