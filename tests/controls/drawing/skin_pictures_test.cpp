/*
 * Checks the skin-picture helpers. skin_picture_path must join a name onto the pic folder under
 * get_app_dir(). Each shipped picture must decode through Qt at its listed size and alpha, and the
 * two drop-button bitmaps must be 24-bit files. load_skin_picture must return either a picture
 * with an Ok status or null with the status that failed.
 */
#include "qrx_client/controls/drawing/skin_pictures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <string>

#include "qrx_client/foundation/util/module_path.h"

namespace {

// One expected picture: its file name inside the pic folder, its pixel size, and whether Qt should
// report an alpha channel for it.
struct shipped_picture {
    const char* name;
    int width;
    int height;
    bool alpha;
};

// The pictures the skinned controls' owners load, with the size and kind they are drawn at.
const shipped_picture shipped[] = {
    {"uncheck.png", 13, 13, true},
    {"checked.png", 13, 13, true},
    {"select.bmp", 25, 25, false},
    {"select_click.bmp", 25, 25, false},
};

TEST(SkinPictures, PathIsInThePicFolderBesideTheProgram) {
    EXPECT_EQ(skin_picture_path("uncheck.png"), get_app_dir() + "pic/uncheck.png");
}

TEST(SkinPictures, ShippedPicturesLoadFromTheProgramFolderWithTheirSizes) {
    for (const shipped_picture& picture : shipped) {
        // SCOPED_TRACE tags every failure inside the loop with the picture's name, since one loop
        // covers all four files.
        SCOPED_TRACE(picture.name);
        const QString path = QString::fromStdString(skin_picture_path(picture.name));
        const QImage image(path);
        // The ASSERT ends the whole test at the first unreadable file, so width and height are
        // never read from a null image.
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.width(), picture.width);
        EXPECT_EQ(image.height(), picture.height);
        EXPECT_EQ(image.hasAlphaChannel(), picture.alpha);
    }
}

TEST(SkinPictures, DropButtonBitmapsAreTwentyFourBitsPerPixel) {
    for (const char* name : {"select.bmp", "select_click.bmp"}) {
        QFile file(QString::fromStdString(skin_picture_path(name)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        // Thirty bytes cover the 14-byte file header and the start of the information header,
        // which holds the bits-per-pixel field at offset 28.
        const QByteArray header = file.read(30);
        // A shorter read means a truncated file, and header[28] would then be out of range.
        ASSERT_EQ(header.size(), 30) << name;
        EXPECT_EQ(header.left(2), QByteArray("BM")) << name;
        // The bits-per-pixel field of the bitmap information header.
        EXPECT_EQ(static_cast<unsigned char>(header[28]), 24u) << name;
    }
}

TEST(SkinPictures, LoadGivesThePictureOrTheReasonItFailed) {
    // The status starts at GenericError, so the Ok check below proves that load_skin_picture wrote
    // it.
    Gdiplus::Status status = Gdiplus::GenericError;
    const auto loaded = load_skin_picture(skin_picture_path("checked.png"), status);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(status, Gdiplus::Ok);
    EXPECT_EQ(loaded->GetWidth(), 13u);

    // The same status variable is reused, so the check below needs the failed load to overwrite
    // the earlier Ok.
    const auto missing = load_skin_picture(skin_picture_path("no-such-picture.png"), status);
    EXPECT_EQ(missing, nullptr);
    EXPECT_NE(status, Gdiplus::Ok);
}

}  // namespace
