// The verification picture: "waiting..." while empty, a picture at its own pixel size in the
// top-left corner on white, the focus rectangle, and calls that come too early or carry no
// picture.

#include "qrx_client/controls/statics/valid_img_static.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstdlib>

#include "tests/controls/painted_parent.h"
#include "tests/controls/picture_bytes.h"
#include "tests/platform/kits/ink.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;
using namespace controls_test;
using kits_test::box_of;
using kits_test::picture_of;

// White with no alpha byte, so it is compared only with rgb_of of a pixel, never with a raw QRgb.
constexpr QRgb white = 0xFFFFFF;
using kits_test::rgb_of;
// Grey text, not a dark colour of a picture.
bool grey_text(QRgb p) {
    // Dark and nearly neutral: (90,90,100) sums to 280, with red and green within 40 of blue, so
    // it counts. Pure red (255,0,0) sums to only 255, yet its red is 255 away from blue, so it
    // does not count.
    return qRed(p) + qGreen(p) + qBlue(p) < 300 && std::abs(qRed(p) - qBlue(p)) < 40 &&
           std::abs(qGreen(p) - qBlue(p)) < 40;
}
bool not_white(QRgb p) { return rgb_of(p) != white; }

bool set_bytes(valid_img_static& control, const QByteArray& bytes) {
    // An empty array passes size 0, which the bad-bytes test expects to be refused.
    return control.set_image_data(reinterpret_cast<const Gdiplus::BYTE*>(bytes.constData()),
                                  static_cast<std::size_t>(bytes.size()));
}

class VerifyPicture : public ::testing::Test {
protected:
    // The parent must exist before any test makes the control in it; one test calls the control
    // before create() on purpose.
    void SetUp() override { ASSERT_TRUE(parent.create(200, 100)); }
    void TearDown() override {
        parent.DestroyWindow();
        ui_test::flush_deferred();
    }
    // 60 x 30, as the login dialog's.
    void create() {
        // (10,10)-(70,40) gives 60 x 30, so (59, 29) is the control's bottom-right pixel in the
        // checks below.
        ASSERT_TRUE(
            picture.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 70, 40), &parent, 1078));
    }
    QImage shown() {
        // 20 ms of event serving lets a change just made get painted before the widget is grabbed.
        ui_test::serve_for(20);
        return picture_of(picture.GetQWidget());
    }
    // "waiting..." on white: grey text from the left edge, its cell starting at (30 - 20) / 2.
    void expect_waiting() {
        const QImage image = shown();
        const QRect text = box_of(image, grey_text);
        ASSERT_FALSE(text.isNull());
        EXPECT_LE(text.left(), 2);
        EXPECT_GE(text.top(), 5);
        EXPECT_LT(text.bottom(), 25);
        // The box of all non-white pixels must equal the box of the non-white pixels with three
        // equal channels, so nothing coloured reaches past the grey text's extent.
        EXPECT_EQ(box_of(image, not_white),
                  box_of(image,
                         [](QRgb p) {
                             return not_white(p) && qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
                         }))
            << "nothing but the grey text on white";
    }

    painted_parent parent;
    valid_img_static picture;
};

TEST_F(VerifyPicture, CallsBeforeTheWindowExistsReturnFalseAndChangeNothing) {
    const QByteArray png = picture_bytes(quartered_picture(20, 10), picture_format::png);
    EXPECT_FALSE(set_bytes(picture, png));
    picture.clear_image();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.png"));
    ASSERT_TRUE(quartered_picture(20, 10).save(file));
    EXPECT_FALSE(picture.set_image_file(file.toStdU16String()));
    // Creating only after the refused calls and must still show "waiting...", proving those calls
    // left no picture behind.
    create();
    expect_waiting();
}

TEST_F(VerifyPicture, ShowsWaitingWithoutAPicture) {
    create();
    expect_waiting();
}

class VerifyPictureFormats : public VerifyPicture,
                             public ::testing::WithParamInterface<picture_format> {};

TEST_P(VerifyPictureFormats, ASmallerPictureStandsAtItsSizeInTheCornerWithWhiteAround) {
    create();
    ASSERT_TRUE(set_bytes(picture, picture_bytes(quartered_picture(20, 10), GetParam())));
    const QImage image = shown();
    EXPECT_TRUE(kits_test::reddish(image.pixel(0, 0)));
    // The 20 x 10 picture is red on its left half and blue on its right: (8,3) red and (12,3) blue
    // put the split at x = 10. Reddish and bluish tolerate JPEG's lossy colours.
    EXPECT_TRUE(kits_test::reddish(image.pixel(8, 3)));
    EXPECT_TRUE(kits_test::bluish(image.pixel(12, 3)));
    EXPECT_TRUE(kits_test::bluish(image.pixel(19, 9)));
    // (20,0) and (0,10) lie just past the picture's right and bottom edges, so white there shows
    // it was not stretched.
    EXPECT_EQ(rgb_of(image.pixel(20, 0)), white);
    EXPECT_EQ(rgb_of(image.pixel(0, 10)), white);
    EXPECT_EQ(rgb_of(image.pixel(59, 29)), white);
    EXPECT_TRUE(box_of(image, grey_text).isNull()) << "no \"waiting...\"";
}

INSTANTIATE_TEST_SUITE_P(Formats, VerifyPictureFormats,
                         ::testing::Values(picture_format::png, picture_format::jpeg,
                                           picture_format::gif, picture_format::bmp));

TEST_F(VerifyPicture, ALargerPictureIsCutAtTheRightAndBottom) {
    create();
    ASSERT_TRUE(set_bytes(picture, picture_bytes(quartered_picture(100, 50), picture_format::png)));
    const QImage image = shown();
    // Scaled to the 60-pixel width, the red and blue would meet at x = 30; meeting at 49 and 50
    // shows 1:1 drawing.
    EXPECT_TRUE(kits_test::reddish(image.pixel(49, 24))) << "drawn 1:1, not scaled down";
    EXPECT_TRUE(kits_test::bluish(image.pixel(50, 24)));
    EXPECT_TRUE(kits_test::bluish(image.pixel(59, 29)));
    EXPECT_TRUE(box_of(image, [](QRgb p) { return rgb_of(p) == white; }).isNull());
}

TEST_F(VerifyPicture, BytesThatAreNoPictureClearItAndShowWaiting) {
    create();
    const QByteArray png = picture_bytes(quartered_picture(20, 10), picture_format::png);
    // Text that is no picture, a PNG cut to its first 30 bytes, and no bytes at all; each follows
    // a good picture, so a refusal must also clear it.
    for (const QByteArray& bad : {QByteArray("<html>busy</html>"), png.left(30), QByteArray()}) {
        ASSERT_TRUE(set_bytes(picture, png));
        EXPECT_FALSE(set_bytes(picture, bad)) << bad.size();
        expect_waiting();
    }
}

TEST_F(VerifyPicture, ClearImageFromAWorkerShowsWaitingAgain) {
    create();
    ASSERT_TRUE(set_bytes(picture, picture_bytes(quartered_picture(20, 10), picture_format::png)));
    ui_test::run_worker([&] { picture.clear_image(); });
    // The worker's clear reaches the screen only later, so events are served until the grey text
    // appears.
    ASSERT_TRUE(ui_test::serve_until([&] { return !box_of(shown(), grey_text).isNull(); }));
    expect_waiting();
}

TEST_F(VerifyPicture, APictureFileLoadsTheSame) {
    create();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("p.bmp"));
    ASSERT_TRUE(quartered_picture(20, 10).save(file));
    EXPECT_TRUE(picture.set_image_file(file.toStdU16String()));
    EXPECT_TRUE(kits_test::reddish(shown().pixel(2, 2)));
    // A missing file is refused and, like bad bytes, leaves "waiting..." instead of the earlier
    // picture.
    EXPECT_FALSE(
        picture.set_image_file(dir.filePath(QStringLiteral("missing.png")).toStdU16String()));
    expect_waiting();
}

TEST_F(VerifyPicture, TheFocusRectangleFramesTheControlWhenFocused) {
    create();
    const auto on_edge = [](const QImage& image) {
        int marked = 0;
        for (int x = 0; x < image.width(); ++x) {
            // The top and bottom rows of a 60-wide control hold 120 pixels, so a frame marking
            // every second one gives about 60.
            marked += not_white(image.pixel(x, 0)) + not_white(image.pixel(x, image.height() - 1));
        }
        return marked;
    };
    EXPECT_EQ(on_edge(shown()), 0);
    picture.SetFocus();
    ASSERT_TRUE(ui_test::serve_until([&] { return on_edge(shown()) > 0; }));
    // Dotted: about every second pixel of the top and bottom rows.
    EXPECT_NEAR(on_edge(shown()), 60, 4);
}

}  // namespace
