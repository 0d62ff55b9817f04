// The demo (scripts/demo) on a real X server of its own, its driver logging in: the server it
// started ends a session, the client starts itself again and logs in anew while the demo keeps
// that server, and the main window's picture shows the seeded products' price tiles. It runs
// under a umask that lets the group write, as desktops with a group of each user's own set it.
// A driven run whose client cannot start fails the demo.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "qrx_client/net/txn/simple_txn_adapter.h"
#include "tests/app/probe_process.h"
#include "tests/e2e/e2e_fixture.h"
#include "tests/platform/base/test_folder.h"
#include "tests/support/xvfb_display.h"
#include "tools/testserver/testserver_support.h"

namespace {

namespace ts = qrx::testserver;
using e2e::count_of;
using e2e::in_order;
using e2e::patience;

// The server the demo started, from the line it wrote into the demo's folder.
ts::testserver_endpoints demo_server(const std::filesystem::path& demo) {
    ts::testserver_endpoints at;
    for (int tries = 0; tries < 100; ++tries) {
        std::ifstream out(demo / "server.out");
        std::string line;
        while (std::getline(out, line)) {
            if (ts::parse_ready_line(line, at)) {
                return at;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return at;
}

// Where the tile's background picture stands in `picture`: its top rows (above the texts)
// found pixel for pixel, give or take a little.
std::vector<QPoint> tiles_in(const QImage& picture, const QImage& tile) {
    constexpr int rows = 3;
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) <= 8 && std::abs(qGreen(a) - qGreen(b)) <= 8 &&
               std::abs(qBlue(a) - qBlue(b)) <= 8;
    };
    std::vector<QPoint> found;
    for (int y = 0; y + tile.height() <= picture.height(); ++y) {
        for (int x = 0; x + tile.width() <= picture.width(); ++x) {
            bool same = true;
            for (int ty = 0; ty < rows && same; ++ty) {
                for (int tx = 0; tx < tile.width() && same; ++tx) {
                    same = near(picture.pixel(x + tx, y + ty), tile.pixel(tx, ty));
                }
            }
            if (same) {
                found.emplace_back(x, y);
            }
        }
    }
    return found;
}

// Dark pixels (text) in a tile's strip right of "最低:", where the day's low stands once the
// product has a price.
int price_ink(const QImage& picture, QPoint tile) {
    int dark = 0;
    for (int y = 27; y < 41; ++y) {
        for (int x = 42; x < 98; ++x) {
            const QColor c = picture.pixelColor(tile.x() + x, tile.y() + y);
            dark += c.red() + c.green() + c.blue() < 240 ? 1 : 0;
        }
    }
    return dark;
}

TEST(Demo, ASessionEndedByItsServerLogsInAgainThroughTheRestartedClientShowingPrices) {
    const std::filesystem::path folder = ts::make_temp_dir("qrx-demo-test-");
    const xvfb::display screen(1366, 768);
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    // The demo and every program it starts inherit the umask.
    const mode_t umask_before = ::umask(002);
    probe_process demo(
        "/bin/bash",
        {std::string(QRX_SOURCE_DIR) + "/scripts/demo", "--built", QRX_BIN_DIR, "--driven"},
        {{"DISPLAY", screen.name()},
         {"QT_QPA_PLATFORM", "xcb"},
         {"TMPDIR", folder.string()},
         {"LC_ALL", "C.UTF-8"},
         {"QRX_E2E_CLOSE", "relogin"},
         {"QRX_E2E_NOTICE_MS", "500"},
         // The X keyboard library's string copies trip the strict string checks (see the
         // idle test); the other checks stand.
         {"ASAN_OPTIONS",
          std::string(sanitizer != nullptr ? sanitizer : "") + ":strict_string_checks=0"}});
    ::umask(umask_before);
    std::filesystem::path demo_folder;
    bool session_ended = false;
    while (auto line = demo.next_line(patience)) {
        if (line->rfind("Demo folder: ", 0) == 0) {
            demo_folder = line->substr(13);
        } else if (*line == "quotes online" && !session_ended) {
            session_ended = true;
            const ts::testserver_endpoints at = demo_server(demo_folder);
            ASSERT_NE(at.trade, 0) << "the demo's server";
            ts::trust_test_ca(at.ca_file);
            std::vector<char> reply;
            ASSERT_TRUE(get_simple_txn_adapter().get_bytes(
                "https", "127.0.0.1", std::to_string(at.trade),
                "/testctl/fault?op=sys.do&kind=9999&count=1", {}, reply));
        }
    }
    EXPECT_EQ(demo.finish(patience), 0);
    const std::vector<std::string>& lines = demo.lines();
    EXPECT_TRUE(
        in_order(lines, {"Demo folder: ", "A driver logs in on the display.", "login submitted",
                         "quotes online", "message", "exit", "login shown", "login submitted",
                         "quotes online", "exit", "Pictures: "}))
        << ::testing::PrintToString(lines);
    // The demo prints in the terminal's encoding, here UTF-8.
    const std::u8string session_over = u8"会话已失效";
    EXPECT_EQ(count_of(lines, std::string(session_over.begin(), session_over.end())), 1)
        << ::testing::PrintToString(lines);

    // The picture the restarted client took of its main window once quotes had come.
    const QImage frame(QString::fromStdString((demo_folder / "frame.png").string()));
    const QImage tile(
        QString::fromStdString(std::string(QRX_BIN_DIR) + "/pic/price_panel_196x115.gif"));
    ASSERT_FALSE(frame.isNull());
    ASSERT_FALSE(tile.isNull());
    const std::vector<QPoint> tiles = tiles_in(frame, tile);
    // The six products of the seeded choice, each with its day's low.
    EXPECT_EQ(tiles.size(), 6u);
    for (const QPoint& at : tiles) {
        EXPECT_GT(price_ink(frame, at), 20) << at.x() << "," << at.y();
    }
    if (const char* keep = std::getenv("QRX_E2E_PICTURES")) {
        std::filesystem::copy_file(demo_folder / "frame.png",
                                   std::filesystem::path(keep) / "demo_frame.png",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::remove_all(folder);
}

// The built programs in `bin`, the driven client's own copy among them, so that a "data.ini"
// beside it is the client's: the others are links to the build's.
void lay_out_programs(const std::filesystem::path& bin) {
    std::filesystem::create_directory(bin);
    for (const auto& entry : std::filesystem::directory_iterator(QRX_BIN_DIR)) {
        const std::filesystem::path name = entry.path().filename();
        if (name == "e2e_client") {
            std::error_code linked;
            std::filesystem::create_hard_link(entry.path(), bin / name, linked);
            if (linked) {
                std::filesystem::copy_file(entry.path(), bin / name);
            }
        } else if (name != "data.ini" && name != "log") {
            std::filesystem::create_symlink(entry.path(), bin / name);
        }
    }
}

// The client cannot start: the data folder its "data.ini" names is open to other users. The
// demo says that the run failed and ends with a status other than 0, after the client's reason
// and its fix, and names no pictures.
TEST(Demo, ADrivenRunWhoseClientCannotStartFailsTheDemo) {
    const std::filesystem::path folder = ts::make_temp_dir("qrx-demo-test-");
    const std::filesystem::path bin = folder / "bin";
    lay_out_programs(bin);
    const std::filesystem::path data = folder / "shared";
    std::filesystem::create_directory(data);
    ASSERT_EQ(::chmod(data.c_str(), 0775), 0);
    std::ofstream(bin / "data.ini") << "[DataPath]\nDataPath=" << data.string() << "\n";
    const std::filesystem::path errors = folder / "stderr";
    std::optional<probe_process> demo;
    {
        const stderr_to_file redirect(errors);
        demo.emplace("/bin/bash",
                     std::vector<std::string>{std::string(QRX_SOURCE_DIR) + "/scripts/demo",
                                              "--built", bin.string()},
                     std::map<std::string, std::string>{{"DISPLAY", ""},
                                                        {"WAYLAND_DISPLAY", ""},
                                                        {"TMPDIR", folder.string()},
                                                        {"LC_ALL", "C.UTF-8"}});
    }
    while (demo->next_line(patience)) {
    }
    EXPECT_NE(demo->finish(patience), 0);
    EXPECT_EQ(count_of(demo->lines(), "Pictures: "), 0) << ::testing::PrintToString(demo->lines());
    const std::string said = read_file(errors);
    EXPECT_NE(said.find(data.string() + " is open to other users (mode 0775)"), std::string::npos)
        << said;
    EXPECT_NE(said.find("chmod go-w '" + data.string() + "'"), std::string::npos) << said;
    EXPECT_NE(said.find("demo: the client did not log in and save both pictures"),
              std::string::npos)
        << said;
    std::filesystem::remove_all(folder);
}

// A driven run whose login the server refuses (a wrong password) waits for a user who never
// comes: at the deadline set through the environment the driver closes the client, and the
// demo fails, saying so, with no pictures.
TEST(Demo, ADrivenRunStillGoingAtItsDeadlineFailsTheDemo) {
    const std::filesystem::path folder = ts::make_temp_dir("qrx-demo-test-");
    const std::filesystem::path errors = folder / "stderr";
    std::optional<probe_process> demo;
    {
        const stderr_to_file redirect(errors);
        demo.emplace("/bin/bash",
                     std::vector<std::string>{std::string(QRX_SOURCE_DIR) + "/scripts/demo",
                                              "--built", QRX_BIN_DIR},
                     std::map<std::string, std::string>{{"DISPLAY", ""},
                                                        {"WAYLAND_DISPLAY", ""},
                                                        {"TMPDIR", folder.string()},
                                                        {"LC_ALL", "C.UTF-8"},
                                                        {"QRX_E2E_PASSWORD", "99999999"},
                                                        {"QRX_E2E_DEADLINE_SECONDS", "8"}});
    }
    while (demo->next_line(patience)) {
    }
    EXPECT_NE(demo->finish(patience), 0);
    const std::vector<std::string>& lines = demo->lines();
    EXPECT_TRUE(in_order(lines, {"login submitted", "message", "deadline passed", "exit"}))
        << ::testing::PrintToString(lines);
    EXPECT_EQ(count_of(lines, "Pictures: "), 0) << ::testing::PrintToString(lines);
    const std::string said = read_file(errors);
    EXPECT_NE(said.find("e2e_client: the run had not ended at its deadline, 8 seconds"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("demo: the driven run had not ended at its deadline"), std::string::npos)
        << said;
    std::filesystem::remove_all(folder);
}

}  // namespace
