// The market-data plug-in started by the real loader from "modules.xml", as the client
// starts it, and its objects created through the host by module id and type id. The probe's
// sanitized run also fails on any leak across start-up, creation and shutdown.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/foundation/loader/program_folder.h"

namespace {

TEST(MarketDataThroughTheLoader, CreatesEveryTypeIdAndRefusesTheOthers) {
    program_folder folder(QRX_LOADER_PROBE, "loader_probe");
    folder.add_plugin(QRX_LOG_PLUGIN, "log");
    folder.add_plugin(QRX_TAGTREE_PLUGIN, "tagtree");
    folder.add_plugin(QRX_MKTSTORE_PLUGIN, "mktstore");
    folder.add_plugin(QRX_DATA_PLUGIN, "data");
    folder.write_file("modules.xml",
                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<modules>\n  <component>\n"
                      "    <elem enable=\"1\" name=\"mktstore.dll\"/>\n"
                      "    <elem enable=\"1\" name=\"data.dll\"/>\n"
                      "  </component>\n</modules>\n");

    std::vector<std::string> output;
    ASSERT_EQ(folder.run({}, output), 0);
    EXPECT_THAT(output,
                ::testing::ElementsAre("create 5001 refused", "create 5002 ikdata_t",
                                       "create 5003 ireport_t", "create 5004 iminute_t",
                                       "create 5005 istock_t", "create 5006 iinfo_io_op",
                                       "create 5007 istock_mgr", "create 5008 refused", "done"));
    EXPECT_THAT(folder.log_messages(),
                ::testing::Contains("idll.mktstore.dll 1040 mktstore log initial ok !"));
}

}  // namespace
