// The client on a real X server of its own (Xvfb), left alone: every window a person looks at
// comes to rest instead of repainting without end, and a modal dialog opens over the middle of
// the main frame, which it leaves looking as it did and deaf to clicks; a bottom tab lit under
// the mouse goes dark when the mouse leaves.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_fixture.h"
#include "tests/support/xvfb_display.h"

namespace {

using e2e::patience;

// Quotes come seldom (one every 3 s): what the windows paint at rest is their own doing.
class IdleOnScreen : public e2e::EndToEnd {
protected:
    IdleOnScreen() { quote_interval_ms_ = "3000"; }
};

// The pixels of `frame` outside `dialog` and `moving` that differ between two pictures of the
// screen.
int changed_outside(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                    int screen_width, const xvfb::rect& frame, const xvfb::rect& dialog,
                    const xvfb::rect& moving) {
    const auto inside = [](const xvfb::rect& r, int x, int y) {
        return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
    };
    int changed = 0;
    for (int y = frame.y; y < frame.y + frame.height; ++y) {
        for (int x = frame.x; x < frame.x + frame.width; ++x) {
            const auto at = static_cast<std::size_t>(y * screen_width + x);
            if (!inside(dialog, x, y) && !inside(moving, x, y) && a[at] != b[at]) {
                ++changed;
            }
        }
    }
    return changed;
}

void save(const xvfb::display& screen, const std::string& name) {
    if (const char* folder = std::getenv("QRX_E2E_PICTURES")) {
        screen.save_screen(std::string(folder) + "/" + name);
    }
}

TEST_F(IdleOnScreen, WindowsComeToRestTabsLetGoOfTheMouseAndAModalLeavesItsOwnerAsItWas) {
    constexpr int width = 1366;
    constexpr int height = 768;
    const xvfb::display screen(width, height);
    probe_process client(QRX_E2E_CLIENT, {},
                         env({{"QT_QPA_PLATFORM", "xcb"},
                              {"DISPLAY", screen.name()},
                              {"ASAN_OPTIONS", xvfb::x_client_sanitizer_options()},
                              {"QRX_E2E_IDLE", "2000"},
                              {"QRX_E2E_TRADE", "idle"}}));
    const xvfb::rect whole{0, 0, width, height};
    std::map<std::string, double> paints;  // a second, by stage
    xvfb::rect moving;
    std::uint32_t frame_id = 0;
    std::uint32_t dialog_id = 0;
    int click_x = 0;
    int click_y = 0;
    std::vector<std::uint32_t> before;
    int tab_after = -1;
    std::string hover;
    while (auto line = client.next_line(patience)) {
        std::istringstream words(*line);
        std::string word;
        words >> word;
        if (word != "idle") {
            continue;
        }
        words >> word;
        if (word == "begin" && line->find("frame1024") != std::string::npos) {
            before = screen.pixels(whole);
            save(screen, "frame1024.ppm");
        } else if (word == "end") {
            // "<stage> <paints> <ms>": paints a second.
            std::string rest;
            std::getline(words, rest);
            const auto ms_at = rest.rfind(' ');
            const auto paints_at = rest.rfind(' ', ms_at - 1);
            const double seconds = std::atoi(rest.c_str() + ms_at + 1) / 1000.0;
            paints[rest.substr(1, paints_at - 1)] =
                std::atoi(rest.c_str() + paints_at + 1) / seconds;
        } else if (word == "moving") {
            words >> moving.x >> moving.y >> moving.width >> moving.height;
        } else if (word == "owner") {
            words >> frame_id >> dialog_id >> click_x >> click_y;
        } else if (word == "begin" && line->find("transfer") != std::string::npos) {
            const auto frame = screen.window_rect(frame_id);
            const auto dialog = screen.window_rect(dialog_id);
            ASSERT_TRUE(frame.has_value() && dialog.has_value());
            // Centred on the frame, to the pixel its halves allow.
            EXPECT_LE(std::abs((dialog->x + dialog->width / 2) - (frame->x + frame->width / 2)), 1);
            EXPECT_LE(std::abs((dialog->y + dialog->height / 2) - (frame->y + frame->height / 2)),
                      1);
            ASSERT_FALSE(before.empty());
            const std::vector<std::uint32_t> during = screen.pixels(whole);
            save(screen, "modal.ppm");
            EXPECT_EQ(changed_outside(before, during, width, *frame, *dialog, moving), 0);
            screen.click(click_x, click_y);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            EXPECT_EQ(changed_outside(before, screen.pixels(whole), width, *frame, *dialog, moving),
                      0);
        } else if (word == "tab") {
            words >> tab_after;
        } else if (word == "hover") {
            words >> word;
            if (word == "at") {
                int x = 0;
                int y = 0;
                words >> x >> y;
                screen.move_mouse(x, y);
            } else if (word == "on") {
                // Up to the frame's menu, off the tabs.
                screen.move_mouse(300, 5);
            } else {
                hover = word;
            }
        }
    }
    EXPECT_EQ(client.finish(patience), 0);

    // Every stage ran, and none painted more than the toolbar's scrolling notice line (ten
    // steps a second), a blinking caret and a quote do: a window that repaints itself without
    // end paints hundreds of times a second.
    ASSERT_EQ(paints.count("login"), 1u) << ::testing::PrintToString(client.lines());
    for (const char* stage : {"frame1366 tab0", "frame1024 tab0", "order", "transfer"}) {
        EXPECT_EQ(paints.count(stage), 1u) << stage;
    }
    EXPECT_GE(paints.size(), 9u);
    for (const auto& [stage, count] : paints) {
        EXPECT_LE(count, 25) << stage;
        EXPECT_GE(count, 0) << stage;
    }
    // The click on the first tab under the modal changed nothing.
    EXPECT_GT(tab_after, 0);
    // A tab lit under the mouse went dark once the mouse had left it.
    EXPECT_EQ(hover, "cleared");
}

}  // namespace
