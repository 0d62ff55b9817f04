/*
 * Checks CComboBoxIT, a skinned owner-drawn drop list, by rendering it and sampling pixels for the
 * flat field, the rounded outline, the drop button bitmaps, hover colours, list items and the
 * focus rectangle, along with item heights, font and notifications. CProbeCombo exposes the
 * protected hover flags and counts timer ticks. cursor_and_tick moves the real cursor and sends
 * WM_TIMER straight away, so each hover step is checked without waiting on the timer. SetUp adds
 * three items, selects the first, and parks the cursor at (290, 190), inside the 300 x 200 parent
 * but outside the combo, so tests start unhovered.
 */
#include "qrx_client/controls/inputs/combo_box_it.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QTest>
#include <string>

#include "tests/controls/control_fixture.h"

namespace {

using namespace ui;
using namespace controls_test;

// The drop button starts 27 pixels in from the right edge, at x = 133; button_middle and the pixel
// checks derive their x from this width.
constexpr int kComboWidth = 160;
const QColor kField(242, 242, 242);
const QColor kOutline(135, 155, 200);
const QColor kOutlineHot(102, 199, 250);
// Fill colours of the generated 25 x 25 normal and pressed button bitmaps.
const QColor kButton(30, 90, 30);
const QColor kButtonHot(200, 100, 0);

// Reads the hover flags and counts the timer's ticks.
class CProbeCombo : public CComboBoxIT {
public:
    // Counts every WM_TIMER that reaches the probe, including the ones cursor_and_tick sends.
    int ticks = 0;
    int over() const { return m_mouse_over; }
    int hot() const { return m_button_hot; }
    static constexpr UINT_PTR timer_id = kHoverTimer;

protected:
    // Counts the tick and then forwards it, so the base class's hover logic still runs.
    void OnTimer(UINT_PTR id) {
        ++ticks;
        CComboBoxIT::OnTimer(id);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeCombo, CComboBoxIT)
ON_WM_TIMER()
END_MESSAGE_MAP()

class SkinnedCombo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            parent.CreateEx(0, "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
        QApplication::setActiveWindow(parent.GetQWidget());
        ASSERT_TRUE(combo.CreateEx(
            0, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED,
            CRect(20, 20, 20 + kComboWidth, 44), &parent, kComboId));
        // Both bitmaps are drawn unscaled at (right - 27, 1), so pixel (133 + 24, 25) is the last
        // pixel of the 25 x 25 bitmap.
        combo.SetButtonBitmaps(pics.bmp("select.bmp", 25, 25, kButton).c_str(),
                               pics.bmp("select_click.bmp", 25, 25, kButtonHot).c_str());
        combo.AddString("SMS");
        combo.AddString("Token");
        combo.AddString("Card");
        combo.SetCurSel(0);
        QCursor::setPos(QPoint(290, 190));
    }
    void TearDown() override {
        parent.DestroyWindow();
        settle();
    }
    // Moves the cursor to `at` (client coordinates) and lets the timer read it.
    void cursor_and_tick(QPoint at) {
        // QCursor works in screen coordinates, so the client point is mapped to global first.
        QCursor::setPos(combo.GetQWidget()->mapToGlobal(at));
        combo.SendMessage(WM_TIMER, CProbeCombo::timer_id);
    }
    int height() const { return combo.GetQWidget()->height(); }
    // x = 160 - 27 + 12 = 145 and y = 13 = 1 + 12, which is the bitmap's middle pixel.
    QPoint button_middle() const { return QPoint(kComboWidth - 27 + 12, 13); }

    CPaintedParent parent;
    CProbeCombo combo;
    picture_folder pics;
};

TEST_F(SkinnedCombo, ItemHeightsAndOwnFont) {
    // With -1 the call reports the selection field's height (22); with 0 it reports the list
    // items' height (27).
    EXPECT_EQ(combo.GetItemHeight(-1), 22);
    EXPECT_EQ(combo.GetItemHeight(0), 27);
    ASSERT_NE(combo.GetFont(), nullptr);
    LOGFONT lf;
    ASSERT_TRUE(combo.GetFont()->GetLogFont(&lf));
    EXPECT_EQ(lf.lfHeight, 12);
    EXPECT_EQ(lf.lfWeight, FW_THIN);
}

TEST_F(SkinnedCombo, FieldIsFlatGreyInsideTheRoundedOutline) {
    const QImage image = shot(combo);
    const int h = height();
    EXPECT_TRUE(near(image.pixel(60, h / 2), kField, 0)) << describe(image.pixel(60, h / 2));
    EXPECT_TRUE(near(image.pixel(100, h - 3), kField, 0));
    for (const QPoint edge :
         {QPoint(50, 0), QPoint(50, h - 1), QPoint(0, h / 2), QPoint(kComboWidth - 1, h / 2)}) {
        EXPECT_TRUE(near(image.pixel(edge), kOutline, 0))
            << edge.x() << "," << edge.y() << " " << describe(image.pixel(edge));
    }
    // The two outer corners fall outside the rounded clip, so they show the parent's fill.
    for (const QPoint corner : {QPoint(0, 0), QPoint(kComboWidth - 1, h - 1)}) {
        EXPECT_TRUE(near(image.pixel(corner), parent.fill, 0))
            << "outside the rounded clip " << describe(image.pixel(corner));
    }
    // The normal drop button, unscaled at (right - 27, 1).
    EXPECT_TRUE(near(image.pixel(kComboWidth - 27, 1), kButton, 0));
    EXPECT_TRUE(near(image.pixel(kComboWidth - 27 + 24, 25), kButton, 0));
}

TEST_F(SkinnedCombo, SelectedTextIsWrittenFromFiveFour) {
    const QImage image = shot(combo);
    QRect ink;
    for (int y = 1; y < height() - 1; ++y) {
        // Skips the outline ring and the button region from x = 132 on. Dark here means R+G+B
        // below 300. The allowed ranges of 5 to 7 and 4 to 9 leave room for glyph bearings.
        for (int x = 1; x < kComboWidth - 28; ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) + qGreen(p) + qBlue(p) < 300) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    ASSERT_FALSE(ink.isNull());
    EXPECT_GE(ink.left(), 5);
    EXPECT_LE(ink.left(), 7);
    EXPECT_GE(ink.top(), 4);
    EXPECT_LE(ink.top(), 9);
}

TEST_F(SkinnedCombo, HoverFollowsTheCursorOnEveryTick) {
    shot(combo);
    const QPoint field(40, 10), outside(-30, 10);
    // The steps run in order and each builds on the last. Once the list is dropped, the hover
    // flags freeze at their values. They clear only when the list is closed and the cursor is
    // outside. Each step checks the outline at (50, 0) and the button at (135, 3).
    struct step {
        const char* name;
        QPoint at;
        bool dropped;
        int over, hot;
        QColor outline, button;
    } steps[] = {
        {"over the field", field, false, 1, 0, kOutlineHot, kButton},
        {"over the drop button", button_middle(), false, 1, 1, kOutlineHot, kButtonHot},
        {"back over the field", field, false, 1, 0, kOutlineHot, kButton},
        {"over the drop button again", button_middle(), false, 1, 1, kOutlineHot, kButtonHot},
        {"list open, field: the button stays hot", field, true, 1, 1, kOutlineHot, kButtonHot},
        {"list open, cursor away: all kept", outside, true, 1, 1, kOutlineHot, kButtonHot},
        {"list closed, cursor away: cleared", outside, false, 0, 0, kOutline, kButton},
    };
    for (const step& s : steps) {
        // Opens or closes the list only when the step's wanted state differs from the current one.
        if (s.dropped != (combo.GetDroppedState() != FALSE)) {
            combo.ShowDropDown(s.dropped);
        }
        cursor_and_tick(s.at);
        const QImage image = shot(combo);
        EXPECT_EQ(combo.over(), s.over) << s.name;
        EXPECT_EQ(combo.hot(), s.hot) << s.name;
        EXPECT_TRUE(near(image.pixel(50, 0), s.outline, 0)) << s.name;
        EXPECT_TRUE(near(image.pixel(kComboWidth - 27 + 2, 3), s.button, 0))
            << s.name << " " << describe(image.pixel(kComboWidth - 27 + 2, 3));
    }
}

// Runs on the real timer. Ticks start after the first mouse move and keep coming while the list is
// open, even with the cursor away. Once the list closes and the hover clears, 200 ms of event
// serving must add no tick.
TEST_F(SkinnedCombo, TheTimerRunsFromTheFirstMoveUntilTheCursorIsOutside) {
    shot(combo);
    QCursor::setPos(combo.GetQWidget()->mapToGlobal(QPoint(40, 10)));
    mouse(combo, QEvent::MouseMove, QPoint(40, 10));
    EXPECT_TRUE(serve_until([&] { return combo.ticks >= 2; }));
    EXPECT_EQ(combo.over(), 1);

    combo.ShowDropDown(TRUE);
    QCursor::setPos(QPoint(290, 190));
    const int before = combo.ticks;
    EXPECT_TRUE(serve_until([&] { return combo.ticks >= before + 2; })) << "kept while open";
    EXPECT_EQ(combo.over(), 1);

    combo.ShowDropDown(FALSE);
    EXPECT_TRUE(serve_until([&] { return combo.over() == 0; }));
    const int stopped = combo.ticks;
    QElapsedTimer quiet;
    quiet.start();
    serve_until([&] { return quiet.elapsed() > 200; }, 400);
    EXPECT_EQ(combo.ticks, stopped) << "the timer stopped";
}

TEST_F(SkinnedCombo, ListItemsSelectedDarkerWithAFrameOthersGrey) {
    combo.SetCurSel(1);
    combo.ShowDropDown(TRUE);
    auto* view = static_cast<QComboBox*>(combo.GetQWidget())->view();
    ASSERT_TRUE(serve_until([&] { return view->isVisible(); }));
    view->setCurrentIndex(view->model()->index(1, 0));
    // The list viewport is grabbed directly, because the list is a separate popup view and not
    // part of the combo's own image.
    const QImage list = view->viewport()->grab().toImage();
    const QRect selected = view->visualRect(view->model()->index(1, 0));
    const QRect other = view->visualRect(view->model()->index(2, 0));
    EXPECT_EQ(selected.height(), 27);
    // Samples 30 pixels right of centre and 3 below the row's top to avoid the item's text. The
    // selected row is filled (222, 222, 222) and framed in the hot outline colour; other rows use
    // the field grey.
    EXPECT_TRUE(
        near(list.pixel(selected.center().x() + 30, selected.top() + 3), QColor(222, 222, 222), 0))
        << describe(list.pixel(selected.center().x() + 30, selected.top() + 3));
    EXPECT_TRUE(near(list.pixel(selected.left(), selected.center().y()), kOutlineHot, 0));
    EXPECT_TRUE(near(list.pixel(selected.center().x(), selected.top()), kOutlineHot, 0));
    EXPECT_TRUE(near(list.pixel(other.center().x() + 30, other.top() + 3), kField, 0));
    combo.ShowDropDown(FALSE);
}

TEST_F(SkinnedCombo, AUsersChoiceTellsTheParent) {
    combo.SetFocus();
    parent.commands.clear();
    // Only the keyboard choice notifies the parent. The later SetCurSel(2) adds nothing, so the
    // list still holds one entry.
    QTest::keyClick(combo.GetQWidget(), Qt::Key_Down);
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(parent.commands, (std::vector<std::string>{"1 from 1144"}));  // CBN_SELCHANGE
    combo.SetCurSel(2);
    EXPECT_EQ(parent.commands.size(), 1u) << "a call is no choice";
}

TEST_F(SkinnedCombo, MissingBitmapsLeaveTheFieldsFillOnTheButton) {
    // A file that fails to load plus a null pressed path leave the button area showing the field's
    // own fill.
    combo.SetButtonBitmaps(pics.path("none.bmp").c_str(), nullptr);
    combo.Invalidate();
    const QImage image = shot(combo);
    EXPECT_TRUE(near(image.pixel(kComboWidth - 27 + 2, 3), kField, 0));
}

TEST_F(SkinnedCombo, FocusRectangleLeavesTheButtonAlone) {
    const QImage unfocused = shot(combo);
    combo.SetFocus();
    const QImage focused = shot(combo);
    int changed = 0;
    // Row 2 from x = 3 to 128 must change in at least (160 - 34) / 2 - 1 = 62 columns. Every
    // column from 132 to the right edge, the button, must stay identical.
    for (int x = 3; x < kComboWidth - 31; ++x) {
        changed += unfocused.pixel(x, 2) != focused.pixel(x, 2);
    }
    EXPECT_GE(changed, (kComboWidth - 34) / 2 - 1);
    for (int x = kComboWidth - 28; x < kComboWidth; ++x) {
        EXPECT_EQ(unfocused.pixel(x, 2), focused.pixel(x, 2)) << x;
    }
}

}  // namespace
