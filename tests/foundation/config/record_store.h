/*
 * Two stub classes over the vex::mkst interfaces. test_store owns one test_record and hands it out
 * from get_stock, with the record's first buy and sell prices set by the constructor. lock and
 * unlock report success, and the remaining overrides do nothing and give false, null or zero.
 */
#pragma once

// A product store that only holds a record with a customer buy and sell price: what the price
// bands read of a product's store, for tests that install it as the frame's product look-up.

#include "include/interface/istock_mgr.h"

namespace foundation_test {

class test_record : public vex::mkst::istock_t {
public:
    // The record cannot be cloned, copied or queried for another interface.
    bool clone(vex::mkst::istock_t**) override { return false; }
    bool copy_from(const vex::mkst::istock_t*) override { return false; }
    bool query_interface(void**, const char*) override { return false; }
    const char* interface_name() override { return "istock_t"; }
};

class test_store : public vex::mkst::istock_mgr {
public:
    // Only slot 0 of each price array is set here.
    test_store(double buy, double sell) {
        record.buy_price[0] = buy;
        record.sell_price[0] = sell;
    }

    // Returns the member itself, so the pointer is valid only while this store lives, and writes
    // through it change the store's record.
    vex::mkst::istock_t* get_stock() override { return &record; }

    // Both always succeed, since the store has nothing to guard.
    bool lock() override { return true; }
    bool unlock() override { return true; }
    void set_code(int, const char*) override {}
    bool get_code(vex::tt::istr**) override { return false; }
    bool set_stock(const vex::mkst::istock_t*) override { return false; }
    bool clone_stock(vex::mkst::istock_t**) override { return false; }
    vex::mkst::kdata_list* get_kdata_list(unsigned) override { return nullptr; }
    vex::mkst::kdata_list* get_kdata_8() override { return nullptr; }
    vex::mkst::kdata_list* get_kdata_7() override { return nullptr; }
    vex::mkst::kdata_list* get_kdata_6() override { return nullptr; }
    vex::mkst::kdata_list* get_kdata_5() override { return nullptr; }
    vex::mkst::kdata_list* get_kdata_4() override { return nullptr; }
    vex::mkst::kdata_list* get_kdata_3() override { return nullptr; }
    vex::mkst::kdata_list* get_kdata_2() override { return nullptr; }
    vex::mkst::report_list* get_report_list() override { return nullptr; }
    vex::mkst::minute_list* get_minute_list() override { return nullptr; }
    void clear_all() override {}
    void clear_minutes(bool) override {}
    int sync_point(int, int) override { return 0; }
    bool query_interface(void**, const char*) override { return false; }
    const char* interface_name() override { return "istock_mgr"; }

    test_record record;
};

}  // namespace foundation_test
