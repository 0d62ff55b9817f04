// The About command and its box, and finding the running client's window by its title.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>

#include "platform/ui/desktop/find_window.h"
#include "qrx_client/app/about_dlg.h"
#include "qrx_client/app/qrx_client_app.h"
#include "qrx_client/foundation/util/version_text.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/platform/ui/visible_dialog.h"

namespace {

// The version line is checked twice: against the expected text built from the file version, and
// against what the About box shows when the command opens it.
TEST(About, TheCommandShowsTheProgramsVersion) {
    const std::string version = get_file_version_text(nullptr);
    ASSERT_FALSE(version.empty());
    EXPECT_EQ(about_version_line(), "禾悦宝交易系统，" + version + " 版");

    // argv ends with a null entry, as a C main receives it.
    int argc = 1;
    char name[] = "about_test";
    char* argv[] = {name, nullptr};
    Cqrx_clientApp app(argc, argv);
    std::string shown;
    // Queued before OnCommand, so it runs while the box is up. It waits until the box is visible,
    // reads its version text and ends the box, which lets OnCommand return.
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
}

// The command map's other two entries are the framework's New and Open: handled, and with no
// document type to make or open they open no window; a command outside the map is not handled.
TEST(About, TheFrameworksNewAndOpenAreInTheCommandMap) {
    int argc = 1;
    char name[] = "about_test";
    char* argv[] = {name, nullptr};
    Cqrx_clientApp app(argc, argv);
    // Two ids the map handles and two it does not. For each one, after events are served, the
    // window check confirms that nothing became visible.
    const struct {
        ui::UINT command;
        bool handled;
    } rows[] = {{Cqrx_clientApp::ID_FILE_NEW, true},
                {Cqrx_clientApp::ID_FILE_OPEN, true},
                {57602, false},
                {57665, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.command);
        EXPECT_EQ(app.OnCommand(row.command) != ui::FALSE, row.handled);
        // Serving events for 50 ms gives any window the command queued a chance to appear before
        // the check.
        ui_test::serve_for(50);
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                    std::none_of(QApplication::topLevelWidgets().begin(),
                                 QApplication::topLevelWidgets().end(),
                                 [](const QWidget* w) { return w->isVisible(); }))
            << "no window opened";
    }
}

// FindWindow compares the whole title without regard to case. A prefix of the title does not
// match, and naming a class that no window has rules the match out.
TEST(FindWindow, MatchesTheWholeTitleRegardlessOfCase) {
    ui::CWnd window;
    ASSERT_TRUE(window.CreateEx(0, "Trading Client", ui::WS_OVERLAPPEDWINDOW,
                                ui::CRect(0, 0, 200, 100), nullptr, 0));
    EXPECT_EQ(ui::FindWindow(nullptr, "trading CLIENT"), &window);
    EXPECT_EQ(ui::FindWindow(nullptr, "Trading"), nullptr);
    EXPECT_EQ(ui::FindWindow("SomeClass", "Trading Client"), nullptr);
}

}  // namespace
