/*
 * Tests main_object, the host that plug-ins see as imain, over a fake_directory of fake modules.
 * query_interface routes a module id or an interface name to one module and hands out one shared
 * allocator for ishare_alloc. query_module_interface and create_by_id ask only the named module.
 * call_module and call_module2 reach one module by exact id, or every module for "*.*". control
 * registers modules or subscribes them to events, which the host's dispatcher delivers once
 * started. Each fake module writes its calls into one call_journal, so order can be compared.
 */
#include <gtest/gtest.h>

#include "qrx_client/foundation/component/main_object.h"
#include "tests/foundation/component/fake_modules.h"

namespace component_test {
namespace {

using vex::tt::imain_register_module;
using vex::tt::imain_subscribe;
using vex::tt::main_object;

// Two components and the two system modules. The data module also answers "ilog" and
// "itagtree", so routing by name is seen to skip it for those names.
class HostObject : public ::testing::Test {
protected:
    // Components come before system modules; broadcasts follow this order, as the "*.*" call case
    // expects.
    HostObject() {
        directory.components = {&mktstore, &data, &data2};
        directory.system_modules = {&log, &tagtree};
    }

    call_journal journal;
    fake_module mktstore{"mktstore", journal};
    fake_module data{"data", journal, {"isqlite3_db", "ilog", "itagtree"}};
    fake_module data2{"data2", journal, {"isqlite3_db"}};
    fake_module log{"log", journal, {"ilog"}};
    fake_module tagtree{"tagtree", journal, {"itagtree", "ires_parser"}};
    fake_directory directory;
    main_object host{directory};
};

struct route_case {
    const char* name;
    const char* answered_by;  // interface_name of the module expected, or null for false
};

class HostQueryRouting : public HostObject, public ::testing::WithParamInterface<route_case> {};

TEST_P(HostQueryRouting, NameGoesToTheRightModule) {
    const route_case& c = GetParam();
    void* out = nullptr;
    const bool found = host.query_interface(&out, c.name);
    if (c.answered_by == nullptr) {
        EXPECT_FALSE(found);
        EXPECT_EQ(out, nullptr);
        return;
    }
    ASSERT_TRUE(found);
    auto* module = static_cast<idll*>(out);
    EXPECT_STREQ(module->interface_name(), c.answered_by);
    // Every answer above carries one reference for the caller.
    EXPECT_EQ(static_cast<fake_module*>(module)->references(), 2);
    module->release();
}

// Module ids match exactly and are case-sensitive. An interface name goes to the module that
// answers it. ilog and itagtree come from the system modules even though data, listed earlier,
// answers both. isqlite3_db comes from data, the first component that answers it, ahead of data2.
INSTANTIATE_TEST_SUITE_P(Names, HostQueryRouting,
                         ::testing::Values(route_case{"idll.tagtree.dll", "idll.tagtree.dll"},
                                           route_case{"idll.data.dll", "idll.data.dll"},
                                           route_case{"idll.log.dll", "idll.log.dll"},
                                           route_case{"idll.none.dll", nullptr},
                                           route_case{"idll.TAGTREE.dll", nullptr},
                                           route_case{"itagtree", "idll.tagtree.dll"},
                                           route_case{"ilog", "idll.log.dll"},
                                           route_case{"isqlite3_db", "idll.data.dll"},
                                           route_case{"ires_parser", "idll.tagtree.dll"},
                                           route_case{"istock_mgr", nullptr}));

// A null name or a null place for the result both make the query fail.
TEST_F(HostObject, NullNameOrPlaceFindsNothing) {
    void* out = nullptr;
    EXPECT_FALSE(host.query_interface(&out, nullptr));
    EXPECT_FALSE(host.query_interface(nullptr, "ilog"));
}

// With no system modules, ilog and itagtree go unanswered even though the data component still
// answers both, and out stays null.
TEST_F(HostObject, MissingSystemModulesAnswerNothing) {
    directory.system_modules.clear();
    void* out = nullptr;
    EXPECT_FALSE(host.query_interface(&out, "itagtree"));
    EXPECT_FALSE(host.query_interface(&out, "ilog"));
    EXPECT_EQ(out, nullptr);
}

// ishare_alloc yields the host's own allocator on every query, with no reference taken: own is
// false, and a plug-in's release leaves it usable for alloc and free.
TEST_F(HostObject, AllocatorIsSharedWithoutReferences) {
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_TRUE(host.query_interface(&first, "ishare_alloc"));
    ASSERT_TRUE(host.query_interface(&second, "ishare_alloc"));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, static_cast<void*>(host.allocator()));
    auto* allocator = static_cast<vex::tt::share_alloc*>(first);
    EXPECT_FALSE(allocator->own);
    allocator->release();  // a plug-in releasing it changes nothing
    void* block = allocator->alloc(8);
    EXPECT_NE(block, nullptr);
    allocator->free(block);
}

// Releasing the host through imain, even twice, does not destroy it; the fixture still owns it.
TEST_F(HostObject, ReleaseThroughTheInterfaceKeepsTheHost) {
    vex::tt::imain* as_plugin_sees_it = &host;
    as_plugin_sees_it->release();
    as_plugin_sees_it->release();
    EXPECT_STREQ(host.interface_name(), "imain");
}

// Only the module with the given id is asked. mktstore answers no names, an unknown id finds
// nothing, and data2 answers although data is listed first. dec_ref drops the reference the query
// added.
TEST_F(HostObject, ModuleInterfaceIsAskedOfTheNamedModuleOnly) {
    void* out = nullptr;
    EXPECT_FALSE(host.query_module_interface(&out, "idll.mktstore.dll", "isqlite3_db"));
    EXPECT_FALSE(host.query_module_interface(&out, "idll.none.dll", "isqlite3_db"));
    ASSERT_TRUE(host.query_module_interface(&out, "idll.data2.dll", "isqlite3_db"));
    EXPECT_EQ(out, static_cast<void*>(static_cast<idll*>(&data2)));
    data2.dec_ref();  // the reference the query added
}

// The request is forwarded to the named module's query_by_id, which takes only 5002 through 5007.
// One release deletes the new object, so it arrives with a single reference. 5001 and 5008 are the
// ids just outside that range; an unknown or null module id fails.
TEST_F(HostObject, CreateByIdAsksTheNamedModule) {
    void* out = nullptr;
    ASSERT_TRUE(host.create_by_id(&out, "idll.mktstore.dll", 5007));
    static_cast<interface_base*>(out)->release();
    EXPECT_EQ(mktstore.created_deletions, 1);  // the caller's object, count 1
    EXPECT_FALSE(host.create_by_id(&out, "idll.mktstore.dll", 5001));
    EXPECT_FALSE(host.create_by_id(&out, "idll.mktstore.dll", 5008));
    EXPECT_FALSE(host.create_by_id(&out, "idll.none.dll", 5007));
    EXPECT_FALSE(host.create_by_id(&out, nullptr, 5007));
}

struct call_case {
    const char* module_id;
    int result;
    std::vector<std::string> calls;
};

class HostCallRouting : public HostObject, public ::testing::WithParamInterface<call_case> {};

// Each call returns the named module's result, 7 from data. An id that matches no module exactly,
// including the host's own name, a bare file name and null, gives -1 and calls nothing. "*.*"
// reaches every module in directory order and returns 0 even though data returns 7.
TEST_P(HostCallRouting, CallReachesTheNamedModulesInOrder) {
    data.call_result = 7;
    const call_case& c = GetParam();
    EXPECT_EQ(host.call_module(c.module_id, 1, 2, 3), c.result);
    EXPECT_EQ(host.call_module2(c.module_id, 4, 5), c.result);
    std::vector<std::string> expected;
    for (const std::string& name : c.calls)
        expected.push_back(name + ".on_call(1,2,3)");
    for (const std::string& name : c.calls)
        expected.push_back(name + ".on_call2(4,5)");
    EXPECT_EQ(journal.entries(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, HostCallRouting,
    ::testing::Values(call_case{"idll.data.dll", 7, {"data"}}, call_case{"idll.none.dll", -1, {}},
                      call_case{"imain", -1, {}}, call_case{"data.dll", -1, {}},
                      call_case{nullptr, -1, {}},
                      call_case{"*.*", 0, {"mktstore", "data", "data2", "log", "tagtree"}}));

// A broadcast over an empty directory still returns 0, while a named call finds no module and
// returns -1.
TEST(HostObjectAlone, BroadcastWithoutModulesGivesZero) {
    fake_directory empty;
    main_object host(empty);
    EXPECT_EQ(host.call_module("*.*", 1, 2, 3), 0);
    EXPECT_EQ(host.call_module2("*.*", 1, 2), 0);
    EXPECT_EQ(host.call_module("idll.data.dll", 1, 2, 3), -1);
}

// Only the register and subscribe codes are accepted; every other code, up to the largest unsigned
// value, returns false and registers nothing.
TEST_F(HostObject, ControlCodesOutsideThreeAndFourAreRefused) {
    imain_register_module record{&data.record, true};
    for (unsigned code : {0u, 1u, 2u, 5u, 7u, 0xFFFFFFFFu}) {
        EXPECT_FALSE(host.control(&record, code)) << code;
    }
    EXPECT_TRUE(host.registered().empty());
}

// A register request succeeds even when it is null or lacks the flag or the module, but only a
// complete request adds its module to registered().
TEST_F(HostObject, RegistrationNeedsModuleAndFlag) {
    imain_register_module without_flag{&data.record, false};
    imain_register_module without_module{nullptr, true};
    imain_register_module complete{&data.record, true};
    EXPECT_TRUE(host.control(nullptr, vex::tt::IMAIN_CTRL_REGISTER_MODULE));
    EXPECT_TRUE(host.control(&without_flag, vex::tt::IMAIN_CTRL_REGISTER_MODULE));
    EXPECT_TRUE(host.control(&without_module, vex::tt::IMAIN_CTRL_REGISTER_MODULE));
    EXPECT_TRUE(host.registered().empty());
    EXPECT_TRUE(host.control(&complete, vex::tt::IMAIN_CTRL_REGISTER_MODULE));
    EXPECT_EQ(host.registered(), std::vector<dll_module*>{&data.record});
}

// A null request, a zero count, null numbers and a null subscriber each return true yet subscribe
// nothing. The dispatcher must be started before post_event delivers anything, and stop is
// expected to return 0.
TEST_F(HostObject, IncompleteSubscriptionIsAcceptedButSubscribesNothing) {
    const int numbers[] = {10};
    imain_subscribe no_count{1, &data.record, numbers, 0};
    imain_subscribe no_numbers{1, &data.record, nullptr, 1};
    imain_subscribe no_subscriber{1, nullptr, numbers, 1};
    EXPECT_TRUE(host.control(nullptr, vex::tt::IMAIN_CTRL_SUBSCRIBE));
    EXPECT_TRUE(host.control(&no_count, vex::tt::IMAIN_CTRL_SUBSCRIBE));
    EXPECT_TRUE(host.control(&no_numbers, vex::tt::IMAIN_CTRL_SUBSCRIBE));
    EXPECT_TRUE(host.control(&no_subscriber, vex::tt::IMAIN_CTRL_SUBSCRIBE));

    // Only the complete subscription below is delivered to.
    imain_subscribe complete{1, &data2.record, numbers, 1};
    EXPECT_TRUE(host.control(&complete, vex::tt::IMAIN_CTRL_SUBSCRIBE));
    ASSERT_TRUE(host.events().start());
    host.post_event(1, 10, 0, 0, nullptr);
    // Waits for the single delivery, bounded by the journal's timeout, before stopping, so the
    // journal is complete when compared.
    ASSERT_TRUE(journal.wait_for(1));
    EXPECT_EQ(host.events().stop(), 0);
    EXPECT_EQ(journal.entries(), std::vector<std::string>{"data2.on_event(1,10)"});
}

}  // namespace
}  // namespace component_test
