// Pictures decoded from bytes in memory: every format at its pixel size, and a failed status
// (never a missing picture) for bytes that are no picture.

#include "qrx_client/controls/drawing/image_from_memory.h"

#include <gtest/gtest.h>

#include "tests/controls/picture_bytes.h"
#include "tests/platform/kits/ink.h"

namespace {

using namespace controls_test;

// Each format is encoded from the same 24 x 10 picture, so one test body covers PNG, JPEG, GIF and
// BMP.
class ImageFromMemory : public ::testing::TestWithParam<picture_format> {};

TEST_P(ImageFromMemory, DecodesAtThePicturesPixelSize) {
    const QByteArray bytes = picture_bytes(quartered_picture(24, 10), GetParam());
    ASSERT_FALSE(bytes.isEmpty());
    const auto picture = image_from_memory(reinterpret_cast<const Gdiplus::BYTE*>(bytes.data()),
                                           static_cast<std::size_t>(bytes.size()));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetLastStatus(), Gdiplus::Ok);
    EXPECT_EQ(picture->GetWidth(), 24u);
    EXPECT_EQ(picture->GetHeight(), 10u);
    // A reddish sample near the top left and a bluish one near the bottom right show that pixels
    // were decoded in the right places, not only that the size was read.
    EXPECT_TRUE(kits_test::reddish(picture->qimage().pixel(2, 2)));
    EXPECT_TRUE(kits_test::bluish(picture->qimage().pixel(20, 8)));
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageFromMemory,
                         ::testing::Values(picture_format::png, picture_format::jpeg,
                                           picture_format::gif, picture_format::bmp));

// Plain text, half a PNG, 64 zero bytes and no bytes at all each give an object with a non-Ok
// status, never a null pointer, so callers must check the status.
TEST(ImageFromMemoryFailures, BytesThatAreNoPictureGiveAFailedStatus) {
    const QByteArray png = picture_bytes(quartered_picture(4, 4), picture_format::png);
    const QByteArray cases[] = {QByteArray("no picture at all"), png.left(png.size() / 2),
                                QByteArray(64, '\0'), QByteArray()};
    for (const QByteArray& bytes : cases) {
        const auto picture = image_from_memory(reinterpret_cast<const Gdiplus::BYTE*>(bytes.data()),
                                               static_cast<std::size_t>(bytes.size()));
        ASSERT_NE(picture, nullptr) << bytes.size();
        EXPECT_NE(picture->GetLastStatus(), Gdiplus::Ok) << bytes.size();
    }
    // A null pointer with zero length follows the same rule.
    const auto none = image_from_memory(nullptr, 0);
    ASSERT_NE(none, nullptr);
    EXPECT_NE(none->GetLastStatus(), Gdiplus::Ok);
}

}  // namespace
