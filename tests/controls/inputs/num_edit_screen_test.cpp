// The numeric edit's warning balloon on a real X server without a compositor (a private Xvfb):
// outside its rounded outline the screen shows what was there before, not a black band, and
// its edge shows on every side. Run by hand with ASAN_OPTIONS holding strict_string_checks=0
// (see X_CLIENT in cmake/qrx.cmake).

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/wnd.h"
#include "qrx_client/controls/inputs/num_edit.h"
#include "tests/support/xvfb_display.h"

namespace {

using namespace ui;

constexpr int screen_width = 800;
constexpr int screen_height = 600;

// The X server, then the application on it, for the whole program.
class screen_environment : public ::testing::Environment {
public:
    void SetUp() override {
        screen = std::make_unique<xvfb::display>(screen_width, screen_height);
        screen->use_here();
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override {
        app_.reset();
        screen.reset();
    }

    std::unique_ptr<xvfb::display> screen;

private:
    int argc_ = 1;
    char name_[16] = "screen_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

screen_environment* const environment =
    static_cast<screen_environment*>(::testing::AddGlobalTestEnvironment(new screen_environment));

QWidget* shown_balloon() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("CXBalloonMsg") && w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

// Serves the user-interface thread for `ms` milliseconds: what was asked for reaches the
// server and is drawn there.
void settle(int ms) {
    ui::wait_serving([] { return false; }, ms);
}

TEST(NumEditOnScreen, TheWarningBalloonLeavesTheScreenAsItWasOutsideItsOutline) {
    const xvfb::display& screen = *environment->screen;
    CWnd parent;
    ASSERT_TRUE(
        parent.CreateEx(0, "parent", WS_POPUP | WS_VISIBLE, CRect(100, 100, 500, 400), nullptr, 0));
    CNumEdit field;
    ASSERT_TRUE(
        field.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(20, 20, 200, 44), &parent, 1040));
    field.SetRange(0, 9);
    field.SetWindowText("9");
    field.SetSel(1, 1);
    QApplication::setActiveWindow(parent.GetQWidget());
    field.SetFocus();
    settle(300);
    const xvfb::rect whole{0, 0, screen_width, screen_height};
    const std::vector<std::uint32_t> before = screen.pixels(whole);

    QTest::keyClicks(field.GetQWidget(), QStringLiteral("9"));
    QWidget* balloon = shown_balloon();
    ASSERT_NE(balloon, nullptr);
    settle(300);
    if (const char* folder = std::getenv("QRX_SCREEN_PICTURES")) {
        screen.save_screen(std::string(folder) + "/num_edit_balloon.ppm");
    }
    const std::vector<std::uint32_t> during = screen.pixels(whole);
    const QRect area = balloon->geometry();
    const QRegion outline = balloon->mask().translated(area.topLeft());
    ASSERT_FALSE(outline.isEmpty());
    ASSERT_TRUE(QRect(0, 0, screen_width, screen_height).contains(area));
    const auto at = [](int x, int y) { return static_cast<std::size_t>(y * screen_width + x); };
    int outside = 0;
    int changed_outside = 0;
    int inside = 0;
    int black_inside = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!outline.contains(QPoint(x, y))) {
                ++outside;
                changed_outside += before[at(x, y)] != during[at(x, y)] ? 1 : 0;
            } else {
                ++inside;
                black_inside += during[at(x, y)] == 0 ? 1 : 0;
            }
        }
    }
    // The pointer's sides and the rounded corners lie outside the outline.
    EXPECT_GT(outside, 100);
    EXPECT_EQ(changed_outside, 0) << "of " << outside << " pixels outside the outline";
    // The body is drawn: its black is only the text's and the edge's.
    EXPECT_LT(black_inside, inside / 10);
    // Its edge shows on every side: the outermost pixels of the outline, across the middle
    // and down a column clear of the pointer, are the edge's dark ones.
    const auto dark = [](std::uint32_t p) {
        return ((p >> 16) & 0xFFu) + ((p >> 8) & 0xFFu) + (p & 0xFFu) < 300;
    };
    const int row = area.top() + area.height() / 2;
    const int column = area.left() + area.width() * 3 / 4;
    // The first pixel inside the outline walking from `from` by `step`.
    const auto first_inside = [&](QPoint from, QPoint step) {
        for (QPoint p = from; area.contains(p); p += step) {
            if (outline.contains(p)) {
                return std::optional<QPoint>(p);
            }
        }
        return std::optional<QPoint>();
    };
    const std::optional<QPoint> ends[] = {
        first_inside(QPoint(area.left(), row), QPoint(1, 0)),
        first_inside(QPoint(area.right(), row), QPoint(-1, 0)),
        first_inside(QPoint(column, area.top()), QPoint(0, 1)),
        first_inside(QPoint(column, area.bottom()), QPoint(0, -1))};
    for (const std::optional<QPoint>& end : ends) {
        ASSERT_TRUE(end.has_value());
        EXPECT_TRUE(dark(during[at(end->x(), end->y())])) << end->x() << "," << end->y();
    }
    parent.DestroyWindow();
}

}  // namespace
