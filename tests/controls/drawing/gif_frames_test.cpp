// The GIF frame reader: each frame's raster, place, delay, transparency and palette as the file
// gives them, interlaced rows put in order, the loop count, and files that are not GIFs or are
// damaged.

#include "qrx_client/controls/drawing/gif_frames.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QDir>
#include <QTemporaryDir>
#include <gif_lib.h>

#include "tests/controls/gif_maker.h"

namespace {

using namespace controls_test;

const std::vector<QRgb> four_colours = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                        qRgb(255, 255, 255)};

// Every test writes into its own temporary directory, and set is reused across loads within a
// test, so a later load shows whether load_gif replaces what an earlier one left.
class GifFrames : public ::testing::Test {
protected:
    std::string path(const char* name) const { return dir.filePath(name).toStdString(); }
    // A failed write is only recorded as a non-fatal failure; the path is still returned, so the
    // load that follows fails too.
    std::string written(const gif_maker_file& file, const char* name = "a.gif") const {
        EXPECT_TRUE(write_gif(dir.filePath(name), file));
        return path(name);
    }
    // ASSERT_TRUE inside this void helper returns only from the helper, so the test goes on and
    // fails at the load instead.
    void write_bytes(const char* name, const QByteArray& bytes) const {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read_bytes(const std::string& file) const {
        QFile f(QString::fromStdString(file));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    QTemporaryDir dir;
    gif_frame_set set;
};

TEST_F(GifFrames, ReadsEachFramesRasterPlaceDelayAndTransparency) {
    gif_maker_file file;
    file.width = 8;
    file.height = 6;
    file.global_palette = four_colours;
    file.loops = 0;
    // The first frame is 5 x 3 on an 8 x 6 screen, so its size must come from the frame and not
    // from the screen.
    file.frames.push_back(gif_pattern_frame(5, 3, [](int x, int y) { return (x + y) % 4; }));
    file.frames.back().delay_ms = 0;
    file.frames.push_back(gif_pattern_frame(8, 6, [](int x, int) { return x % 2 == 0 ? 3 : 1; }));
    file.frames.back().delay_ms = 50;
    file.frames.back().transparent_index = 3;
    file.frames.push_back(gif_pattern_frame(2, 2, [](int, int) { return 1; }));
    file.frames.back().delay_ms = 200;
    file.frames.back().x = 5;
    file.frames.back().y = 4;
    file.frames.back().local_palette = {qRgb(10, 20, 30), qRgb(40, 50, 60)};

    ASSERT_EQ(load_gif(written(file), set), 3);
    ASSERT_EQ(set.frames.size(), 3u);
    EXPECT_EQ(set.loop_count, 0);

    const gif_frame& first = set.frames[0];
    EXPECT_EQ(first.width, 5);
    EXPECT_EQ(first.height, 3);
    // The tests expect each raster row to be padded to a multiple of four bytes: width 5 gives 8,
    // width 8 gives 8 and width 3 gives 4, so 3 rows of 8 make the 24 bytes checked below.
    EXPECT_EQ(first.row_bytes, 8);
    // Two bits hold the four entries of the global palette; the third frame's two-entry local
    // palette gives one bit.
    EXPECT_EQ(first.bits_per_pixel, 2);
    EXPECT_EQ(first.palette, four_colours);
    // -1 stands for a frame with no transparent index.
    EXPECT_EQ(first.transparent_index, -1);
    EXPECT_EQ(first.delay_ms, 0);
    EXPECT_EQ(first.x, 0);
    EXPECT_EQ(first.y, 0);
    ASSERT_EQ(first.raster.size(), 24u);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Pixels are read with the padded stride, y * 8 + x, so the padding bytes are never
            // compared.
            EXPECT_EQ(first.raster[static_cast<std::size_t>(y * 8 + x)], (x + y) % 4)
                << x << "," << y;
        }
    }

    EXPECT_EQ(set.frames[1].delay_ms, 50);
    EXPECT_EQ(set.frames[1].transparent_index, 3);
    EXPECT_EQ(set.frames[1].row_bytes, 8);

    const gif_frame& third = set.frames[2];
    EXPECT_EQ(third.delay_ms, 200);
    EXPECT_EQ(third.x, 5);
    EXPECT_EQ(third.y, 4);
    EXPECT_EQ(third.bits_per_pixel, 1);
    EXPECT_EQ(third.palette, (std::vector<QRgb>{qRgb(10, 20, 30), qRgb(40, 50, 60)}));
    EXPECT_EQ(third.raster[0], 1);
}

TEST_F(GifFrames, InterlacedRowsArePutBackInOrder) {
    gif_maker_file file;
    file.width = 3;
    file.height = 19;
    // Thirty-two entries let each of the 19 rows carry its own index, 0 to 18.
    file.global_palette.assign(32, qRgb(0, 0, 0));
    // A height of 19 is not a multiple of 8, so the four interlace passes have unequal lengths and
    // any slip in putting rows back shifts a row's value.
    file.frames.push_back(gif_pattern_frame(3, 19, [](int, int y) { return y; }));
    file.frames.back().interlaced = true;

    ASSERT_EQ(load_gif(written(file), set), 1);
    for (int y = 0; y < 19; ++y) {
        // The stride is 4 for width 3, and the first pixel of each row must equal its row number.
        EXPECT_EQ(set.frames[0].raster[static_cast<std::size_t>(y * 4)], y) << "row " << y;
    }
}

TEST_F(GifFrames, LoopCountAndColourTableWhenTheFileGivesNone) {
    gif_maker_file file;
    file.frames.push_back(gif_pattern_frame(2, 1, [](int x, int) { return x; }));
    file.frames.back().local_palette.assign(2, qRgb(1, 2, 3));
    ASSERT_EQ(load_gif(written(file, "once.gif"), set), 1);
    // No loop count written gives 1, one pass; writing loops = 3 gives 3.
    EXPECT_EQ(set.loop_count, 1);
    file.loops = 3;
    ASSERT_EQ(load_gif(written(file, "looped.gif"), set), 1);
    EXPECT_EQ(set.loop_count, 3);

    // Without any colour table (which giflib will not write) the pixels index a grey ramp:
    // one pixel of index 200 in 9-bit codes (clear, 200, end).
    write_bytes("grey.gif", QByteArray("GIF89a") + QByteArray::fromHex("01000100000000") +
                                QByteArray::fromHex("2c00000000010001000008040091050400") + ";");
    ASSERT_EQ(load_gif(path("grey.gif"), set), 1);
    // With no colour table the frame gets a 256-entry ramp where entry i is (i, i, i), so index
    // 200 maps to grey 200.
    ASSERT_EQ(set.frames[0].palette.size(), 256u);
    EXPECT_EQ(set.frames[0].bits_per_pixel, 8);
    EXPECT_EQ(set.frames[0].raster[0], 200);
    EXPECT_EQ(set.frames[0].palette[200], qRgb(200, 200, 200));
}

TEST_F(GifFrames, FramesLeftInPlaceShowTheFirstFrameUnderTheirTransparentPixels) {
    gif_maker_file file;
    file.global_palette = four_colours;
    // Only a frame after the first whose own disposal is DISPOSE_DO_NOT is expected to show the
    // first frame: frame 0 is the first, frame 2 disposes to background and frame 3 gives no
    // disposal.
    for (const int disposal : {DISPOSE_DO_NOT, DISPOSE_DO_NOT, DISPOSE_BACKGROUND, 0}) {
        file.frames.push_back(gif_pattern_frame(1, 1, [](int, int) { return 0; }));
        file.frames.back().disposal = disposal;
    }
    ASSERT_EQ(load_gif(written(file), set), 4);
    EXPECT_FALSE(set.frames[0].shows_first_frame);
    EXPECT_TRUE(set.frames[1].shows_first_frame);
    EXPECT_FALSE(set.frames[2].shows_first_frame);
    EXPECT_FALSE(set.frames[3].shows_first_frame);
}

TEST_F(GifFrames, ImageClearsTransparentPixelsAndBlackensIndicesBeyondThePalette) {
    gif_frame frame;
    frame.width = 3;
    frame.height = 1;
    frame.row_bytes = 4;
    // The fourth byte is row padding for row_bytes 4, so the image is only 3 pixels wide; index 7
    // lies beyond the two-entry palette.
    frame.raster = {0, 1, 7, 0};
    frame.palette = {qRgb(200, 100, 50), qRgb(1, 2, 3)};
    frame.bits_per_pixel = 1;
    frame.transparent_index = 1;
    const QImage image = frame.image();
    ASSERT_EQ(image.size(), QSize(3, 1));
    EXPECT_EQ(image.pixel(0, 0), qRgb(200, 100, 50));
    EXPECT_EQ(qAlpha(image.pixel(1, 0)), 0);
    EXPECT_EQ(image.pixel(2, 0), qRgb(0, 0, 0));
}

TEST_F(GifFrames, WhatIsNotAGifGivesNoFramesAndEmptiesTheSet) {
    gif_maker_file file;
    file.global_palette = four_colours;
    file.frames.push_back(gif_pattern_frame(2, 2, [](int, int) { return 1; }));
    // A good load first fills set, so the empty set after a failed load shows that the failure
    // clears it rather than leaving old frames.
    ASSERT_EQ(load_gif(written(file), set), 1);

    write_bytes("text.gif", "this is not a picture");
    EXPECT_EQ(load_gif(path("text.gif"), set), 0);
    EXPECT_TRUE(set.frames.empty());

    write_bytes("empty.gif", "");
    EXPECT_EQ(load_gif(path("empty.gif"), set), 0);
    // A missing file gives 0 just as an unreadable one does.
    EXPECT_EQ(load_gif(path("missing.gif"), set), 0);
    EXPECT_TRUE(set.frames.empty());
}

TEST_F(GifFrames, ADamagedFileKeepsTheFramesBeforeTheDamage) {
    gif_maker_file file;
    file.global_palette = four_colours;
    file.frames.push_back(gif_pattern_frame(4, 4, [](int x, int) { return x; }));
    file.frames.push_back(gif_pattern_frame(30, 30, [](int x, int y) { return (x * y) % 4; }));
    // The 30 x 30 frame is last, so cutting 20 bytes from the end lands in its data, and only the
    // 4 x 4 frame before it is expected back.
    const QByteArray whole = read_bytes(written(file));
    // Cut inside the second frame's image data.
    write_bytes("cut.gif", whole.left(whole.size() - 20));
    EXPECT_EQ(load_gif(path("cut.gif"), set), 1);
    EXPECT_EQ(set.frames[0].width, 4);
}

TEST_F(GifFrames, AFrameTooLargeToHoldIsNotRead) {
    // One pixel, then a frame that claims 65535 x 65535 pixels (4 GiB of raster) with hardly
    // any data: it is refused before anything is made for it.
    QByteArray gif = QByteArray("GIF89a") + QByteArray::fromHex(
                                                "01000100"
                                                "000000");
    const QByteArray one_pixel = QByteArray::fromHex(
        "2c"
        "00000000"
        "01000100"
        "00"
        "02"
        "024401"
        "00");
    gif += one_pixel;
    gif += QByteArray::fromHex(
        "2c"
        "00000000"
        "ffffffff"
        "00"
        "02"
        "024401"
        "00");
    gif += ";";
    write_bytes("huge.gif", gif);
    EXPECT_EQ(load_gif(path("huge.gif"), set), 1);
    // Only the one-pixel frame is kept; the oversized frame counts for nothing.
    EXPECT_EQ(set.frames[0].width, 1);
}

TEST_F(GifFrames, PathsMayUseBackslashesAndChineseNames) {
    gif_maker_file file;
    file.global_palette = four_colours;
    file.frames.push_back(gif_pattern_frame(2, 2, [](int, int) { return 2; }));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromUtf16(u"图片")));
    ASSERT_TRUE(write_gif(dir.filePath(QString::fromUtf16(u"图片/动画.gif")), file));
    // The path is joined with backslashes as a std::string with non-ASCII names, while the file
    // was written through Qt's forward-slash path, and load_gif must still find it.
    const std::string gbk_path = dir.path().toStdString() + "\\图片\\动画.gif";
    EXPECT_EQ(load_gif(gbk_path, set), 1);
}

}  // namespace
