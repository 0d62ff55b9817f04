// The login dialog from a program folder that has the plug-ins but no skin pictures: it still
// opens, lays out its fields and paints a plain face where the background picture goes.

#include <QDir>
#include <QImage>

#include "qrx_client/foundation/util/module_path.h"
#include "tests/frame/dialog_script.h"
#include "tests/login/login_fixture.h"

namespace frame_test {
namespace {

TEST_F(LoginDialog, WithoutItsPicturesTheDialogStillDraws) {
    ASSERT_FALSE(QDir(QString::fromStdString(get_app_dir() + "pic")).exists());
    ASSERT_TRUE(open());

    ui::CRect field;
    dlg_->GetDlgItem(CLoginDlg::IDC_CUSTOMER_NO)->GetWindowRect(&field);
    dlg_->ScreenToClient(&field);
    EXPECT_EQ(field.left, 265);
    EXPECT_EQ(field.top, 95);

    save_picture(*dlg_, "login_dlg_without_pictures");
    const QImage image = picture_of(*dlg_);
    ASSERT_EQ(image.width(), 547);
    EXPECT_EQ(image.pixel(100, 300) & RGB_MASK, qRgb(242, 242, 242) & RGB_MASK);
    // The login button still shows its caption.
    ui::CRect login;
    dlg_->GetDlgItem(CLoginDlg::IDC_LOGIN)->GetWindowRect(&login);
    dlg_->ScreenToClient(&login);
    bool ink = false;
    for (int y = login.top; y < login.bottom; ++y) {
        for (int x = login.left; x < login.right; ++x) {
            const QRgb p = image.pixel(x, y);
            ink = ink || (qRed(p) < 90 && qGreen(p) < 90 && qBlue(p) < 90);
        }
    }
    EXPECT_TRUE(ink);
}

}  // namespace
}  // namespace frame_test
