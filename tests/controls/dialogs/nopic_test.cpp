// Without the program's pictures: the message box shows the button face where its picture
// goes, and the wait indicator keeps the size of its template.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QWidget>
#include <atomic>
#include <cmath>
#include <thread>

#include "platform/gdi/sys_colors.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/controls/dialogs/loading_dlg.h"
#include "qrx_client/controls/dialogs/msg_dlg.h"
#include "qrx_client/controls/dialogs/wait_indicator.h"
#include "qrx_client/controls/statics/pic_static.h"
#include "qrx_client/foundation/util/module_path.h"
#include "tests/platform/kits/ink.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

TEST(WithoutPictures, TheProgramFolderHasNone) {
    EXPECT_FALSE(QDir(QString::fromStdString(get_app_dir() + "pic")).exists());
}

// Gives the system button face colour as a QRgb and masks it with RGB_MASK, so the comparison with
// grabbed pixels ignores alpha.
QRgb button_face() {
    const COLORREF c = GetSysColor(COLOR_BTNFACE);
    return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)) & RGB_MASK;
}

// The dialog runs modally on a worker thread while this thread serves events, and serve_until
// waits until its widget exists and is visible before the picture item is looked up.
TEST(WithoutPictures, TheMessageBoxPictureIsTheButtonFace) {
    CWnd owner;
    ASSERT_TRUE(
        owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 400), nullptr, 0));
    CMsgDlg box(&owner);
    box.SetStyle(0x30);
    box.SetText("text");
    std::atomic<bool> done{false};
    // DoModal blocks until EndDialog, and done is set only after it has returned.
    std::thread worker([&] {
        box.DoModal();
        done = true;
    });
    ASSERT_TRUE(ui_test::serve_until(
        [&] { return box.GetQWidget() != nullptr && box.GetQWidget()->isVisible(); }));
    auto* picture = dynamic_cast<CPicStatic*>(box.GetDlgItem(CMsgDlg::IDC_PICTURE));
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->HasImage());
    const QImage look = kits_test::picture_of(picture->GetQWidget());
    ASSERT_EQ(look.size(), QSize(40, 40));
    // The two corners and two inner points must all show the button face, since with no image the
    // control only fills its 40 x 40 area.
    for (const QPoint p : {QPoint(0, 0), QPoint(6, 20), QPoint(20, 20), QPoint(39, 39)}) {
        EXPECT_EQ(look.pixel(p) & RGB_MASK, button_face()) << p.x() << "," << p.y();
    }
    box.EndDialog(IDOK);
    // EndDialog from this thread ends the worker's DoModal; serving until done keeps the dialog's
    // events handled, so join() never waits on a thread that is itself waiting for this one.
    ASSERT_TRUE(ui_test::serve_until([&] { return done.load(); }));
    worker.join();
    owner.DestroyWindow();
}

// The indicator window is found as the wait indicator tests find it: a visible top-level widget
// whose opacity is within 0.005 of 182/255, the last such widget being kept.
TEST(WithoutPictures, TheWaitWindowKeepsItsTemplateSize) {
    CWnd owner;
    ASSERT_TRUE(
        owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 400), nullptr, 0));
    begin_wait(&owner);
    QWidget* window = nullptr;
    ASSERT_TRUE(ui_test::serve_until([&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && std::abs(w->windowOpacity() - 182.0 / 255.0) < 0.005) {
                window = w;
            }
        }
        return window != nullptr;
    }));
    const auto t = find_dialog_template(CLoadingDlg::IDD);
    ASSERT_NE(t, nullptr);
    // The expected size is the template's 168 x 81 dialog units turned into pixels with the base
    // units of the template's own font.
    const CRect size = map_dialog_rect(RECT{0, 0, 168, 81}, base_units_of(dialog_font(*t)));
    EXPECT_EQ(window->size(), QSize(size.Width(), size.Height()));
    end_wait();
    owner.DestroyWindow();
    ui_test::flush_deferred();
}

}  // namespace
