// The animated picture: a GIF of two frames, written here byte by byte, loads, reports its
// size and shows its frames in turn, over and over, on its background colour.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "platform/kits/picture_ex.h"
#include "tests/platform/kits/ink.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;
using namespace kits_test;

// A GIF of w x h with two frames of 20 ms: all red, then all blue. The image data keeps its
// codes 3 bits wide by sending a clear code before every pixel, so no table entry is ever made.
QByteArray two_frame_gif(int w, int h) {
    QByteArray gif("GIF89a");
    const auto byte = [&](int v) { gif.append(static_cast<char>(v & 0xFF)); };
    const auto word = [&](int v) {
        byte(v);
        byte(v >> 8);
    };
    word(w);
    word(h);
    byte(0x81);  // a table of 4 colours follows
    byte(0);
    byte(0);
    gif.append(QByteArray::fromHex("ff00000000ff000000ffffff"));
    for (int colour = 0; colour < 2; ++colour) {
        gif.append(QByteArray::fromHex("21f904"));  // graphic control: the frame's delay
        byte(0);
        word(2);
        byte(0);
        byte(0);
        byte(',');
        word(0);
        word(0);
        word(w);
        word(h);
        byte(0);
        byte(2);  // smallest code size
        QByteArray data;
        unsigned bits = 0;
        int count = 0;
        const auto code = [&](unsigned c) {
            bits |= c << count;
            for (count += 3; count >= 8; count -= 8, bits >>= 8) {
                data.append(static_cast<char>(bits & 0xFF));
            }
        };
        for (int i = 0; i < w * h; ++i) {
            code(4);  // clear
            code(static_cast<unsigned>(colour));
        }
        code(5);  // end
        if (count > 0) {
            data.append(static_cast<char>(bits & 0xFF));
        }
        for (qsizetype at = 0; at < data.size(); at += 255) {
            byte(static_cast<int>(std::min<qsizetype>(255, data.size() - at)));
            gif.append(data.mid(at, 255));
        }
        byte(0);
    }
    byte(';');
    return gif;
}

class PictureEx : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            parent.CreateEx(0, "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 200), nullptr, 0));
        ASSERT_TRUE(
            picture.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 30, 30), &parent, 1136));
        ASSERT_TRUE(folder.isValid());
        QFile file(folder.filePath(QStringLiteral("loading.gif")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(two_frame_gif(6, 4));
    }
    void TearDown() override {
        parent.DestroyWindow();
        ui_test::flush_deferred();
    }
    QRgb pixel(int x, int y) { return picture_of(picture.GetQWidget()).pixel(x, y) & RGB_MASK; }

    CWnd parent;
    CPictureEx picture;
    QTemporaryDir folder;
};

TEST_F(PictureEx, MissingOrBrokenPictureLoadsNothing) {
    QFile broken(folder.filePath(QStringLiteral("broken.gif")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(two_frame_gif(6, 4).left(8));
    broken.close();
    for (const QString& name : {QStringLiteral("missing.gif"), QStringLiteral("broken.gif")}) {
        EXPECT_FALSE(picture.Load(folder.filePath(name).toStdString())) << name.toStdString();
        EXPECT_EQ(picture.GetSize(), CSize(0, 0));
        EXPECT_FALSE(picture.Draw());
    }
}

TEST_F(PictureEx, LoadsReportsItsSizeAndAnimatesWithoutEnd) {
    std::string path = folder.path().toStdString() + "\\loading.gif";  // the client's separator
    ASSERT_TRUE(picture.Load(path));
    EXPECT_EQ(picture.GetSize(), CSize(6, 4));
    picture.SetBkColor(RGB(85, 85, 85));
    EXPECT_EQ(pixel(15, 15), qRgb(85, 85, 85) & RGB_MASK) << "background beside the picture";
    EXPECT_TRUE(reddish(pixel(2, 2))) << "the first frame before the animation starts";

    ASSERT_TRUE(picture.Draw());
    int changes = 0;
    bool blue = false;
    EXPECT_TRUE(ui_test::serve_until([&] {
        if (bluish(pixel(2, 2)) != blue) {
            blue = !blue;
            ++changes;
        }
        return changes >= 3;  // red, blue, red again, blue again
    }));
}

}  // namespace
