// The About command and its box, and finding the running client's window by its title.

#include <gtest/gtest.h>

#include <QTimer>

#include "platform/ui/find_window.h"
#include "qrx_client/app/about_dlg.h"
#include "qrx_client/app/qrx_client_app.h"
#include "qrx_client/foundation/util/version_text.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/platform/ui/visible_dialog.h"

namespace {

TEST(About, TheCommandShowsTheProgramsVersion) {
    const std::string version = get_file_version_text(nullptr);
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(about_version_line(), "禾悦宝交易系统，" + version + " 版");

    int argc = 1;
    char name[] = "about_test";
    char* argv[] = {name, nullptr};
    Cqrx_clientApp app(argc, argv);
    std::string shown;
    QTimer::singleShot(0, [&shown] {
        std::set<ui::HWND> seen;
        ASSERT_TRUE(ui_test::serve_until(
            [&] { return ui_test::visible_dialog<CAboutDlg>(seen) != nullptr; }));
        CAboutDlg* box = ui_test::visible_dialog<CAboutDlg>(seen);
        shown = box->GetDlgItem(CAboutDlg::IDC_VERSION)->GetWindowText();
        box->EndDialog(ui::IDOK);
    });
    EXPECT_TRUE(app.OnCommand(Cqrx_clientApp::ID_APP_ABOUT));
    EXPECT_EQ(shown, about_version_line());
    EXPECT_FALSE(app.OnCommand(57600));
}

TEST(FindWindow, MatchesTheWholeTitleRegardlessOfCase) {
    ui::CWnd window;
    ASSERT_TRUE(window.CreateEx(0, "Trading Client", ui::WS_OVERLAPPEDWINDOW,
                                ui::CRect(0, 0, 200, 100), nullptr, 0));
    EXPECT_EQ(ui::FindWindow(nullptr, "trading CLIENT"), &window);
    EXPECT_EQ(ui::FindWindow(nullptr, "Trading"), nullptr);
    EXPECT_EQ(ui::FindWindow("SomeClass", "Trading Client"), nullptr);
}

}  // namespace
