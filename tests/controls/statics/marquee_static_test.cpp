// The scrolling notice line, driven by its timer's ticks: where the text stands after n ticks,
// how it enters again, what a tick repaints, what a repeated or a new text does, and calls
// from another thread.

#include "qrx_client/controls/statics/marquee_static.h"

#include <gtest/gtest.h>

#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/gdi/window_dc.h"
#include "tests/controls/painted_parent.h"
#include "tests/controls/window_timers.h"
#include "tests/platform/kits/ink.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;
using controls_test::painted_parent;
using kits_test::box_of;
using kits_test::picture_of;

// Expected text positions are width - 4 * ticks, since each tick moves the text 4 pixels left.
constexpr int width = 200;
const std::string short_text = "Notice ABC";
const std::string long_text = "系统公告：本系统将于今晚二十二点停机维护，请各位客户提前做好安排 MM";

// The parent's colours and the panel grey all sum far above 300, so only text pixels pass.
bool text_ink(QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) < 300; }

// A 300 x 60 parent holds a 200 x 20 marquee at (10, 10) with a 14-pixel-high GB2312 font, so
// widths from text_width match what the control draws.
class Marquee : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.create(300, 60));
        ASSERT_TRUE(marquee.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 10 + width, 30),
                                     &parent, 1131));
        font.CreateFont(-14, 0, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, "宋体");
        marquee.SetFont(&font);
    }
    void TearDown() override {
        parent.DestroyWindow();
        ui_test::flush_deferred();
    }

    // The text's pixels on the control; null when none shows.
    QRect ink() { return box_of(picture_of(marquee.GetQWidget()), text_ink); }
    // Each WM_TIMER with id 1, sent synchronously, moves the text one step.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            marquee.SendMessage(WM_TIMER, 1);
        }
    }
    // Measures with the test's font selected into a DC on the control itself, so the width matches
    // the control's own drawing.
    int text_width(const std::string& text) {
        CClientDC dc(&marquee);
        dc.SelectObject(&font);
        return dc.GetTextExtent(text).cx;
    }
    std::vector<int> timer_intervals() {
        return controls_test::timer_intervals(marquee.GetQWidget());
    }

    painted_parent parent;
    CMarqueeStatic marquee;
    CFont font;
};

TEST_F(Marquee, AfterNTicksTheTextStartsAtWidthLessFourN) {
    marquee.SetScrollText(short_text);
    EXPECT_EQ(timer_intervals(), std::vector<int>{100});
    EXPECT_TRUE(ink().isNull()) << "the text starts beyond the right edge";
    // With no text inside yet, the control's pixel (5, 5) is the value 0xF2F2F2, the same as
    // painted_parent::panel_grey.
    EXPECT_EQ(picture_of(marquee.GetQWidget()).pixel(5, 5) & RGB_MASK, 0xF2F2F2u);

    ticks(10);
    const QRect at_ten = ink();
    ASSERT_FALSE(at_ten.isNull());
    // After 10 ticks the text origin is 200 - 4 * 10 = 160, and its ink may begin up to 2 pixels
    // later.
    EXPECT_GE(at_ten.left(), width - 40);
    EXPECT_LE(at_ten.left(), width - 40 + 2) << "no more than the first glyph's bearing";
    for (const int n : {11, 25, 40}) {
        // Steps by the difference from the previous total (1, then 14, then 15 ticks), so the
        // totals are 11, 25 and 40.
        ticks(n - (n == 11 ? 10 : n == 25 ? 11 : 25));
        // At 25 ticks, for example, the ink lies 4 * 15 = 60 pixels left of where it stood at 10.
        EXPECT_EQ(ink().left(), at_ten.left() - 4 * (n - 10)) << n << " ticks";
    }
}

TEST_F(Marquee, ATextWiderThanTheControlScrollsOutThenEntersAgainAtTheRight) {
    const int cx = text_width(long_text);
    ASSERT_GT(cx, width);
    marquee.SetScrollText(long_text);
    // The offset returns to 0 on the tick that makes offset - cx reach the width.
    const int wrap = (width + cx + 3) / 4;
    // The text's right end is at width + cx - 4 * wrap + 4 * (ticks left); three ticks before the
    // wrap that lands between 9 and 12.
    ticks(wrap - 3);
    const QRect leaving = ink();
    ASSERT_FALSE(leaving.isNull()) << "its last character is still on the left";
    EXPECT_LT(leaving.right(), 16);
    // One tick before the wrap the right end lies between 1 and 4, so at most a sliver of ink
    // remains.
    ticks(2);
    EXPECT_TRUE(ink().isNull() || ink().right() < 8);
    // The wrap tick resets the offset to 0, putting the text origin at x = 200, past the right
    // edge.
    ticks(1);
    EXPECT_TRUE(ink().isNull()) << "offset 0: just beyond the right edge";
    // One tick later the origin is 196, inside the control.
    ticks(1);
    const QRect entering = ink();
    ASSERT_FALSE(entering.isNull());
    EXPECT_GE(entering.left(), width - 4);
}

// Repeating the same text leaves the offset as it was, so the next tick moves it exactly 4 pixels.
// A new text restarts beyond the right edge with a 100 ms timer, and after 3 ticks it starts at
// 188 or later.
TEST_F(Marquee, TheSameTextKeepsItsPlaceADifferentOneStartsAgain) {
    marquee.SetScrollText(short_text);
    ticks(15);
    const int left = ink().left();
    marquee.SetScrollText(short_text);
    EXPECT_EQ(ink().left(), left);
    ticks(1);
    EXPECT_EQ(ink().left(), left - 4);

    marquee.SetScrollText("Other notice");
    EXPECT_TRUE(ink().isNull());
    EXPECT_EQ(timer_intervals(), std::vector<int>{100});
    ticks(3);
    EXPECT_GE(ink().left(), width - 12);
}

// The parts of a widget its paints cover, one a paint.
class paint_areas final : public QObject {
public:
    explicit paint_areas(QWidget* watched) : watched_(watched) {
        watched_->installEventFilter(this);
    }
    // Removing the filter keeps a paint arriving after this object is gone from reaching it.
    ~paint_areas() override { watched_->removeEventFilter(this); }
    std::vector<QRect> areas;

protected:
    // Records each paint's bounding rectangle and returns false, so the widget still paints.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            areas.push_back(static_cast<QPaintEvent*>(e)->region().boundingRect());
        }
        return false;
    }

private:
    QWidget* watched_;
};

// A tick repaints where the text was and where it is now, nothing else; the line on the
// screen is what a paint of all of it shows.
TEST_F(Marquee, ATickRepaintsOnlyWhereTheTextMoved) {
    const int cx = text_width(short_text);
    // The 8 spare pixels make sure that on some ticks the whole text and its old place both lie
    // inside the control.
    ASSERT_LT(cx + 8, width);
    marquee.SetScrollText(short_text);
    // Only the ticks sent here move the text.
    marquee.KillTimer(1);
    // Lets the paint that follows SetScrollText happen before any paint is counted.
    ui_test::serve_for(100);
    QWidget* line = marquee.GetQWidget();
    for (int tick = 1; tick <= 30; ++tick) {
        SCOPED_TRACE(tick);
        paint_areas painted(line);
        ticks(1);
        ui_test::serve_for(20);
        // The text's origin after this tick, which is negative once it has passed the left edge.
        const int now = width - 4 * tick;
        ASSERT_LE(painted.areas.size(), 1u);
        if (painted.areas.empty()) {
            ADD_FAILURE() << "nothing repainted";
            continue;
        }
        // The area runs from the new origin to the old end (now + 4 + cx), clipped to the control.
        // For example, tick 1 with cx = 70 covers x 196 to min(200, 270) - 1 = 199.
        EXPECT_EQ(painted.areas[0],
                  QRect(QPoint(std::max(0, now), 0),
                        QPoint(std::min(width, now + 4 + cx) - 1, line->height() - 1)));
        // Grabs the parent's window at the marquee's offset (10, 10), so the line on screen can be
        // compared with a full render of the control.
        const QImage shown =
            parent.GetQWidget()
                ->screen()
                ->grabWindow(parent.GetQWidget()->winId(), 10, 10, width, line->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shown, picture_of(line));
    }
}

TEST_F(Marquee, SetFromAWorkerThreadItScrollsOnItsTimer) {
    // Even when the text is set from a worker, the 100 ms timer must start and the text must
    // appear and then move left while this thread serves events.
    ui_test::run_worker([&] { marquee.SetScrollText(short_text); });
    EXPECT_EQ(timer_intervals(), std::vector<int>{100});
    ASSERT_TRUE(ui_test::serve_until([&] { return !ink().isNull(); }));
    const int first = ink().left();
    ASSERT_TRUE(ui_test::serve_until([&] { return ink().left() < first; }));
}

// Calls after DestroyWindow, from a worker and from this thread, and on a control never created
// must simply return; the last one keeps a zero handle.
TEST_F(Marquee, AWindowThatHasGoneEndsTheCallQuietly) {
    marquee.SetScrollText(short_text);
    marquee.DestroyWindow();
    ui_test::run_worker([&] { marquee.SetScrollText("Other notice"); });
    marquee.SetScrollText(short_text);

    CMarqueeStatic never_created;
    never_created.SetScrollText(short_text);
    EXPECT_EQ(never_created.GetSafeHwnd(), 0u);
}

// The control is heap-allocated so that reset destroys it mid-test, and QPointer shows whether the
// widget itself went away. serve_for(250) then lets more than two 100 ms periods pass, so a
// leftover timer would fire inside the test.
TEST_F(Marquee, DestroyingTheControlStopsItsTimer) {
    auto running = std::make_unique<CMarqueeStatic>();
    ASSERT_TRUE(
        running->CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(10, 35, 210, 55), &parent, 1132));
    running->SetScrollText(short_text);
    QPointer<QWidget> widget = running->GetQWidget();
    ASSERT_EQ(controls_test::timer_intervals(widget).size(), 1u);
    running.reset();
    ui_test::flush_deferred();
    EXPECT_TRUE(widget.isNull() || controls_test::timer_intervals(widget).empty());
    ui_test::serve_for(250);
}

}  // namespace
