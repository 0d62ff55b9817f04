/*
 * Tests CButtonIT, a skinned push button, by creating it inside a painted parent popup. Each test
 * drives the button with simulated mouse, focus, enable and tooltip events, then checks both its
 * kept fields and grabbed pixels. CProbeButton exposes the protected state, the clicked flag, the
 * current picture index, the picture slots and the picture rectangle. ink and marked_corner find
 * the caption and a red picture corner in a grab. The ImageButton fixture builds the parent and a
 * second focusable edit, and the expected colours follow from the pictures made here, such as
 * kPicture drawn as kBrightened when hovered.
 */
#include "qrx_client/controls/inputs/button_it.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QToolTip>
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/controls/edit.h"
#include "tests/controls/control_fixture.h"

namespace {

using namespace ui;
using namespace controls_test;

constexpr UINT kOtherId = 1001;
constexpr int kButtonWidth = 102, kButtonHeight = 42;
// kPicture is the fill of the normal test picture, and kBrightened is the colour the tests expect
// that fill to have while the button is hovered or pressed.
const QColor kPicture(100, 150, 200);
const QColor kBrightened(118, 170, 223);

// Reads what the button keeps.
class CProbeButton : public CButtonIT {
public:
    // In these tests state is 0 for normal, 1 for hovered, 2 for pressed and 4 for disabled. index
    // picks a slot in SetImages order: normal, hover, pressed, focused, disabled, so 3 is the
    // focused look.
    int state() const { return m_state; }
    int clicked() const { return m_clicked; }
    int index() const { return CurrentIndex(); }
    // has_image and image_width read slot i directly, and image_width assumes that the slot is
    // filled.
    bool has_image(int i) const { return m_images[i] != nullptr; }
    int image_width(int i) const { return static_cast<int>(m_images[i]->GetWidth()); }
    CRect image_rect() const { return m_image_rect; }
};

// The smallest rectangle of dark (text) pixels inside the button's highlight ring.
std::optional<QRect> ink(const QImage& image) {
    QRect box;
    // The scan stops two pixels short of every edge, so the highlight ring on the button's border
    // never counts as ink.
    for (int y = 2; y < image.height() - 2; ++y) {
        for (int x = 2; x < image.width() - 2; ++x) {
            const QRgb p = image.pixel(x, y);
            // A pixel is ink if its channel sum is under 200, meaning dark text, or if it is
            // strongly blue with little red, the focused caption colour. For example, (0, 0, 200)
            // sums to 200 and fails the first test, but passes the second.
            if (qRed(p) + qGreen(p) + qBlue(p) < 200 || (qBlue(p) > 150 && qRed(p) < 60)) {
                // OR-ing one-pixel rectangles grows box into the bounding box of every ink pixel
                // found.
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    // A null box means no ink pixel was found, and callers then treat the button as having no
    // caption.
    return box.isNull() ? std::nullopt : std::optional<QRect>(box);
}

// Where the picture's marked corner pixel (pure red, brightened or not) is.
std::optional<QPoint> marked_corner(const QImage& image) {
    // The scan goes row by row, so the first match is the topmost, then leftmost, red pixel.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 240 && qGreen(p) < 30 && qBlue(p) < 30) {
                return QPoint(x, y);
            }
        }
    }
    return std::nullopt;
}

class ImageButton : public ::testing::Test {
protected:
    void SetUp() override {
        // The parent is made the active window so that focus can move between the button and the
        // edit inside it.
        ASSERT_TRUE(
            parent.CreateEx(0, "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
        QApplication::setActiveWindow(parent.GetQWidget());
        // other sits away from the button and is the widget the tests focus when the button has to
        // lose focus.
        ASSERT_TRUE(other.CreateEx(0, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                   CRect(200, 150, 280, 170), &parent, kOtherId));
    }
    void TearDown() override {
        // Destroying the parent also destroys the button and the edit it holds.
        parent.DestroyWindow();
        settle();
    }
    void make(const std::string& caption = "") {
        ASSERT_TRUE(button.CreateEx(0, caption, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                    CRect(20, 20, 20 + kButtonWidth, 20 + kButtonHeight), &parent,
                                    kButtonId));
    }
    // Five pictures 20 x 16 of distinct colours, the normal one (100, 150, 200).
    void five_pictures() {
        // Each picture is 20 x 16 with its own fill, so a sampled pixel tells which slot is drawn;
        // Qt::red marks the corner that marked_corner looks for.
        ASSERT_EQ(
            button.SetImages(pics.png("n.png", 20, 16, kPicture, Qt::red).c_str(),
                             pics.png("h.png", 20, 16, QColor(10, 10, 240), Qt::red).c_str(),
                             pics.png("p.png", 20, 16, QColor(10, 240, 10), Qt::red).c_str(),
                             pics.png("f.png", 20, 16, QColor(240, 240, 10), Qt::red).c_str(),
                             pics.png("d.png", 20, 16, QColor(128, 128, 128), Qt::red).c_str()),
            Gdiplus::Ok);
    }
    QRgb picture_pixel(const QImage& image) {
        const CRect r = button.image_rect();
        // Sampling 5 pixels in from the picture rectangle's corner reads the fill, away from the
        // red mark.
        return image.pixel(r.left + 5, r.top + 5);
    }
    // The point (50, 20) lies inside the 102 x 42 button.
    void hover() { mouse(button, QEvent::MouseMove, QPoint(50, 20)); }

    CPaintedParent parent;
    CEdit other;
    CProbeButton button;
    picture_folder pics;
};

TEST_F(ImageButton, WithoutPicturesOnlyTheHighlightRingAndTheCentredCaptionShow) {
    make("OK");
    const QColor ring(80, 145, 96);  // white at alpha 47 over the parent
    struct step {
        const char* name;
        std::function<void()> act;
        int expected_state;
    } steps[] = {
        {"normal", [] {}, 0},
        {"hover", [&] { hover(); }, 1},
        {"pressed",
         [&] {
             mouse(button, QEvent::MouseButtonPress, {50, 20}, Qt::LeftButton);
         },
         2},
        {"released",
         [&] {
             mouse(button, QEvent::MouseButtonRelease, {50, 20}, Qt::LeftButton);
         },
         1},
        {"clicked, mouse away", [&] { leave(button); }, 0},
        {"disabled", [&] { button.EnableWindow(FALSE); }, 4},
    };
    std::optional<QRect> normal_ink;
    // The steps run in order on one button, so each expected state depends on the steps before it:
    // the release returns to hover, and leaving returns to normal.
    for (const step& s : steps) {
        s.act();
        const QImage image = shot(button);
        EXPECT_EQ(button.state(), s.expected_state) << s.name;
        // With no pictures, the index stays 0 in every step, including after the click.
        EXPECT_EQ(button.index(), 0) << s.name;
        EXPECT_TRUE(near(image.pixel(1, kButtonHeight / 2), ring, 2))
            << s.name << " ring " << describe(image.pixel(1, kButtonHeight / 2));
        EXPECT_TRUE(near(image.pixel(kButtonWidth / 2, 1), ring, 2)) << s.name;
        // With no pictures nothing is painted inside the ring, so the parent's fill shows exactly,
        // with a tolerance of 0.
        EXPECT_TRUE(near(image.pixel(4, 4), parent.fill, 0)) << s.name << " inside";
        EXPECT_TRUE(near(image.pixel(kButtonWidth - 5, kButtonHeight - 5), parent.fill, 0))
            << s.name;
        const std::optional<QRect> text = ink(image);
        ASSERT_TRUE(text) << s.name;
        // The first step, normal, records the caption's place, which every later step is compared
        // with.
        if (!normal_ink) {
            normal_ink = text;
            // Centred: as much room on the left as on the right, give or take the glyphs'
            // side bearings.
            EXPECT_NEAR(text->left(), kButtonWidth - 1 - text->right(), 4);
            EXPECT_NEAR(text->top(), kButtonHeight - 1 - text->bottom(), 5);
        }
        // Only the pressed state moves the caption, by 2 pixels right and 2 down.
        const int shift = s.expected_state == 2 ? 2 : 0;
        EXPECT_EQ(text->topLeft(), normal_ink->topLeft() + QPoint(shift, shift)) << s.name;
        // Index 0's colour in every state: black, never the focused index's blue.
        int blue = 0;
        // This counts focused-blue pixels in the caption box, and there must be none, because the
        // button never has focus in this test.
        for (int y = text->top(); y <= text->bottom(); ++y) {
            for (int x = text->left(); x <= text->right(); ++x) {
                const QRgb p = image.pixel(x, y);
                blue += qBlue(p) > 150 && qRed(p) < 60 && qGreen(p) < 60;
            }
        }
        EXPECT_EQ(blue, 0) << s.name;
    }
}

TEST_F(ImageButton, HoverAndPressBrightenThePictureAndKeepItsAlpha) {
    make();
    five_pictures();
    // One picture per state would hide the brightening: give every state the normal one.
    ASSERT_EQ(button.SetImages(pics.png("n.png", 20, 16, kPicture).c_str()), Gdiplus::Ok);
    // In the normal state the picture is drawn unchanged, with a tolerance of 0.
    EXPECT_TRUE(near(picture_pixel(shot(button)), kPicture, 0));
    hover();
    EXPECT_TRUE(near(picture_pixel(shot(button)), kBrightened, 1))
        << describe(picture_pixel(shot(button)));
    mouse(button, QEvent::MouseButtonPress, {50, 20}, Qt::LeftButton);
    const QImage pressed = shot(button);
    const CRect r = button.image_rect();
    // Pressing also moves the picture by 2 pixels, so (7, 7) from the rectangle's corner is the
    // same picture point that (5, 5) was before.
    EXPECT_TRUE(near(pressed.pixel(r.left + 7, r.top + 7), kBrightened, 1));

    // Half-transparent: the brightened colour at the same alpha over the parent.
    QColor half = kPicture;
    half.setAlpha(128);
    // The half-transparent picture replaces all slots while the button is still pressed; the
    // release and the hover that follow bring back the hovered look.
    ASSERT_EQ(button.SetImages(pics.png("half.png", 20, 16, half).c_str()), Gdiplus::Ok);
    mouse(button, QEvent::MouseButtonRelease, {50, 20}, Qt::LeftButton);
    hover();
    // over blends at alpha 128 of 255 and rounds down: a top of 118 over a back of 0 gives 118 *
    // 128 / 255 = 59.
    const auto over = [&](int top, int back) { return (top * 128 + back * 127) / 255; };
    const QColor expected(over(118, parent.fill.red()), over(170, parent.fill.green()),
                          over(223, parent.fill.blue()));
    EXPECT_TRUE(near(picture_pixel(shot(button)), expected, 2))
        << describe(picture_pixel(shot(button)));
}

TEST_F(ImageButton, PressingMovesPictureAndCaptionTwoPixels) {
    make("Go");
    ASSERT_EQ(button.SetImages(pics.png("n.png", 20, 16, kPicture, Qt::red).c_str()), Gdiplus::Ok);
    button.SetLayoutMode(BTNIT_TEXT_RIGHT);
    hover();
    const QImage up = shot(button);
    mouse(button, QEvent::MouseButtonPress, {50, 20}, Qt::LeftButton);
    const QImage down = shot(button);
    // Both grabs must contain the red mark before the positions are compared.
    ASSERT_TRUE(marked_corner(up) && marked_corner(down));
    EXPECT_EQ(*marked_corner(down), *marked_corner(up) + QPoint(2, 2));
    // Unpressed, the mark sits exactly at image_rect's top-left corner, so image_rect reports
    // where the picture is drawn.
    EXPECT_EQ(*marked_corner(up), QPoint(button.image_rect().left, button.image_rect().top));
    ASSERT_TRUE(ink(up) && ink(down));
    EXPECT_EQ(ink(down)->topLeft(), ink(up)->topLeft() + QPoint(2, 2));
}

TEST_F(ImageButton, CenterModeDrawsTheCaptionTwoPixelsBeyondItsPlace) {
    make("Go");
    button.SetLayoutMode(BTNIT_TEXT_BELOW);
    const std::optional<QRect> below = ink(shot(button));
    button.SetLayoutMode(BTNIT_CENTER);
    button.Invalidate();
    const std::optional<QRect> center = ink(shot(button));
    ASSERT_TRUE(below && center);
    // Centre mode is not pressed here, yet its caption lands 2 pixels right and 2 down from where
    // the text-below layout put it.
    EXPECT_EQ(center->topLeft(), below->topLeft() + QPoint(2, 2));
}

TEST_F(ImageButton, AfterAClickTheFocusedLookShowsUntilTheFocusGoes) {
    make("Go");
    five_pictures();
    // A click focuses a push button; simulated input goes round the window system's share.
    button.SetFocus();
    click(button, QPoint(50, 20));
    ASSERT_EQ(CWnd::GetFocus(), &button);
    // After the mouse leaves, the clicked button keeps focus and shows slot 3, the yellow focused
    // picture.
    leave(button);
    QImage image = shot(button);
    EXPECT_EQ(button.index(), 3);
    EXPECT_TRUE(near(picture_pixel(image), QColor(240, 240, 10), 0))
        << describe(picture_pixel(image));
    std::optional<QRect> text = ink(image);
    ASSERT_TRUE(text);
    bool blue = false;
    for (int y = text->top(); y <= text->bottom(); ++y) {
        for (int x = text->left(); x <= text->right(); ++x) {
            // The focused caption colour, (0, 0, 200), must appear exactly in at least one ink
            // pixel.
            blue = blue || near(image.pixel(x, y), QColor(0, 0, 200), 0);
        }
    }
    EXPECT_TRUE(blue) << "caption in RGB(0, 0, 200)";

    // Moving focus to the edit clears the clicked flag and brings back the normal picture.
    other.SetFocus();
    image = shot(button);
    EXPECT_EQ(button.clicked(), 0);
    EXPECT_EQ(button.index(), 0);
    EXPECT_TRUE(near(picture_pixel(image), kPicture, 0));
}

TEST_F(ImageButton, ShapeCornersShowTheParentAndTheSnapshotIsTakenOnce) {
    make();
    const Gdiplus::Color red(255, 220, 30, 30);
    // One colour per state slot, all the same red, so any state paints red.
    button.SetBackColors(red, red, red, red, red);
    QImage image = shot(button);
    EXPECT_TRUE(near(image.pixel(kButtonWidth / 2, kButtonHeight / 2), QColor(220, 30, 30), 0));
    // These corners fall outside the button's shape, so they must show the parent's fill instead
    // of red.
    for (const QPoint corner :
         {QPoint(0, 0), QPoint(kButtonWidth - 1, 0), QPoint(0, kButtonHeight - 1),
          QPoint(kButtonWidth - 1, kButtonHeight - 1)}) {
        EXPECT_TRUE(near(image.pixel(corner), parent.fill, 0))
            << corner.x() << "," << corner.y() << " " << describe(image.pixel(corner));
    }

    // first keeps the parent's fill before the fill is changed below.
    const QColor first = parent.fill;
    // Fully transparent backgrounds let whatever the button keeps behind it show through.
    button.SetBackColors(Gdiplus::Color(0, 0, 0, 0), Gdiplus::Color(0, 0, 0, 0),
                         Gdiplus::Color(0, 0, 0, 0), Gdiplus::Color(0, 0, 0, 0),
                         Gdiplus::Color(0, 0, 0, 0));
    parent.fill = QColor(200, 200, 20);
    parent.Invalidate();
    button.Invalidate();
    image = shot(button);
    // The middle still shows the old fill, so the button keeps drawing the parent's look from its
    // first snapshot, even after the parent has been repainted.
    EXPECT_TRUE(near(image.pixel(kButtonWidth / 2, kButtonHeight / 2), first, 0))
        << "the parent's old background stays behind the button "
        << describe(image.pixel(kButtonWidth / 2, kButtonHeight / 2));
    EXPECT_TRUE(near(image.pixel(0, 0), parent.fill, 0)) << "outside the shape: the parent now";
}

TEST_F(ImageButton, FocusRectangleAroundTheClientArea) {
    make();
    const QImage unfocused = shot(button);
    button.SetFocus();
    const QImage focused = shot(button);
    int changed_on_edge = 0, changed_inside = 0;
    // Rows 3 to 38 avoid the corners, giving 36 rows. A dotted focus line changes about every
    // second pixel on each side, so about 18 + 18 = 36 edge pixels, and the test asks for at least
    // 34.
    for (int y = 3; y < kButtonHeight - 3; ++y) {
        changed_on_edge += unfocused.pixel(0, y) != focused.pixel(0, y);
        changed_on_edge +=
            unfocused.pixel(kButtonWidth - 1, y) != focused.pixel(kButtonWidth - 1, y);
        changed_inside +=
            unfocused.pixel(kButtonWidth / 2, y) != focused.pixel(kButtonWidth / 2, y);
    }
    EXPECT_GE(changed_on_edge, kButtonHeight - 8) << "every second pixel of both sides";
    EXPECT_EQ(changed_inside, 0);
}

// The expected outcome of one action on a fresh button: state, clicked flag, picture index, and
// how many commands the parent received.
struct state_case {
    const char* name;
    std::function<void(CProbeButton&, CWnd&)> act;
    int state, clicked, index, clicks;
};

TEST_F(ImageButton, MouseAndFocusMoveTheStateTheClickedFlagAndTheIndex) {
    // The point out is well outside the 102 x 42 button.
    const QPoint in(50, 20), out(250, 150);
    auto press = [in](CProbeButton& b) { mouse(b, QEvent::MouseButtonPress, in, Qt::LeftButton); };
    const state_case cases[] = {
        {"move", [&](CProbeButton& b, CWnd&) { mouse(b, QEvent::MouseMove, in); }, 1, 0, 1, 0},
        {"press",
         [&](CProbeButton& b, CWnd&) {
             mouse(b, QEvent::MouseMove, in);
             press(b);
         },
         2, 1, 2, 0},
        {"release inside", [&](CProbeButton& b, CWnd&) { click(b, in); }, 1, 1, 1, 1},
        {"release outside",
         [&](CProbeButton& b, CWnd&) {
             mouse(b, QEvent::MouseMove, in);
             press(b);
             leave(b);
             mouse(b, QEvent::MouseButtonRelease, out, Qt::LeftButton);
         },
         1, 1, 1, 0},
        {"leave after a click",
         [&](CProbeButton& b, CWnd&) {
             click(b, in);
             leave(b);
         },
         0, 1, 3, 1},
        {"focus out after a click",
         [&](CProbeButton& b, CWnd& elsewhere) {
             b.SetFocus();
             click(b, in);
             leave(b);
             elsewhere.SetFocus();
         },
         0, 0, 0, 1},
        {"leave without a click",
         [&](CProbeButton& b, CWnd&) {
             mouse(b, QEvent::MouseMove, in);
             leave(b);
         },
         0, 0, 0, 0},
        {"disabled", [](CProbeButton& b, CWnd&) { b.EnableWindow(FALSE); }, 4, 0, 4, 0},
        {"enabled again: disabled until the mouse comes",
         [](CProbeButton& b, CWnd&) {
             // The grab between disabling and enabling lets the disabled look be drawn first;
             // after enabling, the state stays 4 until the mouse moves over the button.
             b.EnableWindow(FALSE);
             shot(b);
             b.EnableWindow(TRUE);
         },
         4, 0, 4, 0},
        {"enabled again, then the mouse",
         [&](CProbeButton& b, CWnd&) {
             b.EnableWindow(FALSE);
             shot(b);
             b.EnableWindow(TRUE);
             mouse(b, QEvent::MouseMove, in);
         },
         1, 0, 1, 0},
    };
    for (const state_case& c : cases) {
        // Each case gets its own button, so no case depends on what an earlier case left behind.
        CProbeButton probe;
        ASSERT_TRUE(probe.CreateEx(0, "b", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                   CRect(20, 20, 20 + kButtonWidth, 20 + kButtonHeight), &parent,
                                   kButtonId));
        ASSERT_EQ(probe.SetImages(pics.png("n.png", 20, 16, kPicture).c_str(),
                                  pics.png("h.png", 20, 16, Qt::blue).c_str(),
                                  pics.png("p.png", 20, 16, Qt::green).c_str(),
                                  pics.png("f.png", 20, 16, Qt::yellow).c_str(),
                                  pics.png("d.png", 20, 16, Qt::gray).c_str()),
                  Gdiplus::Ok);
        shot(probe);
        // The commands are cleared after the first grab, so only commands caused by the action are
        // counted.
        parent.commands.clear();
        // other is passed as elsewhere, the widget that the focus-out case moves focus to.
        c.act(probe, other);
        shot(probe);
        EXPECT_EQ(probe.state(), c.state) << c.name;
        EXPECT_EQ(probe.clicked(), c.clicked) << c.name;
        EXPECT_EQ(probe.index(), c.index) << c.name;
        EXPECT_EQ(static_cast<int>(parent.commands.size()), c.clicks) << c.name;
        for (const std::string& command : parent.commands) {
            EXPECT_EQ(command, "0 from 1000") << c.name << ": BN_CLICKED";
        }
        probe.DestroyWindow();
    }
}

TEST_F(ImageButton, SetImagesStatuses) {
    make();
    // A null normal path fails with GenericError and leaves slot 0 empty.
    EXPECT_EQ(button.SetImages(nullptr), Gdiplus::GenericError) << "no normal picture: 1";
    EXPECT_FALSE(button.has_image(0));

    const std::string normal = pics.png("n.png", 20, 16, kPicture);
    const std::string wide = pics.png("w.png", 30, 16, kPicture);
    ASSERT_EQ(
        button.SetImages(normal.c_str(), wide.c_str(), wide.c_str(), wide.c_str(), wide.c_str()),
        Gdiplus::Ok);
    // Slots 1 to 4 hold the 30-pixel-wide picture, which tells them apart from the 20-pixel normal
    // one.
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(button.image_width(i), 30) << i;
    }

    // Missing paths take the normal picture; the earlier pictures are gone.
    ASSERT_EQ(button.SetImages(normal.c_str()), Gdiplus::Ok);
    // A call with only the normal path fills all five slots with 20-pixel pictures, replacing the
    // wide ones.
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(button.has_image(i)) << i;
        EXPECT_EQ(button.image_width(i), 20) << i;
    }

    // A picture that fails: its status, and it and every later slot empty.
    const std::string missing = pics.path("missing.png");
    // The expected code is whatever Gdiplus::Image reports for a nonexistent file, so the test
    // does not fix a particular status value.
    const Gdiplus::Status missing_status =
        Gdiplus::Image(u"/nonexistent/missing.png").GetLastStatus();
    ASSERT_NE(missing_status, Gdiplus::Ok);
    EXPECT_EQ(
        button.SetImages(normal.c_str(), wide.c_str(), missing.c_str(), wide.c_str(), wide.c_str()),
        missing_status);
    // The slots before the failing one keep their newly loaded pictures.
    EXPECT_TRUE(button.has_image(0));
    EXPECT_TRUE(button.has_image(1));
    for (int i = 2; i < 5; ++i) {
        EXPECT_FALSE(button.has_image(i)) << i;
    }

    // Not a picture at all.
    const std::string text = pics.path("text.png");
    {
        QFile file(QString::fromStdString(text));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
    }
    // A file holding plain text fails to decode, and slot 0 is left empty.
    EXPECT_NE(button.SetImages(text.c_str()), Gdiplus::Ok);
    EXPECT_FALSE(button.has_image(0));
}

TEST_F(ImageButton, AFailedHoverPictureShowsTheNormalOneWhileHovered) {
    make("Go");
    // Only the hover slot fails, so the call does not return Ok; hovering then keeps index 0 and
    // shows the normal picture brightened.
    ASSERT_NE(button.SetImages(pics.png("n.png", 20, 16, kPicture).c_str(),
                               pics.path("missing.png").c_str()),
              Gdiplus::Ok);
    hover();
    const QImage image = shot(button);
    EXPECT_EQ(button.state(), 1);
    EXPECT_EQ(button.index(), 0);
    EXPECT_TRUE(near(picture_pixel(image), kBrightened, 1)) << describe(picture_pixel(image));
}

TEST_F(ImageButton, MissingPictureFilesLeaveTheButtonDrawingItsCaption) {
    make("Go");
    // With no picture at all, the caption still draws and the inside keeps the parent's fill.
    EXPECT_NE(button.SetImages(pics.path("none.png").c_str()), Gdiplus::Ok);
    const QImage image = shot(button);
    EXPECT_TRUE(ink(image));
    EXPECT_TRUE(near(image.pixel(4, 4), parent.fill, 0));
}

TEST_F(ImageButton, TooltipShowsOverTheHoveredButtonAndNotWhileDeactivated) {
    make();
    const char* close_text = "\xB9\xD8\xB1\xD5";  // "关闭"
    // TRUE turns the tooltip on; later calls with FALSE turn it off while keeping the same text.
    button.SetTooltipText(close_text, TRUE);
    QWidget* w = button.GetQWidget();
    // tip_at sends a tooltip help event at p and returns the text shown, or an empty string when
    // no tooltip is visible.
    auto tip_at = [w](QPoint p) {
        QHelpEvent e(QEvent::ToolTip, p, w->mapToGlobal(p));
        QApplication::sendEvent(w, &e);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tip_at(QPoint(30, 20)), QString::fromUtf8(u8"关闭"));
    button.SetTooltipText(close_text, FALSE);
    QToolTip::hideText();
    // Waiting until the earlier tip has gone keeps it from being read as the answer to the next
    // request.
    EXPECT_TRUE(serve_until([] { return !QToolTip::isVisible(); }));
    EXPECT_EQ(tip_at(QPoint(30, 20)), QString());
    button.SetTooltipText(nullptr, TRUE);  // nothing: still deactivated
    EXPECT_EQ(tip_at(QPoint(30, 20)), QString());
}

TEST(ImageButtonAlone, WithoutAParentNothingIsDrawn) {
    CProbeButton lonely;
    // The button is a popup with no parent window.
    ASSERT_TRUE(lonely.CreateEx(0, "x", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 20), nullptr, 0));
    mouse(lonely, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    // grab asks for a paint. The press sets state 2, but without a parent nothing is drawn, so the
    // clicked flag stays 0.
    lonely.GetQWidget()->grab();
    EXPECT_EQ(lonely.state(), 2);
    EXPECT_EQ(lonely.clicked(), 0) << "a drawing would have noted the pressed look";
    mouse(lonely, QEvent::MouseButtonRelease, QPoint(10, 10), Qt::LeftButton);
    lonely.DestroyWindow();
}

}  // namespace
