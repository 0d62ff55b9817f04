// The market-data plug-in behind the real host object: objects created by module id and
// type id, as the client creates its stores and minute points. The loader is not involved;
// the module is registered with the host by hand.

#include <gtest/gtest.h>

#include <cstring>

#include "include/interface/istock_mgr.h"
#include "qrx_client/foundation/component/main_object.h"
#include "tests/mktstore/plugin_library.h"

namespace {

using namespace vex::mkst;
using mktstore_test::count_of;
using mktstore_test::plugin_library;
using vex::tt::dll_module;
using vex::tt::idll;
using vex::tt::object_holder;

// A directory holding one module: the plug-in's root object. The module record is opaque to
// the host, so the directory's own address serves as it.
class one_module_directory final : public vex::tt::module_directory {
public:
    explicit one_module_directory(idll* root) : root_(root) {}

    dll_module* find_module(const char* module_id) override {
        return std::strcmp(module_id, root_->interface_name()) == 0 ? record() : nullptr;
    }
    idll* module_object(dll_module* module) override {
        return module == record() ? root_ : nullptr;
    }
    bool query_any_module(void** out, const char* name) override {
        return root_->query_interface(out, name);
    }
    void broadcast_call(int a, int b, int c) override { root_->on_call(a, b, c); }
    void broadcast_call2(int a, int b) override { root_->on_call2(a, b); }

private:
    dll_module* record() { return reinterpret_cast<dll_module*>(this); }
    idll* root_;
};

class HostTest : public testing::Test {
protected:
    void SetUp() override {
        vex::tt::init_context ctx{};
        ctx.host = &host;
        ctx.allocator = host.allocator();
        vex::tt::init_result result{};
        ASSERT_TRUE(library.root()->init(&ctx, &result));
    }

    plugin_library library;
    one_module_directory directory{library.root()};
    vex::tt::main_object host{directory};
};

struct kind {
    unsigned type_id;
    const char* name;
};

TEST_F(HostTest, CreatesEachKindByModuleAndTypeId) {
    const kind kinds[] = {
        {MKST_TYPE_KDATA, "ikdata_t"},         {MKST_TYPE_REPORT, "ireport_t"},
        {MKST_TYPE_MINUTE, "iminute_t"},       {MKST_TYPE_STOCK, "istock_t"},
        {MKST_TYPE_INFO_IO_OP, "iinfo_io_op"}, {MKST_TYPE_STOCK_MGR, "istock_mgr"},
    };
    for (const kind& k : kinds) {
        object_holder<vex::tt::interface_base> object;
        ASSERT_TRUE(host.create_by_id(object.receive(), "idll.mktstore.dll", k.type_id))
            << k.type_id;
        ASSERT_TRUE(object) << k.type_id;
        EXPECT_STREQ(object->interface_name(), k.name);
        EXPECT_EQ(count_of(object.get()), 1) << k.type_id;
    }
}

TEST_F(HostTest, RefusesIdsOutsideTheTableAndUnknownModules) {
    for (unsigned id : {0u, 5001u, 5008u, 0xFFFFFFFFu}) {
        void* out = nullptr;
        EXPECT_FALSE(host.create_by_id(&out, "idll.mktstore.dll", id)) << id;
    }
    void* out = nullptr;
    EXPECT_FALSE(host.create_by_id(&out, "idll.mktstore", MKST_TYPE_STOCK_MGR));
    EXPECT_FALSE(host.create_by_id(&out, "idll.tagtree.dll", MKST_TYPE_STOCK_MGR));
}

TEST_F(HostTest, TheModuleIsFoundByItsId) {
    object_holder<idll> module;
    ASSERT_TRUE(host.query_interface(module.receive(), "idll.mktstore.dll"));
    EXPECT_EQ(module.get(), library.root());
    EXPECT_EQ(count_of(library.root()), 2);
}

// A store and a minute point made through the host, used the way the quote parser uses them.
TEST_F(HostTest, StoreAndMinutePointThroughTheHost) {
    object_holder<istock_mgr> store;
    ASSERT_TRUE(host.create_by_id(store.receive(), "idll.mktstore.dll", MKST_TYPE_STOCK_MGR));
    store->set_code(0, "XAUCNY");

    void* out = nullptr;
    ASSERT_TRUE(host.create_by_id(&out, "idll.mktstore.dll", MKST_TYPE_MINUTE));
    auto* point = static_cast<iminute_t*>(out);
    store->lock();
    istock_t* record = store->get_stock();
    record->sell_price[0] = 342.0;
    record->buy_price[0] = 343.6;
    record->hasprice = 1;
    point->code->assign(record->code->c_str());
    point->price = 342.0f;
    store->get_minute_list()->push_back(point);
    store->unlock();

    EXPECT_EQ(store->get_minute_list()->size(), 1u);
    store->get_minute_list()->move_first();
    EXPECT_STREQ(store->get_minute_list()->get()->code->c_str(), "XAUCNY");
}

}  // namespace
