// The plug-in loader in a program folder of its own: what it logs for each kind of entry in
// "modules.xml", the order of its lookups, and the order in which it lets the plug-ins go.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "program_folder.h"

namespace {

// A program folder around the loader probe.
struct probe_folder : program_folder {
    // Each test gets a fresh folder holding the probe program QRX_LOADER_PROBE under the name
    // loader_probe.
    probe_folder() : program_folder(QRX_LOADER_PROBE, "loader_probe") {}
};

using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// This is the first message of every run once the log plug-in is up. Each expected log starts with
// it, except the run without the log plug-in, whose log is empty.
const std::string log_ready = "imain 1040 main log init ok !";

// Only the "component" section is read as the list. With any other section name the run logs the
// list failure and prints "components false".
std::string modules_xml(const std::string& elements, const std::string& section = "component") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<modules>\n  <" + section + ">\n" +
           elements + "  </" + section + ">\n</modules>\n";
}

// Builds one self-closed elem line, indented to sit inside the section.
std::string elem(const std::string& attributes) { return "    <elem " + attributes + "/>\n"; }

struct loading_case {
    const char* what;
    bool with_tagtree;
    std::vector<std::string> components;  // built test plug-ins put in the folder
    std::string modules;                  // contents of modules.xml; empty: no file
    std::vector<std::string> log;         // the whole log, in order
    std::vector<std::string> output;      // lines the probe prints, among others
};

// Maps a plug-in name to its built file; any name other than the recorder and the no-export
// plug-in falls through to the init-failing plug-in.
const char* built_test_plugin(const std::string& name) {
    if (name == "test_recorder") {
        return QRX_TEST_RECORDER;
    }
    if (name == "test_noexport") {
        return QRX_TEST_NOEXPORT;
    }
    return QRX_TEST_INITFAIL;
}

class loader_logging : public ::testing::TestWithParam<loading_case> {};

// Each case runs the probe with one lookup of the recorder's module id. It compares the whole log
// in order, checks that each expected output line appears anywhere, and checks that the probe
// reached "done".
TEST_P(loader_logging, logs_the_outcome_of_every_entry) {
    const loading_case& c = GetParam();
    probe_folder folder;
    // The log plug-in is always present here, so each case's log starts with log_ready.
    folder.add_plugin(QRX_LOG_PLUGIN, "log");
    if (c.with_tagtree) {
        folder.add_plugin(QRX_TAGTREE_PLUGIN, "tagtree");
    }
    for (const std::string& name : c.components) {
        folder.add_plugin(built_test_plugin(name), name);
    }
    if (!c.modules.empty()) {
        folder.write_file("modules.xml", c.modules);
    }

    std::vector<std::string> output;
    // Exit status 0 shows the probe ran through its whole shutdown without crashing.
    ASSERT_EQ(folder.run({"find:idll.test_recorder.dll"}, output), 0);
    EXPECT_THAT(folder.log_messages(), ElementsAreArray(c.log));
    for (const std::string& line : c.output) {
        EXPECT_THAT(output, Contains(line));
    }
    EXPECT_THAT(output, Contains("done"));
}

// Only enable="1" with a name loads. Entries with "0", "true" or no enable attribute are logged as
// disabled, while an empty or absent name is passed over without a message. Without tagtree, both
// the system modules and the components fail and lookups answer none with call=-1. A failing init
// keeps the component with init_word 0. A duplicate entry gets a second record, init_word 102
// after 101, and the lookup returns the first one.
INSTANTIATE_TEST_SUITE_P(
    entries, loader_logging,
    ::testing::Values(
        loading_case{"normal_load",
                     true,
                     {"test_recorder"},
                     modules_xml(elem(R"(enable="1" name="test_recorder.dll")")),
                     {log_ready, "imain 1040 loading test_recorder.dll ok !"},
                     {"system_modules true", "components true",
                      "component test_recorder.dll idll.test_recorder.dll init_word=101",
                      "system log.dll idll.log.dll", "system tagtree.dll idll.tagtree.dll"}},
        loading_case{
            "disabled_entries",
            true,
            {"test_recorder"},
            modules_xml(elem(R"(enable="0" name="zero.dll")") +
                        elem(R"(enable="true" name="word.dll")") +
                        elem(R"(name="test_recorder.dll")") + elem(R"(enable="1" name="")") +
                        elem(R"(enable="1")")),
            {log_ready, "imain 1038 [zero.dll] had disable !",
             "imain 1038 [word.dll] had disable !", "imain 1038 [test_recorder.dll] had disable !"},
            {"components true", "find idll.test_recorder.dll none call=-1"}},
        loading_case{"missing_library",
                     true,
                     {},
                     modules_xml(elem(R"(enable="1" name="absent.dll")")),
                     {log_ready, "imain 522 loading absent.dll failed !"},
                     {"components true"}},
        loading_case{"library_without_the_export",
                     true,
                     {"test_noexport"},
                     modules_xml(elem(R"(enable="1" name="test_noexport.dll")")),
                     {log_ready, "imain 522 loading test_noexport.dll failed !"},
                     {"components true"}},
        loading_case{"init_that_fails_keeps_the_component",
                     true,
                     {"test_initfail"},
                     modules_xml(elem(R"(enable="1" name="test_initfail.dll")")),
                     {log_ready, "imain 1040 loading test_initfail.dll ok !"},
                     {"component test_initfail.dll idll.test_initfail.dll init_word=0"}},
        loading_case{"missing_tagtree",
                     false,
                     {"test_recorder"},
                     modules_xml(elem(R"(enable="1" name="test_recorder.dll")")),
                     {log_ready, "imain 521 tagtree.dll load failed !",
                      "imain 521 can't find tagtree.dll !", "imain 521 get_modules_info failed !"},
                     {"system_modules false", "components false",
                      "find idll.test_recorder.dll none call=-1"}},
        loading_case{"duplicate_entry_loads_twice_and_the_first_answers",
                     true,
                     {"test_recorder"},
                     modules_xml(elem(R"(enable="1" name="test_recorder.dll")") +
                                 elem(R"(enable="1" name="test_recorder.dll")")),
                     {log_ready, "imain 1040 loading test_recorder.dll ok !",
                      "imain 1040 loading test_recorder.dll ok !"},
                     {"component test_recorder.dll idll.test_recorder.dll init_word=101",
                      "component test_recorder.dll idll.test_recorder.dll init_word=102",
                      "find idll.test_recorder.dll component#0 call=1"}},
        loading_case{"no_component_section",
                     true,
                     {"test_recorder"},
                     modules_xml(elem(R"(enable="1" name="test_recorder.dll")"), "other"),
                     {log_ready, "imain 521 get_modules_info failed !"},
                     {"components false"}}),
    [](const ::testing::TestParamInfo<loading_case>& param) { return param.param.what; });

TEST(loader, a_missing_modules_xml_is_logged_with_its_path) {
    probe_folder folder;
    folder.add_plugin(QRX_LOG_PLUGIN, "log");
    folder.add_plugin(QRX_TAGTREE_PLUGIN, "tagtree");
    std::vector<std::string> output;
    ASSERT_EQ(folder.run({}, output), 0);
    // The expected path is the canonical one, so the path in the message must have links and
    // relative parts resolved.
    const std::string path = (std::filesystem::canonical(folder.path()) / "modules.xml").string();
    // The open failure is logged first and the failure of the whole list after it.
    const std::vector<std::string> expected = {log_ready, "imain 521 open [" + path + "] failed!",
                                               "imain 521 get_modules_info failed !"};
    EXPECT_THAT(folder.log_messages(), ElementsAreArray(expected));
}

// Names with either kind of separator, a leading "..", or an absolute path are refused, even
// though a library really sits at "sub".
TEST(loader, names_that_are_paths_are_refused_and_logged) {
    probe_folder folder;
    folder.add_plugin(QRX_LOG_PLUGIN, "log");
    folder.add_plugin(QRX_TAGTREE_PLUGIN, "tagtree");
    // The library exists where each path points; none of them may be loaded.
    folder.add_plugin(QRX_TEST_RECORDER, "test_recorder", "sub");
    // The absolute path points at the real copy, so the refusal cannot come from a missing file.
    const std::string outside = (folder.path() / "sub" / "test_recorder.dll").string();
    const std::vector<std::string> names = {"../test_recorder.dll", "sub/test_recorder.dll",
                                            "sub\\test_recorder.dll", "..test_recorder.dll",
                                            outside};
    std::string elements;
    std::vector<std::string> expected = {log_ready};
    for (const std::string& name : names) {
        elements += elem("enable=\"1\" name=\"" + name + "\"");
        // Each refusal is logged with the name exactly as written, in list order.
        expected.push_back("imain 522 [" + name + "] is not a library file name, refused !");
    }
    folder.write_file("modules.xml", modules_xml(elements));

    std::vector<std::string> output;
    ASSERT_EQ(folder.run({}, output), 0);
    EXPECT_THAT(folder.log_messages(), ElementsAreArray(expected));
    // No component record is printed, so nothing from the list was loaded.
    EXPECT_THAT(output, Not(Contains(HasSubstr("component "))));
    // No calls.txt in "sub" shows that the recorder copy there never ran; a loaded copy would have
    // written that file.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "sub" / "calls.txt"));
}

// Without the log plug-in, components still load, no log.dll system module appears and nothing is
// logged.
TEST(loader, without_the_log_plugin_components_still_load) {
    probe_folder folder;
    folder.add_plugin(QRX_TAGTREE_PLUGIN, "tagtree");
    folder.add_plugin(QRX_TEST_RECORDER, "test_recorder");
    folder.add_plugin(QRX_TEST_RECORDER, "second");
    folder.write_file("modules.xml", modules_xml(elem(R"(enable="1" name="test_recorder.dll")") +
                                                 elem(R"(enable="1" name="second.dll")")));
    std::vector<std::string> output;
    ASSERT_EQ(folder.run({}, output), 0);
    EXPECT_THAT(output,
                Contains("component test_recorder.dll idll.test_recorder.dll init_word=101"));
    EXPECT_THAT(output, Not(Contains(HasSubstr("system log.dll"))));
    EXPECT_THAT(folder.log_messages(), IsEmpty());
}

TEST(loader, the_log_module_id_is_looked_up_among_the_components_first) {
    // The recording plug-in stands in for the log plug-in; listed as a component too, its
    // second object (number 2) is a component and the first (number 1) a system module.
    for (const bool listed : {false, true}) {
        SCOPED_TRACE(listed ? "log.dll listed as a component" : "log.dll only a system module");
        probe_folder folder;
        folder.add_plugin(QRX_TEST_RECORDER, "log");
        folder.add_plugin(QRX_TAGTREE_PLUGIN, "tagtree");
        // When not listed, the component section is empty, so log.dll is only a system module.
        folder.write_file("modules.xml",
                          modules_xml(listed ? elem(R"(enable="1" name="log.dll")") : ""));
        std::vector<std::string> output;
        ASSERT_EQ(folder.run({"find:idll.log.dll", "find:idll.tagtree.dll"}, output), 0);
        // The call result tells which recorder object answered: 2 for the component when listed,
        // otherwise 1 for the first system module.
        EXPECT_THAT(output, Contains(listed ? "find idll.log.dll component#0 call=2"
                                            : "find idll.log.dll system#0 call=1"));
        // tagtree is the second system module, after log.dll, in both runs, and its call answers
        // -1.
        EXPECT_THAT(output, Contains("find idll.tagtree.dll system#1 call=-1"));
    }
}

TEST(loader, shutdown_releases_then_unloads_in_reverse_and_never_logs_into_an_unloaded_library) {
    probe_folder folder;
    folder.add_plugin(QRX_TEST_RECORDER, "log");  // records what reaches the log
    folder.add_plugin(QRX_TAGTREE_PLUGIN, "tagtree");
    folder.add_plugin(QRX_TEST_RECORDER, "test_recorder");
    folder.add_plugin(QRX_TEST_RECORDER, "second");
    folder.write_file("modules.xml", modules_xml(elem(R"(enable="1" name="test_recorder.dll")") +
                                                 elem(R"(enable="1" name="second.dll")")));
    std::vector<std::string> output;
    ASSERT_EQ(folder.run({}, output), 0);
    // The dispatcher's worker traces its own start and end whenever it runs; the order of the
    // rest is fixed.
    std::vector<std::string> calls = folder.calls();
    // Drops the lines whose presence and position vary from run to run; every other line is
    // compared exactly.
    std::erase_if(calls, [](const std::string& line) {
        return line.find(" write 4113 ") != std::string::npos;
    });
    // The log module is created and configured first. Each component is created and its load
    // logged, then all are initialized in list order. After the dispatcher stops with 0, the
    // components are released in list order before the log module. Libraries are unloaded only
    // once the manager is deleted, and the log's ilog reference goes before log.dll does.
    EXPECT_THAT(calls, ElementsAreArray({
                           "log.dll#1 create",
                           "log.dll#1 init host allocator",
                           "log.dll#1 load_config global",
                           "log.dll#1 set_module imain",
                           "log.dll#1 write 1040 main log init ok !",
                           "test_recorder.dll#1 create",
                           "log.dll#1 write 1040 loading test_recorder.dll ok !",
                           "second.dll#1 create",
                           "log.dll#1 write 1040 loading second.dll ok !",
                           "test_recorder.dll#1 init host allocator module result",
                           "second.dll#1 init host allocator module result",
                           "probe stop 0",
                           "probe release_components",
                           "test_recorder.dll#1 release",
                           "second.dll#1 release",
                           "probe release_system_modules",
                           "log.dll#1 release",
                           "probe delete manager",
                           // Unloaded in reverse load order.
                           "second.dll unload",
                           "test_recorder.dll unload",
                           "log.dll#1 ilog released",
                           "log.dll unload",
                           "probe done",
                       }));
}

// The probe posts a slow event and a second one carrying an object from the recorder. This checks
// that release and unload wait for the delivery still running inside the module.
TEST(loader, modules_are_not_released_while_an_event_delivery_runs_inside_one) {
    probe_folder folder;
    folder.add_plugin(QRX_LOG_PLUGIN, "log");
    folder.add_plugin(QRX_TAGTREE_PLUGIN, "tagtree");
    folder.add_plugin(QRX_TEST_RECORDER, "test_recorder");
    folder.write_file("modules.xml", modules_xml(elem(R"(enable="1" name="test_recorder.dll")")));
    std::vector<std::string> output;
    ASSERT_EQ(folder.run({"--slow-event"}, output), 0);
    const std::vector<std::string> calls = folder.calls();
    // at() gives a line's index, or calls.size() when the line is absent, so a missing line would
    // make the comparisons below meaningless.
    const auto at = [&calls](const std::string& line) {
        return std::find(calls.begin(), calls.end(), line) - calls.begin();
    };
    // The dispatcher's stop gave up waiting while the delivery was still inside the module.
    ASSERT_LT(at("probe stop -1"), static_cast<long>(calls.size()));
    // The chain shows that the delivery ended after the stop gave up, that release followed it,
    // and that unload came last.
    EXPECT_LT(at("probe stop -1"), at("test_recorder.dll#1 on_event end"));
    EXPECT_LT(at("test_recorder.dll#1 on_event end"), at("test_recorder.dll#1 release"));
    EXPECT_LT(at("test_recorder.dll#1 release"), at("test_recorder.dll unload"));
    // The event queued behind the slow one let its object go while the library was loaded.
    EXPECT_LT(at("test_recorder.dll#1 ilog released"), at("test_recorder.dll unload"));
}

// The shipped list names mktstore.dll, whose plug-in is not in the folder, so its load fails and
// is logged while data.dll loads.
TEST(loader, the_shipped_modules_xml_loads_the_database_plugin_for_the_host) {
    // The market-data plug-in is left out: this is about the list and the database.
    probe_folder folder;
    folder.add_plugin(QRX_LOG_PLUGIN, "log");
    folder.add_plugin(QRX_TAGTREE_PLUGIN, "tagtree");
    folder.add_plugin(QRX_DATA_PLUGIN, "data");
    std::filesystem::copy_file(QRX_SHIPPED_MODULES_XML, folder.path() / "modules.xml");
    std::vector<std::string> output;
    ASSERT_EQ(folder.run({"query:isqlite3_db", "find:idll.data.dll"}, output), 0);
    const std::vector<std::string> expected = {log_ready, "imain 522 loading mktstore.dll failed !",
                                               "imain 1040 loading data.dll ok !"};
    EXPECT_THAT(folder.log_messages(), ElementsAreArray(expected));
    // The host's query for isqlite3_db is answered once the data plugin is loaded.
    EXPECT_THAT(output, Contains("query isqlite3_db yes"));
    // data.dll is component#0 because the failed mktstore.dll entry left no record; its call
    // answers -1.
    EXPECT_THAT(output, Contains("find idll.data.dll component#0 call=-1"));
}

}  // namespace
