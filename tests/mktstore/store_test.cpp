// The per-product store: its record, its nine lists, and how clearing and destruction
// release what the lists hold.

#include <gtest/gtest.h>

#include <memory>

#include "include/interface/istock_mgr.h"
#include "tests/mktstore/plugin_library.h"
#include "tests/mktstore/probe_record.h"

namespace {

using namespace vex::mkst;
using mktstore_test::count_of;
using mktstore_test::plugin;
using mktstore_test::probe_record;
using vex::tt::object_holder;

// Each test gets a new store of its own, given back by the holder when the fixture is torn down.
class StoreTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(plugin().create(mgr, MKST_TYPE_STOCK_MGR)); }

    object_holder<istock_mgr> mgr;
};

// A period and the accessor whose list get_kdata_list must return for it.
struct period_case {
    unsigned period;
    kdata_list* (istock_mgr::*same_as)();
};

// Periods 2 to 8 map to their own accessors; any other period, whether 0, 1, 9, 99 or the largest
// unsigned, falls back to the period-6 list.
TEST_F(StoreTest, KlineListByPeriod) {
    const period_case cases[] = {
        {2, &istock_mgr::get_kdata_2},  {3, &istock_mgr::get_kdata_3},
        {4, &istock_mgr::get_kdata_4},  {5, &istock_mgr::get_kdata_5},
        {6, &istock_mgr::get_kdata_6},  {7, &istock_mgr::get_kdata_7},
        {8, &istock_mgr::get_kdata_8},  {0, &istock_mgr::get_kdata_6},
        {1, &istock_mgr::get_kdata_6},  {9, &istock_mgr::get_kdata_6},
        {99, &istock_mgr::get_kdata_6}, {0xFFFFFFFFu, &istock_mgr::get_kdata_6},
    };
    for (const period_case& c : cases) {
        EXPECT_EQ(mgr->get_kdata_list(c.period), (mgr.get()->*c.same_as)()) << c.period;
    }
    // Seven distinct K-line lists.
    kdata_list* lists[] = {mgr->get_kdata_8(), mgr->get_kdata_7(), mgr->get_kdata_6(),
                           mgr->get_kdata_5(), mgr->get_kdata_4(), mgr->get_kdata_3(),
                           mgr->get_kdata_2()};
    // All 21 pairs are compared, so no two accessors share a list.
    for (int i = 0; i < 7; ++i) {
        for (int j = i + 1; j < 7; ++j) {
            EXPECT_NE(lists[i], lists[j]);
        }
    }
}

// A new store returns the same record on every call, with an empty code, trend 1 and priceDecimal
// 4; its lists are empty and sync_point gives 0.
TEST_F(StoreTest, NewStoreHasAnEmptyRecordAndEmptyLists) {
    istock_t* s = mgr->get_stock();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s, mgr->get_stock());
    EXPECT_STREQ(s->code->c_str(), "");
    EXPECT_EQ(s->trend, 1);
    EXPECT_EQ(s->priceDecimal, 4);
    EXPECT_TRUE(mgr->get_minute_list()->empty());
    EXPECT_TRUE(mgr->get_report_list()->empty());
    EXPECT_TRUE(mgr->get_kdata_list(6)->empty());
    EXPECT_EQ(mgr->sync_point(1, 2), 0);
}

// Both ways of clearing give back the list's reference to each element: clear_minutes(true) takes
// the store's lock itself, clear_minutes(false) runs under a lock the caller already holds. The
// same store serves both rounds, so the second also shows the list is usable after a clear.
TEST_F(StoreTest, ClearMinutesReleasesTheListsReference) {
    for (bool take_lock : {true, false}) {
        int deletions = 0;
        mgr->get_minute_list()->push_back(new probe_record<iminute_t>(&deletions));
        mgr->get_minute_list()->push_back(new probe_record<iminute_t>(&deletions));
        if (take_lock) {
            mgr->clear_minutes(true);
        } else {
            mgr->lock();
            mgr->clear_minutes(false);
            mgr->unlock();
        }
        EXPECT_EQ(deletions, 2) << take_lock;
        EXPECT_TRUE(mgr->get_minute_list()->empty()) << take_lock;
    }
}

// The holder owns one reference and the extra add_ref is the one the list takes over, so after
// clearing only the holder's remains and the point is not deleted.
TEST_F(StoreTest, ClearMinutesLeavesAReferenceHeldElsewhere) {
    object_holder<iminute_t> point;
    ASSERT_TRUE(plugin().create(point, MKST_TYPE_MINUTE));
    point->add_ref();  // the list's reference
    mgr->get_minute_list()->push_back(point.get());
    mgr->clear_minutes(true);
    EXPECT_EQ(count_of(point.get()), 1);
}

// After remove the list still reports 3 elements, yet clearing deletes only the two kept probes;
// the removed one belongs to the unique_ptr, which deletes it when the test ends, after the count
// is checked.
TEST_F(StoreTest, ReleaseAfterRemoveReleasesEachKeptElementOnce) {
    int deletions = 0;
    auto* kept_a = new probe_record<iminute_t>(&deletions);
    auto* kept_b = new probe_record<iminute_t>(&deletions);
    auto removed = std::make_unique<probe_record<iminute_t>>(&deletions);
    minute_list* list = mgr->get_minute_list();
    list->push_back(kept_a);
    list->push_back(removed.get());
    list->push_back(kept_b);
    list->remove(removed.get());  // the caller takes the removed element's reference back
    EXPECT_EQ(list->size(), 3u);
    mgr->clear_minutes(true);
    EXPECT_EQ(deletions, 2);
}

// One probe in each of the seven K-line lists plus one report and one minute probe gives 9
// deletions; clear_all resets the members clone carries and leaves listed, hasprice, showorder,
// priceDecimal and spare_value, the same split as clone.
TEST_F(StoreTest, ClearAllReleasesEveryListAndResetsTheCopiedMembers) {
    int deletions = 0;
    for (unsigned period = 2; period <= 8; ++period) {
        mgr->get_kdata_list(period)->push_back(new probe_record<ikdata_t>(&deletions));
    }
    mgr->get_report_list()->push_back(new probe_record<ireport_t>(&deletions));
    mgr->get_minute_list()->push_back(new probe_record<iminute_t>(&deletions));

    istock_t* s = mgr->get_stock();
    mgr->set_code(3, "XAUCNY");
    s->name->assign("gold");
    s->listed = true;
    s->hasprice = 1;
    s->showorder = 5;
    s->priceDecimal = 2;
    s->spare_value = 1.5f;
    s->trend = 3;
    s->high = 345;
    s->low = 340;
    s->new_price = 342;
    s->buy_price[0] = 343.6;
    s->sell_price[0] = 342.0;
    s->quote_date = 20090501;

    mgr->clear_all();

    EXPECT_EQ(deletions, 9);
    for (unsigned period = 2; period <= 8; ++period) {
        EXPECT_TRUE(mgr->get_kdata_list(period)->empty()) << period;
    }
    EXPECT_TRUE(mgr->get_report_list()->empty());
    EXPECT_TRUE(mgr->get_minute_list()->empty());

    // The record is reset in place, not replaced, so pointers taken before clear_all stay valid.
    EXPECT_EQ(mgr->get_stock(), s);
    EXPECT_EQ(s->market, 0);
    EXPECT_STREQ(s->code->c_str(), "");
    EXPECT_STREQ(s->name->c_str(), "");
    EXPECT_EQ(s->trend, 1);
    EXPECT_EQ(s->spare_index, -1);
    EXPECT_EQ(s->high, 0.0);
    EXPECT_EQ(s->low, 0.0);
    EXPECT_EQ(s->new_price, 0.0f);
    EXPECT_EQ(s->buy_price[0], 0.0);
    EXPECT_EQ(s->sell_price[0], 0.0);
    EXPECT_EQ(s->quote_date, 0);
    // Members that copies do not cover keep their values.
    EXPECT_TRUE(s->listed);
    EXPECT_EQ(s->hasprice, 1);
    EXPECT_EQ(s->showorder, 5);
    EXPECT_EQ(s->priceDecimal, 2);
    EXPECT_EQ(s->spare_value, 1.5f);
}

// The add_ref and release pair leaves the holder's reference, so nothing is freed yet; only the
// holder's release at the end of the block frees the store and its four probes.
TEST(StoreLifetime, TheLastReleaseReleasesWhatTheListsHold) {
    int deletions = 0;
    {
        object_holder<istock_mgr> mgr;
        ASSERT_TRUE(plugin().create(mgr, MKST_TYPE_STOCK_MGR));
        mgr->get_kdata_8()->push_back(new probe_record<ikdata_t>(&deletions));
        mgr->get_kdata_2()->push_back(new probe_record<ikdata_t>(&deletions));
        mgr->get_report_list()->push_back(new probe_record<ireport_t>(&deletions));
        mgr->get_minute_list()->push_back(new probe_record<iminute_t>(&deletions));
        mgr->add_ref();
        mgr->release();
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 4);
}

// set_code sets market and code; get_code gives a new text with one reference, owned by the
// caller; a null code changes the market alone; get_code(nullptr) fails.
TEST_F(StoreTest, CodeInAndOut) {
    mgr->set_code(7, "XAGCNY");
    EXPECT_EQ(mgr->get_stock()->market, 7);
    EXPECT_STREQ(mgr->get_stock()->code->c_str(), "XAGCNY");

    vex::tt::istr* raw = nullptr;
    ASSERT_TRUE(mgr->get_code(&raw));
    object_holder<vex::tt::istr> code;
    *code.receive() = raw;
    EXPECT_STREQ(code->c_str(), "XAGCNY");
    EXPECT_EQ(count_of(code.get()), 1);
    EXPECT_NE(code.get(), mgr->get_stock()->code);  // a copy, not the record's own text

    mgr->set_code(8, nullptr);  // a null code keeps the text
    EXPECT_EQ(mgr->get_stock()->market, 8);
    EXPECT_STREQ(mgr->get_stock()->code->c_str(), "XAGCNY");
    EXPECT_FALSE(mgr->get_code(nullptr));
}

// set_stock copies by the same rules as clone, so priceDecimal stays at 4, and refuses null;
// clone_stock gives a separate record with one reference and refuses a null out pointer.
TEST_F(StoreTest, SetStockAndCloneStock) {
    object_holder<istock_t> from;
    ASSERT_TRUE(plugin().create(from, MKST_TYPE_STOCK));
    from->code->assign("XAUCNY");
    from->high = 345;
    from->trend = 2;
    from->priceDecimal = 2;  // not copied
    EXPECT_TRUE(mgr->set_stock(from.get()));
    EXPECT_FALSE(mgr->set_stock(nullptr));
    istock_t* own = mgr->get_stock();
    EXPECT_STREQ(own->code->c_str(), "XAUCNY");
    EXPECT_EQ(own->high, 345.0);
    EXPECT_EQ(own->trend, 2);
    EXPECT_EQ(own->priceDecimal, 4);

    istock_t* raw = nullptr;
    ASSERT_TRUE(mgr->clone_stock(&raw));
    object_holder<istock_t> copy;
    *copy.receive() = raw;
    EXPECT_NE(copy.get(), own);
    EXPECT_EQ(count_of(copy.get()), 1);
    EXPECT_STREQ(copy->code->c_str(), "XAUCNY");
    EXPECT_EQ(copy->high, 345.0);
    EXPECT_FALSE(mgr->clone_stock(nullptr));
}

// Two nested locks on one thread, then set_code locking inside and clear_minutes(true), all
// complete without blocking; each lock is matched by its own unlock.
TEST_F(StoreTest, TheLockIsReentrant) {
    EXPECT_TRUE(mgr->lock());
    EXPECT_TRUE(mgr->lock());
    mgr->set_code(1, "XAUCNY");  // takes the lock again inside
    mgr->clear_minutes(true);
    EXPECT_EQ(mgr->sync_point(0, 0), 0);
    EXPECT_TRUE(mgr->unlock());
    EXPECT_TRUE(mgr->unlock());
}

}  // namespace
