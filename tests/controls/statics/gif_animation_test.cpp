// The animated GIF control: nothing drawn until a picture is loaded; a loaded GIF shows its
// frames at their places, each for its own delay (100 ms when it has none), round and round.

#include "qrx_client/controls/statics/gif_animation.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <gif_lib.h>

#include "tests/controls/gif_maker.h"
#include "tests/controls/painted_parent.h"
#include "tests/controls/window_timers.h"
#include "tests/platform/kits/ink.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;
using namespace controls_test;
using kits_test::box_of;
using kits_test::picture_of;

// Red, green, blue, white.
const std::vector<QRgb> palette = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                   qRgb(255, 255, 255)};

using kits_test::rgb_of;

// A 200 x 100 parent holds a hidden 30 x 20 GIF control at (10, 10), so any pixel the control
// leaves undrawn shows left_colour.
class GifAnimation : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.create(200, 100));
        // Over the parent's left half.
        ASSERT_TRUE(gif.CreateEx(0, "", WS_CHILD, CRect(10, 10, 40, 30), &parent, 1130));
    }
    void TearDown() override {
        parent.DestroyWindow();
        ui_test::flush_deferred();
    }

    // Three frames on a 12 x 8 canvas: all red for 0 ms; green with a transparent left half
    // for 50 ms, drawn over the first; a 4 x 2 blue block at (6, 5) for 200 ms.
    std::string three_frames() {
        gif_maker_file file;
        file.width = 12;
        file.height = 8;
        file.global_palette = palette;
        file.loops = 0;
        // Frame 0 sets no delay, which is why the first StartTimer below expects the 100 ms
        // fallback.
        file.frames.push_back(gif_pattern_frame(12, 8, [](int, int) { return 0; }));
        file.frames.push_back(gif_pattern_frame(12, 8, [](int x, int) { return x < 6 ? 3 : 1; }));
        file.frames.back().delay_ms = 50;
        // Index 3 is transparent in this frame, so its columns x < 6 let frame 0's red show at (2,
        // 2) after the first tick.
        file.frames.back().transparent_index = 3;
        file.frames.back().disposal = DISPOSE_DO_NOT;
        // Frame 2 covers only (6, 5) to (9, 6); the test expects every other pixel of the control
        // to show the parent.
        file.frames.push_back(gif_pattern_frame(4, 2, [](int, int) { return 2; }));
        file.frames.back().x = 6;
        file.frames.back().y = 5;
        file.frames.back().delay_ms = 200;
        const QString path = dir.filePath(QStringLiteral("anim.gif"));
        EXPECT_TRUE(write_gif(path, file));
        return path.toStdString();
    }

    QImage picture() {
        gif.ShowWindow(SW_SHOW);
        // The control is created without WS_VISIBLE, so it must be shown before its widget is
        // rendered.
        return picture_of(gif.GetQWidget());
    }
    std::vector<int> timer_intervals() { return controls_test::timer_intervals(gif.GetQWidget()); }
    // One WM_TIMER with id 1, sent synchronously, steps one frame without waiting for the real
    // timer.
    void tick() { gif.SendMessage(WM_TIMER, 1); }

    QTemporaryDir dir;
    painted_parent parent;
    CGifAnimation gif;
};

TEST_F(GifAnimation, HiddenAndNeverLoadedDrawsNothing) {
    EXPECT_FALSE(gif.IsWindowVisible());
    EXPECT_EQ(gif.GetFrameWidth(), 0);
    EXPECT_EQ(gif.GetFrameHeight(), 0);
    const QImage image = picture();
    EXPECT_TRUE(box_of(image, [](QRgb p) {
                    return rgb_of(p) != rgb_of(painted_parent::left_colour);
                }).isNull());
}

TEST_F(GifAnimation, TicksStepThroughTheFramesWithTheirDelaysAndWrap) {
    ASSERT_EQ(gif.Load(three_frames()), 3);
    EXPECT_EQ(gif.GetFrameWidth(), 12);
    EXPECT_EQ(gif.GetFrameHeight(), 8);

    // Frame 0: red over the canvas, the parent beside it.
    QImage image = picture();
    EXPECT_EQ(rgb_of(image.pixel(0, 0)), rgb_of(palette[0]));
    EXPECT_EQ(rgb_of(image.pixel(11, 7)), rgb_of(palette[0]));
    EXPECT_EQ(rgb_of(image.pixel(12, 0)), rgb_of(painted_parent::left_colour));
    EXPECT_EQ(rgb_of(image.pixel(0, 8)), rgb_of(painted_parent::left_colour));

    // The interval comes from the current frame's delay; calling StartTimer again leaves a single
    // 100 ms timer.
    gif.StartTimer();
    EXPECT_EQ(timer_intervals(), std::vector<int>{100}) << "frame 0 has no delay";
    gif.StartTimer();
    EXPECT_EQ(timer_intervals(), std::vector<int>{100}) << "a second start changes nothing";

    // Each tick advances one frame and rearms the timer with that frame's delay, 50 ms for frame
    // 1.
    tick();
    EXPECT_EQ(timer_intervals(), std::vector<int>{50});
    image = picture();
    EXPECT_EQ(rgb_of(image.pixel(2, 2)), rgb_of(palette[0])) << "the first frame shows through";
    EXPECT_EQ(rgb_of(image.pixel(8, 2)), rgb_of(palette[1]));

    tick();
    EXPECT_EQ(timer_intervals(), std::vector<int>{200});
    image = picture();
    EXPECT_EQ(rgb_of(image.pixel(6, 5)), rgb_of(palette[2]));
    EXPECT_EQ(rgb_of(image.pixel(9, 6)), rgb_of(palette[2]));
    EXPECT_EQ(rgb_of(image.pixel(5, 5)), rgb_of(painted_parent::left_colour))
        << "only the block is drawn";
    EXPECT_EQ(rgb_of(image.pixel(6, 4)), rgb_of(painted_parent::left_colour));
    EXPECT_EQ(rgb_of(image.pixel(10, 7)), rgb_of(painted_parent::left_colour));

    // The third tick wraps from frame 2 to frame 0: the interval is 100 again and red is back at
    // the canvas corner (11, 7).
    tick();
    EXPECT_EQ(timer_intervals(), std::vector<int>{100}) << "back to the first frame";
    EXPECT_EQ(rgb_of(picture().pixel(11, 7)), rgb_of(palette[0]));
}

// The running timer drives the animation here; serve_until pumps events and returns whether frame
// 1's green reached (8, 2).
TEST_F(GifAnimation, TheTimerPlaysTheFramesByItself) {
    ASSERT_EQ(gif.Load(three_frames()), 3);
    gif.ShowWindow(SW_SHOW);
    gif.StartTimer();
    // Frame 1 after 100 ms: green on the right half.
    EXPECT_TRUE(ui_test::serve_until(
        [&] { return rgb_of(picture_of(gif.GetQWidget()).pixel(8, 2)) == rgb_of(palette[1]); }));
}

// A good load comes first, so the failed Load must clear the earlier frames: zero count, zero
// width, and nothing drawn even after StartTimer and a tick.
TEST_F(GifAnimation, AFileThatIsNotAGifLoadsNoFramesAndDrawsNothing) {
    ASSERT_EQ(gif.Load(three_frames()), 3);
    const QString text = dir.filePath(QStringLiteral("text.gif"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("GIF? no, a text");
    file.close();
    EXPECT_EQ(gif.Load(text.toStdString()), 0);
    EXPECT_EQ(gif.GetFrameWidth(), 0);
    gif.StartTimer();
    tick();
    EXPECT_TRUE(box_of(picture(), [](QRgb p) {
                    return rgb_of(p) != rgb_of(painted_parent::left_colour);
                }).isNull());
}

}  // namespace
