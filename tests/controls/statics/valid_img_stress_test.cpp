// A worker replacing and clearing the verification picture as fast as it can while the
// user-interface thread paints it. A program of its own, so that a ThreadSanitizer build can
// run it alone.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <thread>

#include "qrx_client/controls/statics/valid_img_static.h"
#include "tests/controls/painted_parent.h"
#include "tests/controls/picture_bytes.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;
using namespace controls_test;

TEST(VerifyPictureStress, AWorkerReplacesThePictureWhileTheInterfacePaints) {
    painted_parent parent;
    ASSERT_TRUE(parent.create(100, 60));
    valid_img_static picture;
    ASSERT_TRUE(
        picture.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 70, 40), &parent, 1078));
    const QByteArray png = picture_bytes(quartered_picture(40, 20), picture_format::png);

    std::atomic<bool> done{false};
    std::atomic<int> shown{0};
    std::thread worker([&] {
        for (int i = 0; i < 500; ++i) {
            shown += picture.set_image_data(reinterpret_cast<const Gdiplus::BYTE*>(png.data()),
                                            static_cast<std::size_t>(png.size()));
            picture.clear_image();
        }
        done = true;
    });
    int paints = 0;
    while (!done) {
        picture.RedrawWindow();
        QCoreApplication::processEvents();
        ++paints;
    }
    worker.join();
    EXPECT_EQ(shown, 500);
    EXPECT_GT(paints, 0);
    parent.DestroyWindow();
    ui_test::flush_deferred();
}

}  // namespace
