// The plug-in's init against a host that offers a log plug-in, a database module, both or
// neither, and the release of the log reference when the library is unloaded.

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "include/interface/ilog.h"
#include "include/interface/imain.h"
#include "include/interface/isqlite3_db.h"
#include "tests/mktstore/plugin_library.h"

namespace {

using mktstore_test::count_of;
using mktstore_test::plugin_library;
using vex::tt::idll;
using vex::tt::ilog;
using vex::tt::imain;
using vex::tt::init_context;
using vex::tt::init_result;

// One call to fake_log::write, kept whole so a test can check the level, the source file and the
// exact text the plug-in logged.
struct log_line {
    int level;
    std::string file;
    std::string text;
};

class fake_log final : public ilog {
public:
    bool query_interface(void** /*out*/, const char* /*name*/) override { return false; }
    const char* interface_name() override { return "ilog"; }
    // The text is copied by the given length, not up to a terminator, so the stored line holds
    // exactly the bytes the caller counted; returning that length reports all of them written.
    int write(int level, const char* file, int /*line*/, const char* text, int length) override {
        lines.push_back({level, file, std::string(text, static_cast<std::size_t>(length))});
        return length;
    }
    bool is_enabled(int /*level*/) override { return true; }
    // Each module name is kept in call order but only the last argument, so a test sees how often
    // the plug-in named itself and with what.
    void set_module(const char* module_name, int argument) override {
        modules.push_back(module_name);
        module_argument = argument;
    }
    void load_config(const char* /*section*/, const char* /*ini_path*/) override {}

    std::vector<log_line> lines;
    std::vector<std::string> modules;
    int module_argument = -1;
};

class fake_database final : public vex::tt::isqlite3_db {
public:
    bool query_interface(void** /*out*/, const char* /*name*/) override { return false; }
    const char* interface_name() override { return "isqlite3_db"; }
    bool open(const char* /*path*/) override { return false; }
    bool table_exists(const char* /*table*/) override { return false; }
    int exec(const char* /*statement*/, const char* const* /*values*/, int /*count*/) override {
        return 0;
    }
    // The out pointer is set to null so a caller that reads it finds an empty result rather than
    // an indeterminate pointer.
    void query(const char* /*statement*/, const char* const* /*values*/, int /*count*/,
               vex::tt::isqlite3_result** out) override {
        *out = nullptr;
    }
};

class fake_data_module final : public idll {
public:
    bool query_interface(void** out, const char* name) override {
        ++queries;
        last_name = name;
        if (std::strcmp(name, "isqlite3_db") != 0) {
            return false;
        }
        // The added reference goes to the caller, the way the host hands out interfaces, so the
        // count shows whether the plug-in keeps or gives it back.
        database.add_ref();
        *out = static_cast<vex::tt::isqlite3_db*>(&database);
        return true;
    }
    const char* interface_name() override { return "idll.data.dll"; }
    const char* file_name() override { return "data.dll"; }
    bool init(const init_context* /*ctx*/, init_result* /*out*/) override { return true; }

    // Embedded rather than allocated, so its count can still be read after the plug-in has let go
    // of it.
    fake_database database;
    int queries = 0;
    std::string last_name;
};

// Answers "ilog" and "idll.data.dll" when it has them, adding a reference as the host does.
class fake_host final : public imain {
public:
    // Every name is recorded in order before it is answered, so a test can check which services
    // the plug-in asks for and in what order; a null member makes its name fail.
    bool query_interface(void** out, const char* name) override {
        asked.push_back(name);
        if (log != nullptr && std::strcmp(name, "ilog") == 0) {
            log->add_ref();
            *out = static_cast<ilog*>(log);
            return true;
        }
        if (data != nullptr && std::strcmp(name, "idll.data.dll") == 0) {
            data->add_ref();
            *out = static_cast<idll*>(data);
            return true;
        }
        return false;
    }
    const char* interface_name() override { return "imain"; }
    bool control(void* /*data*/, unsigned /*code*/) override { return false; }

    // Both start null, so a bare fake_host offers neither a log nor a database.
    fake_log* log = nullptr;
    fake_data_module* data = nullptr;
    std::vector<std::string> asked;
};

// Only the host is set; every other member of the context is value-initialised to zero.
init_context context_for(imain* host) {
    init_context ctx{};
    ctx.host = host;
    return ctx;
}

// With neither service present, init still returns true, asks for the log first and the data
// module second, and leaves result.value at 0; a second init with null context and result also
// returns true.
TEST(PluginInit, WithoutLogOrDatabaseStillSucceeds) {
    plugin_library library;
    fake_host host;
    const init_context ctx = context_for(&host);
    init_result result{};
    EXPECT_TRUE(library.root()->init(&ctx, &result));
    EXPECT_EQ(host.asked, (std::vector<std::string>{"ilog", "idll.data.dll"}));
    EXPECT_EQ(result.value, 0);
    EXPECT_TRUE(library.root()->init(nullptr, nullptr));
}

// data is declared outside the block so its counts can still be read after ~plugin_library has
// released the plug-in's root.
TEST(PluginInit, FindsTheDatabaseAndGivesBothReferencesBack) {
    fake_data_module data;
    {
        plugin_library library;
        fake_host host;
        host.data = &data;
        const init_context ctx = context_for(&host);
        init_result result{};
        EXPECT_TRUE(library.root()->init(&ctx, &result));
        // A single query shows the plug-in asks the data module for the database once during init.
        EXPECT_EQ(data.queries, 1);
        EXPECT_EQ(data.last_name, "isqlite3_db");
        EXPECT_EQ(count_of(&data), 1);           // the reference the host added is released again
        EXPECT_EQ(count_of(&data.database), 2);  // the plug-in holds one
    }
    // Released with the plug-in's root object, before its library is unloaded.
    EXPECT_EQ(count_of(&data.database), 1);
}

// The log is on the heap so it outlives the library: while loaded the test and the plug-in each
// hold a reference, 2 in all; after unloading only the test's remains.
TEST(PluginInit, AttachesTheLogAndReleasesItWhenUnloaded) {
    auto* log = new fake_log;
    {
        plugin_library library;
        fake_host host;
        host.log = log;
        const init_context ctx = context_for(&host);
        init_result result{};
        EXPECT_TRUE(library.root()->init(&ctx, &result));
        // The plug-in names itself to the log by its module id with argument 0, then writes
        // exactly one line, whose file name points into dll_object.cpp.
        EXPECT_EQ(log->modules, (std::vector<std::string>{"idll.mktstore.dll"}));
        EXPECT_EQ(log->module_argument, 0);
        ASSERT_EQ(log->lines.size(), 1u);
        EXPECT_EQ(log->lines[0].level, 1040);
        EXPECT_EQ(log->lines[0].text, "mktstore log initial ok !");
        EXPECT_NE(log->lines[0].file.find("dll_object.cpp"), std::string::npos);
        EXPECT_EQ(count_of(log), 2);  // the plug-in holds the host's reference
    }
    // ~plugin_library has run, so the plug-in's reference is gone and only the test's own is left
    // for the final release.
    EXPECT_EQ(count_of(log), 1);
    log->release();
}

}  // namespace
