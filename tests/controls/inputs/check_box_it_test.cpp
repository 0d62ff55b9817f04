/*
 * Drives a CCheckBoxIT inside a painted popup parent through real mouse presses, state calls and
 * picture loading, and checks the results by sampling screenshots. Two samples are used: the
 * middle pixel of the 13 x 13 picture, and where the first dark caption pixels begin. SetUp
 * creates the parent and then the box, and TearDown destroys the parent and settles. The parent's
 * commands list records the notifications it receives, so a test can tell a user's click from a
 * toggle made by the owner.
 */
#include "qrx_client/controls/inputs/check_box_it.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <optional>
#include <string>

#include "tests/controls/control_fixture.h"

namespace {

using namespace ui;
using namespace controls_test;

// FocusRectangleWhenFocused scans the bottom row (y = 15) of this 120 x 16 box.
constexpr int kCheckBoxWidth = 120, kCheckBoxHeight = 16;
// The two picture colours are far apart, so near(..., 0) tells which picture is drawn.
const QColor kUnchecked(200, 60, 60);
const QColor kChecked(60, 60, 200);

// The leftmost column and the top row of dark (text) pixels.
std::optional<QPoint> text_start(const QImage& image) {
    // Rows are scanned top down, so y is kept from the first row that holds ink while x takes the
    // minimum over every dark pixel. A pixel counts as dark when R+G+B is below 150: (40, 40, 40)
    // sums to 120 and counts, but (60, 60, 60) sums to 180 and does not.
    std::optional<QPoint> start;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) + qGreen(p) + qBlue(p) < 150) {
                start = QPoint(start ? std::min(start->x(), x) : x, start ? start->y() : y);
            }
        }
    }
    return start;
}

class CheckBox : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            parent.CreateEx(0, "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 80), nullptr, 0));
        // Makes the parent the active window, which Qt needs before a child can take keyboard
        // focus in FocusRectangleWhenFocused.
        QApplication::setActiveWindow(parent.GetQWidget());
        // "记住客户号"
        ASSERT_TRUE(box.CreateEx(0, "\xBC\xC7\xD7\xA1\xBF\xCD\xBB\xA7\xBA\xC5",
                                 WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                                 CRect(20, 20, 20 + kCheckBoxWidth, 20 + kCheckBoxHeight), &parent,
                                 kCheckBoxId));
    }
    void TearDown() override {
        parent.DestroyWindow();
        settle();
    }
    // Both pictures are 13 x 13, and picture() samples the middle pixel of that size.
    void pictures() {
        box.SetImages(pics.png("uncheck.png", 13, 13, kUnchecked).c_str(),
                      pics.png("checked.png", 13, 13, kChecked).c_str());
    }
    // The picture's middle pixel.
    QRgb picture(const QImage& image) { return image.pixel(1 + 6, 6); }

    CPaintedParent parent;
    CCheckBoxIT box;
    picture_folder pics;
};

// (5, 7) lies on the picture. Each click toggles the box and adds exactly one entry to
// parent.commands, so after two clicks there are two.
TEST_F(CheckBox, AClickTogglesTheBoxAndTellsTheParentOnce) {
    pictures();
    EXPECT_TRUE(near(picture(shot(box)), kUnchecked, 0));
    click(box, QPoint(5, 7));
    EXPECT_EQ(box.GetCheck(), 1);
    EXPECT_TRUE(near(picture(shot(box)), kChecked, 0));
    EXPECT_EQ(parent.commands, (std::vector<std::string>{"0 from 1067"}));
    click(box, QPoint(5, 7));
    EXPECT_EQ(box.GetCheck(), 0);
    EXPECT_TRUE(near(picture(shot(box)), kUnchecked, 0));
    EXPECT_EQ(parent.commands.size(), 2u);
}

// A held press already shows the checked picture while GetCheck stays 0. The release at (150, 50)
// lies outside the 120 x 16 box, so it is no click.
TEST_F(CheckBox, WhileHeldDownTheUncheckedBoxShowsTheCheckedPicture) {
    pictures();
    mouse(box, QEvent::MouseButtonPress, QPoint(5, 7), Qt::LeftButton);
    EXPECT_TRUE(near(picture(shot(box)), kChecked, 0));
    EXPECT_EQ(box.GetCheck(), 0);
    // Let go outside: no click, the box stays unchecked.
    mouse(box, QEvent::MouseButtonRelease, QPoint(150, 50), Qt::LeftButton);
    EXPECT_TRUE(near(picture(shot(box)), kUnchecked, 0));
    EXPECT_EQ(box.GetCheck(), 0);
    EXPECT_TRUE(parent.commands.empty());
}

TEST_F(CheckBox, SetCheckAndOwnerToggling) {
    pictures();
    // Any nonzero state reads back as 1.
    box.SetCheck(5, TRUE);
    EXPECT_EQ(box.GetCheck(), 1);
    EXPECT_TRUE(near(picture(shot(box)), kChecked, 0));
    box.SetCheck(0, FALSE);
    EXPECT_EQ(box.GetCheck(), 0);
    // OnClicked toggles the box as a click does, but sends the parent nothing.
    box.OnClicked();
    EXPECT_EQ(box.GetCheck(), 1);
    EXPECT_TRUE(near(picture(shot(box)), kChecked, 0));
    EXPECT_TRUE(parent.commands.empty()) << "an owner's toggle is no click";
}

TEST_F(CheckBox, CaptionBesideThePictureOrAtTwoWithout) {
    const std::optional<QPoint> bare = text_start(shot(box));
    ASSERT_TRUE(bare);
    EXPECT_GE(bare->x(), 2);
    EXPECT_LE(bare->x(), 4);
    EXPECT_LE(bare->y(), 4) << "the caption's top is the client top";
    EXPECT_FALSE(near(picture(shot(box)), kUnchecked, 40)) << "no picture";

    pictures();
    box.Invalidate();
    const std::optional<QPoint> beside = text_start(shot(box));
    ASSERT_TRUE(beside);
    // The picture moves the caption right by exactly 13 pixels, its width, and leaves the
    // caption's row unchanged.
    EXPECT_EQ(beside->x(), bare->x() + 13);
    EXPECT_EQ(beside->y(), bare->y());
}

TEST_F(CheckBox, PicturesThatDoNotLoad) {
    // The unchecked one fails: the loading ends there.
    box.SetImages(pics.path("missing.png").c_str(),
                  pics.png("checked.png", 13, 13, kChecked).c_str());
    box.SetCheck(1, TRUE);
    QImage image = shot(box);
    EXPECT_FALSE(near(picture(image), kChecked, 40)) << describe(picture(image));

    // Only the checked one fails: checked boxes draw without a picture, caption at 2.
    box.SetImages(pics.png("uncheck.png", 13, 13, kUnchecked).c_str(),
                  pics.path("missing.png").c_str());
    box.Invalidate();
    image = shot(box);
    EXPECT_FALSE(near(picture(image), kChecked, 40));
    ASSERT_TRUE(text_start(image));
    EXPECT_LE(text_start(image)->x(), 4);
    box.SetCheck(0, TRUE);
    EXPECT_TRUE(near(picture(shot(box)), kUnchecked, 0));

    // No unchecked path: picture 0 cleared.
    box.SetImages(nullptr, nullptr);
    box.Invalidate();
    EXPECT_FALSE(near(picture(shot(box)), kUnchecked, 40));
}

TEST_F(CheckBox, FocusRectangleWhenFocused) {
    const QImage unfocused = shot(box);
    box.SetFocus();
    const QImage focused = shot(box);
    int changed = 0;
    // Compares the bottom row from x = 20 to 117. At least (120 - 22) / 2 - 1 = 48 of these 98
    // columns must change, as a dotted line changing every other pixel would.
    for (int x = 20; x < kCheckBoxWidth - 2; ++x) {
        changed += unfocused.pixel(x, kCheckBoxHeight - 1) != focused.pixel(x, kCheckBoxHeight - 1);
    }
    EXPECT_GE(changed, (kCheckBoxWidth - 22) / 2 - 1);
}

}  // namespace
