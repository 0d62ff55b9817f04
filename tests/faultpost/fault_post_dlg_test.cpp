// The error report offscreen, on the lines the landed crash capture hands over: the archive
// filed in the report folder of the crash's day with both files byte for byte, the crash files
// gone, the report's markup, the failures of packing and of filing, and the restart.
#include "faultpost/fault_post_dlg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>
#include <chrono>
#include <map>
#include <thread>

#include "faultpost/fault_post_app.h"
#include "faultpost/fault_report.h"
#include "platform/base/folders.h"
#include "platform/ui/dialogs/message_box.h"
#include "qrx_client/foundation/util/string_util.h"
#include "tests/frame/dialog_script.h"
#include "tests/platform/base/test_folder.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/plugins/zip/archive_entries.h"

namespace {

namespace fs = std::filesystem;

// The temporary stream is closed at the end of the statement, so the bytes are on disk once this
// returns; the file is truncated first, and any failure to open or write goes unreported.
void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Waits (up to 20 s) for the file; its content then, empty when it never came.
std::string wait_for(const fs::path& path) {
    // 2000 polls of 10 ms each come to the 20 s limit. Only existence is checked, which is enough
    // because the recorders rename a finished file into place.
    for (int i = 0; i < 2000 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return read_file(path);
}

// A program that records its one argument into `record` and ends.
void write_recorder(const fs::path& program, const fs::path& record) {
    // The script writes the argument to "<record>.tmp" and only then moves it to the record's
    // name. The record therefore appears whole at once, and wait_for, which only tests for
    // existence, never reads it half written.
    write(program, "#!/bin/sh\nprintf '%s' \"$1\" > '" + record.string() + ".tmp' && mv '" +
                       record.string() + ".tmp' '" + record.string() + "'\n");
    // owner_all replaces all permission bits with read, write and execute for the owner, so the
    // script can be run as a program.
    fs::permissions(program, fs::perms::owner_all);
}

// A line of ten fields ends each one with "|", as made_line's does; the tests compare the
// resulting count with 10.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    split_string(line, fields, "|");
    return fields;
}

// What the dialog showed and how it ended.
struct shown_report {
    std::string markup;
    bool restart_checked = false;
};

class FaultPost : public ::testing::Test {
protected:
    FaultPost() {
        fs::create_directories(crashes);
        fs::create_directories(bin);
        write_recorder(bin / "report-recorder", folder.path() / "report-line");
        write_recorder(client, folder.path() / "client-argument");
    }

    // The line the capture hands over when crash_probe fails in the way named.
    std::string crash_line(const char* fault) {
        // The previous line is removed so that a second call in the same test, as in the abort
        // loop, waits for its own line and not the last one.
        fs::remove(folder.path() / "report-line");
        const std::string probe = platform::program_folder() + "crash_probe";
        const std::string recorder = (bin / "report-recorder").string();
        // The child runs crash_probe with the fault name, the crash folder and the recorder. If
        // exec fails, _exit(127) ends the child without running the parent's exit handlers; no
        // line is then written, and wait_for returns empty after 20 s.
        const pid_t child = fork();
        if (child == 0) {
            execl(probe.c_str(), probe.c_str(), fault, crashes.c_str(), recorder.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        // The exit status is not examined, since the probe is meant to crash. The line still comes
        // through the recorder, so it is polled for rather than assumed to exist once the child is
        // reaped.
        waitpid(child, &status, 0);
        return wait_for(folder.path() / "report-line");
    }

    // A line of our own for crash files in `where`, written as the capture names them.
    std::string made_line(const fs::path& where, const std::string& client_field) {
        fs::create_directories(where);
        // The dump's prefix contains a NUL, so the length 6 is given explicitly; without it the
        // string would stop at the NUL.
        write(where / "20130101-120000.dmp", std::string("MDMP\0\x07", 6) + "dump bytes");
        write(where / "20130101-120000.txt", "crash text\n");
        // The fields in order are two fixed numbers, the dump path, the text path, the client
        // field, a URL, "NO" and three empty fields, ten in all. The stem 20130101-120000 gives
        // the day folder 20130101 that the archive is filed under.
        return "3221225477|305419896|" + (where / "20130101-120000.dmp").string() + "|" +
               (where / "20130101-120000.txt").string() + "|" + client_field + "|https://h/|NO||||";
    }

    // Runs the dialog on the line, with crash_folder as the client's crash folder; `act` ends
    // it.
    shown_report run(const std::string& line, const std::function<void(CFaultPostDlg&)>& act,
                     const fs::path& crash_folder) {
        // The line must parse, or the dialog would run without crash data. The client program and
        // crash folder are set before DoModal so that the dialog sees them.
        shown_report shown;
        CFaultPostDlg dlg;
        EXPECT_TRUE(dlg.parse_command_line(line));
        dlg.set_client_program(client.string());
        dlg.set_crash_folder(crash_folder.string());
        frame_test::dialog_script script;
        // The callback captures the report text and the check box state, then calls act. Act must
        // end the dialog, or DoModal does not return; script.done() confirms that the callback
        // actually ran.
        script.on_next<CFaultPostDlg>([&](CFaultPostDlg& d) {
            shown.markup = d.GetDlgItem(CFaultPostDlg::IDC_REPORT)->GetWindowText();
            shown.restart_checked =
                static_cast<ui::CButton*>(d.GetDlgItem(CFaultPostDlg::IDC_RESTART))->GetCheck() ==
                ui::BST_CHECKED;
            act(d);
        });
        dlg.DoModal();
        EXPECT_TRUE(script.done());
        return shown;
    }
    // Uses the fixture's own crash folder, which holds the files that crash_line and
    // made_line(crashes, ...) produce.
    shown_report run(const std::string& line, const std::function<void(CFaultPostDlg&)>& act) {
        return run(line, act, crashes);
    }

    // Waits a fixed 200 ms and then looks once. False means only that no restart was recorded
    // within that time.
    bool client_started() {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return fs::exists(folder.path() / "client-argument");
    }

    // folder is declared before the paths built from it, so it is constructed first; moving it
    // below them would build them from an uninitialised folder.
    test_folder folder;
    const fs::path crashes = folder.path() / "crashes";
    const fs::path bin = folder.path() / "bin";
    const fs::path client = bin / "qrx_client";
};

TEST_F(FaultPost, FilesTheCrashOfAProtectedPageWrite) {
    const std::string line = crash_line("protected-write");
    const std::vector<std::string> fields = fields_of(line);
    ASSERT_EQ(fields.size(), 10u) << line;
    const fs::path dump = fields[2];
    const fs::path text = fields[3];
    ASSERT_EQ(dump.parent_path(), crashes);
    // The bytes are read before the dialog runs, because filing the report deletes both crash
    // files.
    const std::string dump_bytes = read_file(dump);
    const std::string text_bytes = read_file(text);
    ASSERT_FALSE(dump_bytes.empty());

    const shown_report shown = run(line, [](CFaultPostDlg& d) {
        frame_test::save_picture(d, "fault_post_dlg");
        d.PostMessage(ui::WM_CLOSE);
    });
    const std::string stem = dump.stem().string();
    // The archive path uses the first eight characters of the stem as the day folder, e.g.
    // ErrorReport/20130101/20130101-120000.zip.
    const fs::path archive = crashes / "ErrorReport" / stem.substr(0, 8) / (stem + ".zip");
    const auto entries = archive_entries(archive);
    ASSERT_EQ(entries.size(), 2u) << archive;
    EXPECT_EQ(entries.at(dump.filename().string()), dump_bytes);
    EXPECT_EQ(entries.at(text.filename().string()), text_bytes);
    EXPECT_FALSE(fs::exists(dump));
    EXPECT_FALSE(fs::exists(text));
    // After a successful filing, no archive is left beside the dump; compare the filing failure
    // below.
    EXPECT_FALSE(fs::exists(crashes / (stem + ".zip")));
    EXPECT_EQ(shown.markup, report_markup(report_files_for(dump.string()), fields[0], fields[1]));
    EXPECT_NE(shown.markup.find("EXCEPTION_ACCESS_VIOLATION"), std::string::npos);
    const std::string address = exception_address_text(fields[1]);
    // The tail taken is address.size()+1 characters long, so the markup must end with exactly a
    // space and then the address.
    EXPECT_EQ(shown.markup.substr(shown.markup.size() - address.size() - 1), " " + address);
    EXPECT_TRUE(shown.restart_checked);
    // The restart box starts checked, yet closing through the close box must not start the client.
    EXPECT_FALSE(client_started()) << "the close box never restarts";
}

TEST_F(FaultPost, AbortAndAnUncaughtExceptionAreUnknown) {
    for (const char* fault : {"abort", "uncaught-exception"}) {
        const std::string line = crash_line(fault);
        ASSERT_EQ(fields_of(line).size(), 10u) << fault;
        // Both faults must show the unknown exception type instead of a named one.
        const shown_report shown = run(line, [](CFaultPostDlg& d) { d.EndDialog(ui::IDCANCEL); });
        EXPECT_NE(shown.markup.find("<br>异常类型：EXCEPTION_UNKNOWN<br>"), std::string::npos)
            << fault;
        EXPECT_NE(shown.markup.find("未知异常 0x"), std::string::npos) << fault;
    }
}

TEST_F(FaultPost, AnOlderArchiveIsReplaced) {
    const std::string line = made_line(crashes, "");
    const fs::path target = crashes / "ErrorReport/20130101/20130101-120000.zip";
    fs::create_directories(target.parent_path());
    // A regular file already sits at the archive's target; after the run it must be a real
    // two-entry archive.
    write(target, "an older archive");
    run(line, [](CFaultPostDlg& d) { d.EndDialog(ui::IDCANCEL); });
    const auto entries = archive_entries(target);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries.at("20130101-120000.txt"), "crash text\n");
}

TEST_F(FaultPost, APackingThatFailsShowsNothingAndKeepsTheFiles) {
    const struct {
        const char* name;
        std::function<void(const fs::path& where)> spoil;
    } cases[] = {
        {"both missing",
         [](const fs::path& where) {
             fs::remove(where / "20130101-120000.dmp");
             fs::remove(where / "20130101-120000.txt");
         }},
        {"crash text unreadable",
         [](const fs::path& where) {
             fs::remove(where / "20130101-120000.txt");
             fs::create_directory(where / "20130101-120000.txt");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path where = crashes / c.name;
        const std::string line = made_line(where, "");
        // The spoiling happens after the line is made. Existence is recorded afterwards, so the
        // check is that the failed packing touched nothing further.
        c.spoil(where);
        const std::vector<fs::path> before = {where / "20130101-120000.dmp",
                                              where / "20130101-120000.txt"};
        std::vector<bool> existed;
        for (const fs::path& p : before)
            existed.push_back(fs::exists(p));
        // Each case runs with its own subfolder as the crash folder, so the pair counts as the
        // capture's own and is refused only for the spoiling.
        const shown_report shown = run(
            line, [](CFaultPostDlg& d) { d.EndDialog(ui::IDCANCEL); }, where);
        EXPECT_EQ(shown.markup, "");
        EXPECT_TRUE(shown.restart_checked);
        for (std::size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(fs::exists(before[i]), existed[i]) << before[i];
        EXPECT_FALSE(fs::exists(where / "20130101-120000.zip"));
        EXPECT_FALSE(fs::exists(where / "ErrorReport"));
    }
}

// The capture skips a file it cannot create: the other one is still reported and filed.
TEST_F(FaultPost, OneMissingCrashFileIsNoReasonToKeepTheOther) {
    for (const char* missing : {"20130101-120000.dmp", "20130101-120000.txt"}) {
        SCOPED_TRACE(missing);
        const fs::path where = crashes / (std::string("without ") + missing);
        const std::string line = made_line(where, "");
        fs::remove(where / missing);
        const shown_report shown = run(
            line, [](CFaultPostDlg& d) { d.EndDialog(ui::IDCANCEL); }, where);
        // The report is still shown, and the archive holds just the remaining file, while both
        // paths end up absent.
        EXPECT_NE(shown.markup, "");
        const auto entries = archive_entries(where / "ErrorReport/20130101/20130101-120000.zip");
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries.count(missing), 0u);
        EXPECT_FALSE(fs::exists(where / "20130101-120000.dmp"));
        EXPECT_FALSE(fs::exists(where / "20130101-120000.txt"));
    }
}

// Only the capture's own pair in the crash folder is packed and deleted: files elsewhere, a
// link, a pair of two crashes or other names are refused, and nothing is packed or deleted.
TEST_F(FaultPost, RefusesAnythingButTheCaptureOwnFiles) {
    const fs::path elsewhere = folder.path() / "elsewhere";
    fs::create_directories(elsewhere);
    const std::string dump = (crashes / "20130101-120000.dmp").string();
    const std::string text = (crashes / "20130101-120000.txt").string();
    const struct {
        const char* name;
        std::function<std::pair<std::string, std::string>()> paths;
    } cases[] = {
        {"outside the crash folder",
         [&] {
             write(elsewhere / "20130101-120000.dmp", "precious");
             write(elsewhere / "20130101-120000.txt", "precious");
             return std::pair{(elsewhere / "20130101-120000.dmp").string(),
                              (elsewhere / "20130101-120000.txt").string()};
         }},
        {"a folder inside the crash folder",
         [&] {
             made_line(crashes / "sub", "");
             return std::pair{(crashes / "sub/20130101-120000.dmp").string(),
                              (crashes / "sub/20130101-120000.txt").string()};
         }},
        {"a link to a file elsewhere",
         [&] {
             write(elsewhere / "secret", "precious");
             fs::remove(dump);
             // The dump's name in the crash folder now links to a file outside it, and that file's
             // bytes must survive.
             fs::create_symlink(elsewhere / "secret", dump);
             return std::pair{dump, text};
         }},
        {"two stems",
         [&] {
             write(crashes / "20130101-120001.txt", "another crash");
             return std::pair{dump, (crashes / "20130101-120001.txt").string()};
         }},
        {"other names",
         [&] {
             write(crashes / "qrx.db", "precious");
             write(crashes / "settings.txt", "precious");
             return std::pair{(crashes / "qrx.db").string(), (crashes / "settings.txt").string()};
         }},
        {"a name with more after the stem",
         [&] {
             write(crashes / "20130101-120000.dmp.bak", "precious");
             return std::pair{(crashes / "20130101-120000.dmp.bak").string(), text};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty crash folder and an empty elsewhere. It then gets a
        // genuine capture pair, so that cases reusing dump or text point at real files.
        fs::remove_all(crashes);
        fs::remove_all(elsewhere);
        fs::create_directories(elsewhere);
        made_line(crashes, "");
        const auto [dump_field, text_field] = c.paths();
        // Every name and every file's bytes, as they were before the report ran.
        const auto snapshot = [&] {
            std::map<fs::path, std::string> files;
            for (const fs::path& where : {crashes, elsewhere})
                for (const auto& entry : fs::recursive_directory_iterator(where))
                    files[entry.path()] = entry.is_symlink()        ? "link"
                                          : entry.is_regular_file() ? read_file(entry.path())
                                                                    : "folder";
            return files;
        };
        const auto before = snapshot();
        const std::string line =
            "3221225477|305419896|" + dump_field + "|" + text_field + "||https://h/|NO||||";
        const shown_report shown = run(line, [](CFaultPostDlg& d) { d.EndDialog(ui::IDCANCEL); });
        EXPECT_EQ(shown.markup, "");
        EXPECT_EQ(snapshot(), before) << "nothing packed, nothing deleted";
    }
}

TEST_F(FaultPost, AFilingThatFailsLeavesTheArchiveBesideTheDump) {
    // A plain file named ErrorReport blocks creating the report folder, so filing fails. The
    // markup still names the intended path, while the archive stays beside the dump and the crash
    // files are removed.
    write(crashes / "ErrorReport", "a file in the way");
    const std::string line = made_line(crashes, "");
    const shown_report shown = run(line, [](CFaultPostDlg& d) { d.EndDialog(ui::IDCANCEL); });
    EXPECT_NE(shown.markup.find("ErrorReport/20130101/20130101-120000.zip"), std::string::npos);
    EXPECT_EQ(archive_entries(crashes / "20130101-120000.zip").size(), 2u);
    EXPECT_FALSE(fs::exists(crashes / "20130101-120000.dmp"));
    EXPECT_FALSE(fs::exists(crashes / "20130101-120000.txt"));
}

TEST_F(FaultPost, RestartsOnlyTheClientBesideItWhenAsked) {
    const fs::path other = bin / "other";
    // The second recorder writes the same record file, so starting it instead of the client would
    // be noticed.
    write_recorder(other, folder.path() / "client-argument");
    const struct {
        const char* name;
        std::string client_field;
        std::function<void(CFaultPostDlg&)> act;
        bool started;
    } cases[] = {
        {"checked, 确定", client.string(), [](CFaultPostDlg& d) { frame_test::click(d, ui::IDOK); },
         true},
        {"checked, Enter", client.string(),
         [](CFaultPostDlg& d) { QTest::keyClick(d.GetQWidget(), Qt::Key_Return); }, true},
        {"unchecked, 确定", client.string(),
         [](CFaultPostDlg& d) {
             // The first click unchecks the box; this relies on it starting checked.
             frame_test::click(d, CFaultPostDlg::IDC_RESTART);
             frame_test::click(d, ui::IDOK);
         },
         false},
        {"the close box", client.string(), [](CFaultPostDlg& d) { d.PostMessage(ui::WM_CLOSE); },
         false},
        {"empty field 4", "", [](CFaultPostDlg& d) { frame_test::click(d, ui::IDOK); }, false},
        {"another program", other.string(),
         [](CFaultPostDlg& d) { frame_test::click(d, ui::IDOK); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is removed before each case so that a start in an earlier case cannot pass
        // for one here.
        fs::remove(folder.path() / "client-argument");
        run(made_line(crashes / c.name, c.client_field), c.act);
        if (c.started)
            EXPECT_EQ(wait_for(folder.path() / "client-argument"), "RELOGIN");
        else
            EXPECT_FALSE(client_started());
    }
}

TEST_F(FaultPost, EscapeDoesNothing) {
    bool visible_after = false;
    run(made_line(crashes, client.string()), [&visible_after](CFaultPostDlg& d) {
        QTest::keyClick(d.GetQWidget(), Qt::Key_Escape);
        // Visibility is read right after Escape; WM_CLOSE then ends the dialog so that DoModal
        // returns.
        visible_after = d.IsWindowVisible();
        d.PostMessage(ui::WM_CLOSE);
    });
    EXPECT_TRUE(visible_after);
    EXPECT_FALSE(client_started());
}

TEST_F(FaultPost, AnotherFieldCountIsTheStandAloneMessage) {
    std::vector<ui::message_box_request> asked;
    // The hook records each message box request and answers IDOK, so no real box blocks the test;
    // the previous hook is put back at the end.
    const ui::message_box_hook before =
        ui::set_message_box_hook([&asked](const ui::message_box_request& r) {
            asked.push_back(r);
            return ui::IDOK;
        });
    // So many fields, each followed by "|".
    const auto fields = [](int count) {
        // The prefix holds four fields and the loop adds count-4 more "|". For example, fields(9)
        // adds five and gives nine fields.
        std::string line = "0|0|/d/a.dmp|/d/a.txt|";
        for (int i = 4; i < count; ++i)
            line += "|";
        return line;
    };
    const struct {
        std::optional<std::string> line;
        bool refused;
    } cases[] = {
        {fields(9), true},   {fields(11), true},
        {"", true},          {std::nullopt, true},  // no argument, or two
        {fields(10), false},
    };
    for (const auto& c : cases) {
        asked.clear();
        CFaultPostDlg probe;
        // A missing argument is parsed as an empty string; only the ten-field line is accepted.
        EXPECT_EQ(probe.parse_command_line(c.line.value_or("")), !c.refused)
            << c.line.value_or("(none)");
        if (!c.refused) {
            EXPECT_EQ(probe.argument(CFaultPostDlg::dump_path), "/d/a.dmp");
            continue;
        }
        // For each refused line, the program must stop at start-up after exactly one error box
        // with no owner, carrying the stand-alone text, that caption and the OK button with the
        // error icon.
        CFaultPostApp app(c.line);
        EXPECT_EQ(app.InitInstance(), ui::FALSE);
        ASSERT_EQ(asked.size(), 1u) << c.line.value_or("(none)");
        EXPECT_EQ(asked[0].owner, 0u);
        EXPECT_EQ(asked[0].text, CFaultPostApp::stand_alone_text);
        EXPECT_EQ(asked[0].caption, "错误");
        EXPECT_EQ(asked[0].style, ui::MB_OK | ui::MB_ICONERROR);
    }
    ui::set_message_box_hook(before);
}

}  // namespace
