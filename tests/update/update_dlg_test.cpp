// The updater's window offscreen, its worker against the test server: progress in order, the
// signed installer started, every failure asked about, the close box, the About box.
#include "update/update_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/messaging.h"
#include "platform/ui/dialogs/message_box.h"
#include "tests/frame/dialog_script.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/update/download_fixture.h"
#include "update/about_dlg.h"

namespace update_testing {
namespace {

// The dialog, recording what it shows, in the order it shows it.
class recording_dlg final : public CUpdateDlg {
public:
    using CUpdateDlg::CUpdateDlg;
    std::vector<std::string> texts;
    std::vector<int> positions;
    // Runs after the base class has shown the progress, so a picture taken there already holds it.
    std::function<void(recording_dlg&)> on_progress;

protected:
    // A progress may carry a text, a position or both, and each list records only what was
    // present, in the order shown.
    void show_progress(const pending_progress& progress) override {
        CUpdateDlg::show_progress(progress);
        if (progress.text)
            texts.push_back(*progress.text);
        if (progress.pos)
            positions.push_back(*progress.pos);
        if (on_progress)
            on_progress(*this);
    }
};

// The NO kind with empty proxy fields and one trailing '|' is the form the parser accepts; with no
// proxy the password input is never read.
std::string line_for(const std::filesystem::path& installer, const std::string& address) {
    return installer.string() + "|" + address + "|NO|||||";
}

// Every progress text starts with this prefix; rfind with position 0 serves as a starts-with test.
const char* percent_text = "已完成：";

class UpdateDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // Every message box goes to this hook instead of the screen: it records the request and
        // returns the preset answer, under the same lock that the accessors take.
        saved_hook_ = ui::set_message_box_hook([this](const ui::message_box_request& request) {
            std::lock_guard lock(lock_);
            boxes_.push_back(request);
            return answer_;
        });
    }
    // Puts back the hook found at SetUp so later tests see it again.
    void TearDown() override { ui::set_message_box_hook(saved_hook_); }

    // A password_fd of -1 gives the dialog no input to read, and open_address only records the
    // address instead of opening it.
    update_seams seams() {
        update_seams s;
        s.password_fd = -1;
        s.open_address = [this](const std::string& address) {
            std::lock_guard lock(lock_);
            opened_.push_back(address);
        };
        return s;
    }

    // Runs the dialog until it ends and its worker is done.
    void run(recording_dlg& dlg) {
        // DoModal returns when the window ends, but the worker can still be running, so
        // serve_until keeps processing events until it finishes or 30000 passes. A failed ASSERT
        // in this helper returns only from the helper.
        dlg.DoModal();
        const std::shared_ptr<update_job> job = dlg.job();
        ASSERT_TRUE(job);
        ASSERT_TRUE(ui_test::serve_until([&] { return job->finished(); }, 30000));
    }

    std::vector<ui::message_box_request> boxes() {
        std::lock_guard lock(lock_);
        return boxes_;
    }
    std::vector<std::string> opened() {
        std::lock_guard lock(lock_);
        return opened_;
    }
    void answer(int value) {
        std::lock_guard lock(lock_);
        answer_ = value;
    }
    void forget() {
        std::lock_guard lock(lock_);
        boxes_.clear();
        opened_.clear();
    }

    temp_folder folder;
    temp_folder target_folder;
    // Declared after folder, so the folder it serves from exists when it is built.
    download_server server{folder.path()};
    const std::filesystem::path installer = target_folder.path() / "setup.run";

private:
    std::mutex lock_;
    // Unless a test calls answer(), each box is declined with No, so no address is opened.
    int answer_ = ui::IDNO;
    std::vector<ui::message_box_request> boxes_;
    std::vector<std::string> opened_;
    ui::message_box_hook saved_hook_;
};

TEST_F(UpdateDialog, ShowsThePacedDownloadInOrderAndStartsTheInstaller) {
    // The same paced download runs once over HTTP and once over HTTPS.
    for (const bool secure : {false, true}) {
        SCOPED_TRACE(secure ? "https" : "http");
        const std::string target = "/testctl/installer?piece=16384&pace_ms=100";
        recording_dlg dlg(line_for(installer, secure ? server.https(target) : server.http(target)),
                          seams());
        // Takes the picture only while the download is partway, with a position between 0 and 100.
        dlg.on_progress = [](recording_dlg& d) {
            if (!d.positions.empty() && d.positions.back() > 0 && d.positions.back() < 100)
                frame_test::save_picture(d, "update_dlg_progress");
        };
        run(dlg);
        // A marker holding "ran" shows that the installer was started; wait_for_file gives it up
        // to 20 s to appear.
        EXPECT_EQ(wait_for_file(server.marker()), "ran");
        EXPECT_TRUE(boxes().empty());
        // Texts the window had no time to show before a newer one are skipped, never shown
        // late; the pieces come far enough apart for some between the first and the last.
        ASSERT_GE(dlg.texts.size(), 2u);
        EXPECT_EQ(dlg.texts.back(), "已完成：100%");
        EXPECT_TRUE(std::any_of(dlg.positions.begin(), dlg.positions.end(),
                                [](int pos) { return pos > 0 && pos < 100; }));
        // Positions never move backwards.
        for (std::size_t i = 1; i < dlg.positions.size(); ++i)
            EXPECT_LE(dlg.positions[i - 1], dlg.positions[i]);
        EXPECT_EQ(dlg.positions.back(), 100);
        for (const std::string& text : dlg.texts)
            EXPECT_EQ(text.rfind(percent_text, 0), 0u) << text;
        // Removing the marker makes the HTTPS pass wait for its own installer run rather than read
        // the one the HTTP pass left.
        std::filesystem::remove(server.marker());
    }
}

// Without a length no percentage can be worked out, so the final 100% is the only text recorded.
TEST_F(UpdateDialog, WithoutALengthTheTextStaysEmptyUntilTheEnd) {
    recording_dlg dlg(line_for(installer, server.http("/testctl/installer?length=no&piece=16384")),
                      seams());
    run(dlg);
    EXPECT_EQ(wait_for_file(server.marker()), "ran");
    EXPECT_EQ(dlg.texts, std::vector<std::string>{"已完成：100%"});
}

TEST_F(UpdateDialog, EveryFailureAsksAndStartsNothing) {
    // Provides a port that refuses connections, for the connection failure case.
    refusing_port refused;
    const std::string cases[] = {
        server.http("/no/such/installer"),
        server.http("/testctl/installer?variant=unsigned"),
        server.http("/testctl/installer?variant=tampered"),
        server.https("/testctl/installer?variant=foreign"),
        server.http("/testctl/installer?variant=tls_ca"),  // the CA that TLS trusts here
        server.http("/testctl/installer?variant=ca_no_usage"),
        server.http("/testctl/installer?variant=other_publisher"),
        server.http("/testctl/installer?end=cut"),
        server.http("/testctl/installer?length=short&piece=16384"),
        "http://127.0.0.1:" + std::to_string(refused.port()) + "/setup.exe",
        server.https("/testctl/installer", "127.1"),  // not the name the certificate holds
    };
    // Answering Yes makes every failure hand its address to open_address, and each case checks it
    // arrived exactly once.
    answer(ui::IDYES);
    for (const std::string& address : cases) {
        SCOPED_TRACE(address);
        forget();
        recording_dlg dlg(line_for(installer, address), seams());
        run(dlg);
        const auto shown = boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, update_job::failure_text);
        EXPECT_EQ(shown[0].caption, "更新");
        EXPECT_EQ(shown[0].style, ui::MB_YESNO | ui::MB_ICONQUESTION);
        EXPECT_EQ(opened(), std::vector<std::string>{address});
        EXPECT_FALSE(server.installer_ran());
        // A failed download leaves no file, partial or whole, in the target folder.
        EXPECT_TRUE(folder_names(target_folder.path()).empty());
    }
}

// With No nothing opens, even for an http address; with Yes, an address that is not http or https,
// or that lacks a host, is still not opened.
TEST_F(UpdateDialog, NoOpensNothingAndYesOpensOnlyWebAddresses) {
    const struct {
        std::string address;
        int answer;
        bool opened;
    } cases[] = {
        {server.http("/no/such/installer"), ui::IDNO, false},
        {"ftp://127.0.0.1/setup.exe", ui::IDYES, false},
        {"/usr/bin/xterm", ui::IDYES, false},
        {"http:///setup.exe", ui::IDYES, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        forget();
        answer(c.answer);
        recording_dlg dlg(line_for(installer, c.address), seams());
        run(dlg);
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_EQ(boxes()[0].text, update_job::failure_text);
        EXPECT_EQ(opened().size(), c.opened ? 1u : 0u);
    }
}

// A missing argument line, or one with the wrong number of fields, shows the stand-alone error
// with only an OK button and opens nothing.
TEST_F(UpdateDialog, AnotherArgumentCountIsTheStandAloneMessage) {
    const std::optional<std::string> lines[] = {"a|b|c", "", std::nullopt};
    for (const auto& line : lines) {
        SCOPED_TRACE(line.value_or("(no argument, or two)"));
        forget();
        recording_dlg dlg(line, seams());
        run(dlg);
        const auto shown = boxes();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, update_job::stand_alone_text);
        EXPECT_EQ(shown[0].caption, "错误");
        EXPECT_EQ(shown[0].style, ui::MB_OK | ui::MB_ICONERROR);
        EXPECT_TRUE(opened().empty());
    }
}

TEST_F(UpdateDialog, TheCloseBoxEndsAStalledDownloadAtOnce) {
    recording_dlg dlg(line_for(installer, server.http("/testctl/installer?end=stall")), seams());
    bool keys_sent = false;
    dlg.on_progress = [&keys_sent](recording_dlg& d) {
        // The head has come and the body will not: Enter and Escape do nothing, the close box
        // ends the window.
        if (keys_sent)
            return;
        // keys_sent limits the keys, the picture and the close to the first progress; every later
        // call returns at once.
        keys_sent = true;
        QTest::keyClick(d.GetQWidget(), Qt::Key_Return);
        QTest::keyClick(d.GetQWidget(), Qt::Key_Escape);
        EXPECT_TRUE(d.IsWindowVisible());
        frame_test::save_picture(d, "update_dlg_started");
        // Posted rather than sent, so the dialog's own loop handles the close after this callback
        // returns.
        d.PostMessage(ui::WM_CLOSE);
    };
    const auto started = std::chrono::steady_clock::now();
    dlg.DoModal();
    // The window must end well before the 20 s bound, although the stalled body never comes.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_TRUE(keys_sent);
    const std::shared_ptr<update_job> job = dlg.job();
    EXPECT_FALSE(job->finished()) << "the worker still waits for the body";
    // Stopping the server ends the stalled connection, which lets the worker finish so the test
    // can wait for it.
    server.stop();
    ASSERT_TRUE(ui_test::serve_until([&] { return job->finished(); }, 30000));
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(opened().empty());
}

TEST_F(UpdateDialog, NothingStartsAfterTheCloseBox) {
    // The signed installer comes whole, but only after the window has ended.
    recording_dlg dlg(
        line_for(installer, server.http("/testctl/installer?piece=32768&pace_ms=700")), seams());
    // Closes as soon as the first position above 0 arrives, while the remaining pieces are still
    // on their way.
    dlg.on_progress = [](recording_dlg& d) {
        if (!d.positions.empty() && d.positions.back() > 0)
            d.PostMessage(ui::WM_CLOSE);
    };
    run(dlg);
    EXPECT_GT(dlg.positions.back(), 0);
    EXPECT_LT(dlg.positions.back(), 100);
    EXPECT_FALSE(server.installer_ran());
    EXPECT_TRUE(boxes().empty());
    EXPECT_TRUE(opened().empty());
    EXPECT_TRUE(folder_names(target_folder.path()).empty());
}

TEST_F(UpdateDialog, TheContextMenuOpensTheAboutBox) {
    recording_dlg dlg(line_for(installer, server.http("/testctl/installer?end=stall")), seams());
    std::vector<std::string> items;
    std::string caption, text, button;
    frame_test::dialog_script script;
    script.on_next<recording_dlg>([&items](recording_dlg& d) {
        // Armed before the SendMessage below, so it fires while the menu that message opens is
        // showing; it records the items, then selects the first and presses Return to choose it.
        QTimer::singleShot(50, [&items] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction* action : menu->actions())
                items.push_back(ui::qstring_to_gbk(action->text()));
            menu->setActiveAction(menu->actions().value(0));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        d.SendMessage(ui::WM_CONTEXTMENU, d.GetSafeHwnd(), 0);
    });
    script.on_next<CAboutDlg>([&](CAboutDlg& about) {
        caption = about.GetWindowText();
        text = about.GetDlgItem(CAboutDlg::IDC_ABOUT_TEXT)->GetWindowText();
        button = about.GetDlgItem(ui::IDOK)->GetWindowText();
        frame_test::save_picture(about, "update_about_dlg");
        about.EndDialog(ui::IDOK);
        // After the About box ends, closing the updater window too lets the outer DoModal return.
        dlg.PostMessage(ui::WM_CLOSE);
    });
    dlg.DoModal();
    EXPECT_TRUE(script.done());
    // The menu holds exactly one item, the About entry.
    EXPECT_EQ(items, std::vector<std::string>{CUpdateDlg::about_item});
    EXPECT_EQ(caption, "关于 Update");
    EXPECT_EQ(text, "Update 1.0 版");
    EXPECT_EQ(button, "确定");
    // The download stalled throughout, so stopping the server lets the worker finish, which the
    // test then waits for.
    server.stop();
    const std::shared_ptr<update_job> job = dlg.job();
    ASSERT_TRUE(ui_test::serve_until([&] { return job->finished(); }, 30000));
}

}  // namespace
}  // namespace update_testing
