// The plug-in's root object: its names and the objects it creates by type id.

#include <gtest/gtest.h>

#include <cstring>

#include "include/interface/istock_mgr.h"
#include "tests/mktstore/plugin_library.h"

namespace {

using namespace vex::mkst;
using mktstore_test::count_of;
using mktstore_test::plugin;
using vex::tt::interface_base;
using vex::tt::object_holder;

// The root reports its module id as interface name and "mktstore.dll" as file name, yet
// query_interface refuses both the store interface and that id, and on_call returns -1.
TEST(PluginRoot, NamesItselfAsTheMarketDataModule) {
    vex::tt::idll* root = plugin().root();
    EXPECT_STREQ(root->interface_name(), "idll.mktstore.dll");
    EXPECT_STREQ(root->file_name(), "mktstore.dll");
    void* out = nullptr;
    EXPECT_FALSE(root->query_interface(&out, "istock_mgr"));
    EXPECT_FALSE(root->query_interface(&out, "idll.mktstore.dll"));
    EXPECT_EQ(root->on_call(1, 2, 3), -1);
}

// create_fn is the library's exported factory; a second call yields a new root with a single
// reference, separate from the shared one, which the test must release itself.
TEST(PluginRoot, EachCallOfTheExportMakesAFreshRoot) {
    vex::tt::idll* second = plugin().create_fn()(0);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, plugin().root());
    EXPECT_EQ(count_of(second), 1);
    second->release();
}

struct created_kind {
    unsigned type_id;
    const char* name;
};

// Parameterised over each accepted type id paired with the interface name its object reports.
class CreationById : public testing::TestWithParam<created_kind> {};

// Two creations of one id give distinct objects, each with exactly one reference, which the
// holders give back at the end.
TEST_P(CreationById, GivesANewObjectOwnedByTheCaller) {
    object_holder<interface_base> first;
    object_holder<interface_base> second;
    ASSERT_TRUE(plugin().root()->query_by_id(first.receive(), GetParam().type_id));
    ASSERT_TRUE(plugin().root()->query_by_id(second.receive(), GetParam().type_id));
    ASSERT_TRUE(first);
    EXPECT_NE(first.get(), second.get());
    EXPECT_STREQ(first->interface_name(), GetParam().name);
    EXPECT_EQ(count_of(first.get()), 1);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, CreationById,
                         testing::Values(created_kind{MKST_TYPE_KDATA, "ikdata_t"},
                                         created_kind{MKST_TYPE_REPORT, "ireport_t"},
                                         created_kind{MKST_TYPE_MINUTE, "iminute_t"},
                                         created_kind{MKST_TYPE_STOCK, "istock_t"},
                                         created_kind{MKST_TYPE_INFO_IO_OP, "iinfo_io_op"},
                                         created_kind{MKST_TYPE_STOCK_MGR, "istock_mgr"}));

// Ids below and above the accepted range, 0 and the largest unsigned value are all refused, and a
// null out pointer is refused even for a valid id.
TEST(CreationById, RefusesIdsOutsideTheTable) {
    for (unsigned id : {0u, 1u, 5000u, 5001u, 5008u, 5107u, 0xFFFFFFFFu}) {
        void* out = reinterpret_cast<void*>(0x1);
        EXPECT_FALSE(plugin().root()->query_by_id(&out, id)) << id;
    }
    EXPECT_FALSE(plugin().root()->query_by_id(nullptr, MKST_TYPE_STOCK));
}

TEST(CreationById, ReturnsEachKindAsItsOwnInterface) {
    // The pointer in `out` converts straight back to the interface of the id.
    object_holder<istock_mgr> mgr;
    // sync_point, trend and price are read through the converted pointers: a new store's
    // sync_point gives 0, a new record's trend is 1 and a new minute point's price is 0.
    ASSERT_TRUE(plugin().create(mgr, MKST_TYPE_STOCK_MGR));
    EXPECT_EQ(mgr->sync_point(0, 0), 0);
    object_holder<istock_t> stock;
    ASSERT_TRUE(plugin().create(stock, MKST_TYPE_STOCK));
    EXPECT_EQ(stock->trend, 1);
    object_holder<iminute_t> minute;
    ASSERT_TRUE(plugin().create(minute, MKST_TYPE_MINUTE));
    EXPECT_EQ(minute->price, 0.0f);
}

// Every io_op returns true whatever its arguments, and the object answers no query, not even for
// its own name.
TEST(InfoIoOp, EveryOperationReportsSuccess) {
    object_holder<iinfo_io_op> op;
    ASSERT_TRUE(plugin().create(op, MKST_TYPE_INFO_IO_OP));
    EXPECT_TRUE(op->io_op1(1, 2, 3));
    EXPECT_TRUE(op->io_op2(1, 2, 3));
    EXPECT_TRUE(op->io_op3(1, 2));
    EXPECT_TRUE(op->io_op4(1, 2));
    EXPECT_TRUE(op->io_op5(1, 2));
    EXPECT_TRUE(op->io_op6(1, 2));
    EXPECT_TRUE(op->io_op7(1));
    EXPECT_TRUE(op->io_op8(1, 2));
    void* out = nullptr;
    EXPECT_FALSE(op->query_interface(&out, "iinfo_io_op"));
}

}  // namespace
