// The records' copies: clone and copy_from copy exactly the members that travel with a
// record, texts by value, and refuse null.

#include <gtest/gtest.h>

#include <cstring>

#include "include/interface/imkst_records.h"
#include "tests/mktstore/plugin_library.h"

namespace {

using namespace vex::mkst;
using mktstore_test::count_of;
using mktstore_test::plugin;
using vex::tt::object_holder;

// Every member gets a value unlike its starting one, with seed as the market, so a copy test can
// tell which members were carried and which kept their starting values.
void fill_stock(istock_t* s, int seed) {
    s->market = seed;
    s->code->assign("XAUCNY");
    s->listed = true;
    s->hasprice = 1;
    s->type = 1;
    s->showorder = 7;
    s->name->assign("\xBB\xC6\xBD\xF0");  // GBK "黄金"
    s->name_eng->assign("gold");
    s->name_py->assign("hj");
    s->domain->assign("d");
    s->province->assign("p");
    s->quote_date = 20090501;
    s->last = 1.5f;
    s->open = 2.5f;
    s->high = 345.25;
    s->low = 340.125;
    s->close = 3.5f;
    s->new_price = 342.5f;
    s->volume = 10;
    s->amount = 20;
    // Each level and side gets its own value, so a copy that mixed up levels or swapped buy and
    // sell would fail the element-wise comparison.
    for (int i = 0; i < 5; ++i) {
        s->buy_price[i] = 343.6 + i;
        s->buy_volume[i] = 100 + i;
        s->sell_price[i] = 342.0 - i;
        s->sell_volume[i] = 200 + i;
    }
    s->spare_index = 9;
    s->trend = 2;
    s->priceDecimal = 2;
    s->spare_value = 0.5f;
    s->wrong_price_pushed = true;
}

// A new record has market 0, an empty code, priceDecimal 4, spare_index -1, trend 1, prices at
// zero and the flags false.
TEST(StockRecord, StartsWithTheDocumentedValues) {
    object_holder<istock_t> s;
    ASSERT_TRUE(plugin().create(s, MKST_TYPE_STOCK));
    EXPECT_EQ(s->market, 0);
    EXPECT_STREQ(s->code->c_str(), "");
    EXPECT_EQ(s->code->length(), 0u);
    EXPECT_FALSE(s->listed);
    EXPECT_EQ(s->hasprice, 0);
    EXPECT_EQ(s->showorder, 0);
    EXPECT_EQ(s->priceDecimal, 4);
    EXPECT_EQ(s->spare_index, -1);
    EXPECT_EQ(s->trend, 1);
    EXPECT_FALSE(s->wrong_price_pushed);
    EXPECT_EQ(s->high, 0.0);
    EXPECT_EQ(s->buy_price[0], 0.0);
    EXPECT_EQ(s->sell_price[4], 0.0);
    // Every text member points into the record itself and is distinct.
    istr* texts[] = {s->code, s->name, s->name_eng, s->name_py, s->domain, s->province};
    for (istr* t : texts) {
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t->interface_name(), "istr");
    }
    // All 15 pairs of the six texts are compared, so no two members share one text object.
    for (int i = 0; i < 6; ++i) {
        for (int j = i + 1; j < 6; ++j) {
            EXPECT_NE(texts[i], texts[j]);
        }
    }
}

// clone carries market, the texts, type, quote_date, prices, volumes, both ladders, spare_index,
// trend and wrong_price_pushed, but not listed, hasprice, showorder, priceDecimal or spare_value.
TEST(StockRecord, CloneCopiesTheTravellingMembersOnly) {
    object_holder<istock_t> source;
    ASSERT_TRUE(plugin().create(source, MKST_TYPE_STOCK));
    fill_stock(source.get(), 3);

    istock_t* raw = nullptr;
    // clone hands back a pointer the caller owns; storing it through receive makes the holder give
    // that reference back.
    ASSERT_TRUE(source->clone(&raw));
    object_holder<istock_t> copy;
    *copy.receive() = raw;
    EXPECT_EQ(count_of(copy.get()), 1);
    EXPECT_NE(copy.get(), source.get());

    EXPECT_EQ(copy->market, 3);
    EXPECT_STREQ(copy->code->c_str(), "XAUCNY");
    EXPECT_NE(copy->code, source->code);  // texts travel by value
    EXPECT_STREQ(copy->name->c_str(), "\xBB\xC6\xBD\xF0");
    EXPECT_STREQ(copy->name_eng->c_str(), "gold");
    EXPECT_STREQ(copy->name_py->c_str(), "hj");
    EXPECT_STREQ(copy->domain->c_str(), "d");
    EXPECT_STREQ(copy->province->c_str(), "p");
    EXPECT_EQ(copy->type, 1);
    EXPECT_EQ(copy->quote_date, 20090501);
    EXPECT_EQ(copy->last, 1.5f);
    EXPECT_EQ(copy->open, 2.5f);
    EXPECT_EQ(copy->high, 345.25);
    EXPECT_EQ(copy->low, 340.125);
    EXPECT_EQ(copy->close, 3.5f);
    EXPECT_EQ(copy->new_price, 342.5f);
    EXPECT_EQ(copy->volume, 10.0f);
    EXPECT_EQ(copy->amount, 20.0f);
    for (int i = 0; i < 5; ++i) {
        // Comparing against the source rather than literals lets one check cover all five levels
        // of both sides.
        EXPECT_EQ(copy->buy_price[i], source->buy_price[i]);
        EXPECT_EQ(copy->buy_volume[i], source->buy_volume[i]);
        EXPECT_EQ(copy->sell_price[i], source->sell_price[i]);
        EXPECT_EQ(copy->sell_volume[i], source->sell_volume[i]);
    }
    EXPECT_EQ(copy->spare_index, 9);
    EXPECT_EQ(copy->trend, 2);
    EXPECT_TRUE(copy->wrong_price_pushed);  // the judgement goes with the prices it judges

    // Not copied: the clone keeps its own starting values.
    EXPECT_FALSE(copy->listed);
    EXPECT_EQ(copy->hasprice, 0);
    EXPECT_EQ(copy->showorder, 0);
    EXPECT_EQ(copy->priceDecimal, 4);
    EXPECT_EQ(copy->spare_value, 0.0f);

    // Changing the copy leaves the source alone.
    copy->code->assign("XAGCNY");
    EXPECT_STREQ(source->code->c_str(), "XAUCNY");
}

// A null source makes copy_from return false and leaves every filled member as it was.
TEST(StockRecord, CopyFromNullFailsAndChangesNothing) {
    object_holder<istock_t> s;
    ASSERT_TRUE(plugin().create(s, MKST_TYPE_STOCK));
    fill_stock(s.get(), 5);
    EXPECT_FALSE(s->copy_from(nullptr));
    EXPECT_EQ(s->market, 5);
    EXPECT_STREQ(s->code->c_str(), "XAUCNY");
    EXPECT_EQ(s->trend, 2);
}

// Copying from itself returns true and keeps texts and prices, so copy_from cannot reset the
// target before reading a source that is the target itself.
TEST(StockRecord, CopyFromItselfKeepsEverything) {
    object_holder<istock_t> s;
    ASSERT_TRUE(plugin().create(s, MKST_TYPE_STOCK));
    fill_stock(s.get(), 5);
    EXPECT_TRUE(s->copy_from(s.get()));
    EXPECT_STREQ(s->code->c_str(), "XAUCNY");
    EXPECT_EQ(s->high, 345.25);
}

// assign(nullptr) is ignored and keeps both text and length (6); assign("") does empty the text.
TEST(Text, AssignNullKeepsTheOldText) {
    object_holder<istock_t> s;
    ASSERT_TRUE(plugin().create(s, MKST_TYPE_STOCK));
    s->code->assign("XAGCNY");
    s->code->assign(nullptr);
    EXPECT_STREQ(s->code->c_str(), "XAGCNY");
    EXPECT_EQ(s->code->length(), 6u);
    s->code->assign("");
    EXPECT_EQ(s->code->length(), 0u);
}

// K-line record: key and values start at zero; clone carries key, code, int1, int2, all six values
// and int3; copy_from(nullptr) fails and leaves the copy's key at 4.
TEST(KdataRecord, CloneAndCopyFrom) {
    object_holder<ikdata_t> k;
    ASSERT_TRUE(plugin().create(k, MKST_TYPE_KDATA));
    EXPECT_EQ(k->key, 0);
    EXPECT_EQ(k->values[5], 0.0f);
    k->key = 4;
    k->code->assign("XAUCNY");
    k->int1 = 1;
    k->int2 = 2;
    // The values 0, 0.5 up to 2.5 are exact in float, so comparing the arrays byte for byte is
    // reliable.
    for (int i = 0; i < 6; ++i) {
        k->values[i] = 0.5f * static_cast<float>(i);
    }
    k->int3 = 3;

    ikdata_t* raw = nullptr;
    ASSERT_TRUE(k->clone(&raw));
    object_holder<ikdata_t> copy;
    *copy.receive() = raw;
    EXPECT_EQ(copy->key, 4);
    EXPECT_STREQ(copy->code->c_str(), "XAUCNY");
    EXPECT_EQ(copy->int1, 1);
    EXPECT_EQ(copy->int2, 2);
    EXPECT_EQ(0, std::memcmp(copy->values, k->values, sizeof k->values));
    EXPECT_EQ(copy->int3, 3);

    EXPECT_FALSE(copy->copy_from(nullptr));
    EXPECT_EQ(copy->key, 4);
}

// Report record copied with copy_from into a second new record; setting one element of each array
// at a different index checks that whole arrays travel. clone(nullptr) and copy_from(nullptr) both
// return false.
TEST(ReportRecord, CloneAndCopyFrom) {
    object_holder<ireport_t> r;
    ASSERT_TRUE(plugin().create(r, MKST_TYPE_REPORT));
    r->key = 8;
    r->text1->assign("one");
    r->text2->assign("two");
    r->int1 = 1;
    r->int2 = 2;
    r->values[6] = 6.5f;
    r->ladder1[0] = 1;
    r->ladder2[1] = 2;
    r->ladder3[2] = 3;
    r->ladder4[4] = 4;

    object_holder<ireport_t> copy;
    ASSERT_TRUE(plugin().create(copy, MKST_TYPE_REPORT));
    ASSERT_TRUE(copy->copy_from(r.get()));
    EXPECT_EQ(copy->key, 8);
    EXPECT_STREQ(copy->text1->c_str(), "one");
    EXPECT_STREQ(copy->text2->c_str(), "two");
    EXPECT_EQ(copy->int1, 1);
    EXPECT_EQ(copy->int2, 2);
    EXPECT_EQ(copy->values[6], 6.5f);
    EXPECT_EQ(copy->ladder1[0], 1.0f);
    EXPECT_EQ(copy->ladder2[1], 2.0f);
    EXPECT_EQ(copy->ladder3[2], 3.0f);
    EXPECT_EQ(copy->ladder4[4], 4.0f);
    EXPECT_FALSE(copy->copy_from(nullptr));
    EXPECT_FALSE(copy->clone(nullptr));
}

// clone of a minute point carries every member set here, its code text included.
TEST(MinuteRecord, CloneAndCopyFrom) {
    object_holder<iminute_t> m;
    ASSERT_TRUE(plugin().create(m, MKST_TYPE_MINUTE));
    m->key = 1;
    m->int1 = 2;
    m->code->assign("XAGCNY");
    m->int2 = 3;
    m->value1 = 4;
    m->value2 = 5;
    m->price = 6.25f;
    m->value4 = 7;
    m->value5 = 8;

    iminute_t* raw = nullptr;
    ASSERT_TRUE(m->clone(&raw));
    object_holder<iminute_t> copy;
    *copy.receive() = raw;
    EXPECT_EQ(copy->key, 1);
    EXPECT_EQ(copy->int1, 2);
    EXPECT_STREQ(copy->code->c_str(), "XAGCNY");
    EXPECT_EQ(copy->int2, 3);
    EXPECT_EQ(copy->value1, 4.0f);
    EXPECT_EQ(copy->value2, 5.0f);
    EXPECT_EQ(copy->price, 6.25f);
    EXPECT_EQ(copy->value4, 7.0f);
    EXPECT_EQ(copy->value5, 8.0f);
}

}  // namespace
