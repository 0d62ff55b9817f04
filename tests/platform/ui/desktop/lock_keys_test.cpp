// The status bar's lock indicators on a real X server of the test's own (Xvfb): the panes
// are empty while the locks are off and show "CAP", "NUM" and "SCRL" once the keys are
// pressed, each pane on its own, and go empty again when its key is pressed again, on the
// screen as a person sees it.

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/probe_process.h"
#include "tests/support/xvfb_display.h"

namespace {

constexpr std::chrono::milliseconds patience{30000};

// Whether the screen shows text (dark pixels) inside the pane's box, within its border.
bool ink_in(const xvfb::display& screen, const xvfb::rect& pane) {
    const xvfb::rect inside{pane.x + 1, pane.y + 1, pane.width - 2, pane.height - 2};
    for (const std::uint32_t p : screen.pixels(inside)) {
        const int gray = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
        if (gray < 100) {
            return true;
        }
    }
    return false;
}

class LockPanes : public ::testing::Test {
protected:
    LockPanes()
        : screen_(800, 300),
          probe_(QRX_LOCK_PANES_PROBE, {},
                 {{"QT_QPA_PLATFORM", "xcb"},
                  {"DISPLAY", screen_.name()},
                  {"ASAN_OPTIONS", xvfb::x_client_sanitizer_options()}}) {}

    // Reads the probe's lines until the panes' texts are `texts`; false when they never were.
    bool wait_for_texts(const std::string& texts) {
        while (auto line = probe_.next_line(patience)) {
            std::istringstream words(*line);
            std::string word;
            words >> word;
            if (word == "panes") {
                for (xvfb::rect& pane : panes_) {
                    words >> pane.x >> pane.y >> pane.width >> pane.height;
                }
            } else if (word == "texts" && line->substr(6) == texts) {
                return true;
            }
        }
        return false;
    }

    // Waits until the screen shows ink in exactly the panes that `lit` names, as a repaint
    // follows the texts; false when it never did.
    bool screen_shows(const std::vector<bool>& lit) {
        const auto until = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < until) {
            bool all = true;
            for (std::size_t i = 0; i < panes_.size(); ++i) {
                all = all && ink_in(screen_, panes_[i]) == lit[i];
            }
            if (all) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    xvfb::display screen_;
    probe_process probe_;
    std::vector<xvfb::rect> panes_ = std::vector<xvfb::rect>(3);
};

TEST_F(LockPanes, EachPaneFollowsItsLockKey) {
    ASSERT_TRUE(wait_for_texts("||"));
    ASSERT_GT(panes_[0].width, 0);
    EXPECT_TRUE(screen_shows({false, false, false}));

    struct step {
        const char* key;
        const char* texts;
        std::vector<bool> lit;
    };
    const step steps[] = {
        {"Caps_Lock", "CAP||", {true, false, false}},
        {"Num_Lock", "CAP|NUM|", {true, true, false}},
        {"Scroll_Lock", "CAP|NUM|SCRL", {true, true, true}},
        {"Caps_Lock", "|NUM|SCRL", {false, true, true}},
        {"Num_Lock", "||SCRL", {false, false, true}},
        {"Scroll_Lock", "||", {false, false, false}},
    };
    screen_.bind_scroll_lock();
    for (const step& s : steps) {
        SCOPED_TRACE(s.texts);
        screen_.press_key(s.key);
        ASSERT_TRUE(wait_for_texts(s.texts));
        EXPECT_TRUE(screen_shows(s.lit));
    }
}

}  // namespace
