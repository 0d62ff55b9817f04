/*
 * Builds and runs the report window. The constructor registers the dialog template once and finds
 * the client beside this program, parse_command_line fills the fields, and OnInitDialog files the
 * report before the window is used. file_report reads the dump, text and exception fields.
 * OnBnClickedOk reads the client field and, through restart_allowed, starts it only when its real
 * path is that of m_client. Failures are written to the log and never stop the window.
 */
#include "faultpost/fault_post_dlg.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <vector>

#include "faultpost/crash_files.h"
#include "faultpost/fault_post_icon.h"
#include "faultpost/fault_report.h"
#include "platform/base/folders.h"
#include "platform/base/process.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "plugins/zip/zip_files.h"
#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/util/path_dirs.h"
#include "qrx_client/foundation/util/string_util.h"

namespace {

// Where the icon stands, in dialog units.
constexpr ui::RECT icon_place{10, 10, 30, 30};

// call_once registers the template once per process, however many dialogs are built. The
// constructor calls it so the template exists before DoModal looks up IDD.
void register_fault_post_dlg_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        ui::register_dialog_template(
            {CFaultPostDlg::IDD,
             "错误报告",
             ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU | ui::DS_CENTER,
             0,
             0,
             0,
             320,
             159,
             "宋体",
             9,
             {
                 {"Static", CFaultPostDlg::IDC_REPORT, "", 44, 10, 253, 96, ui::WS_VISIBLE},
                 {"Static", -1, "", 7, 128, 306, 1, ui::WS_VISIBLE | ui::SS_ETCHEDHORZ},
                 {"Button", CFaultPostDlg::IDC_RESTART, "重启程序", 10, 139, 80, 10,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::BS_AUTOCHECKBOX},
                 {"Button", ui::IDOK, "确定", 263, 137, 50, 14,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON},
             }});
    });
}

void log_error(const std::string& text) {
    // The text goes through a "%s" format, so any % in a path is printed rather than read as a
    // conversion.
    vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_ERROR, __FILE__, __LINE__, "%s",
                       text.c_str());
}

// The real path of a program; empty when there is none.
std::string real_path_of(const std::string& path) {
    std::error_code error;
    // canonical needs the path to exist and resolves links and dot parts. The error_code overload
    // reports a missing file instead of throwing.
    const std::filesystem::path real = std::filesystem::canonical(path, error);
    return error ? std::string() : real.string();
}

std::string client_beside_this_program() {
    try {
        return platform::program_folder() + "qrx_client";
    } catch (const std::system_error& e) {
        log_error(std::string("the program folder is unknown: ") + e.what());
        // An empty client path makes restart_allowed refuse every client, because a real path is
        // never empty.
        return {};
    }
}

// The folder the client's crash capture writes to; empty (every request refused) when unknown.
std::string client_crash_folder() {
    try {
        return platform::data_folder();
    } catch (const std::system_error& e) {
        log_error(std::string("the crash folder is unknown: ") + e.what());
        return {};
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CFaultPostDlg, ui::CDialog)
ON_BN_CLICKED(ui::IDOK, &CFaultPostDlg::OnBnClickedOk)
END_MESSAGE_MAP()

CFaultPostDlg::CFaultPostDlg(ui::CWnd* pParent)
    : ui::CDialog(IDD, pParent), m_client(client_beside_this_program()) {
    register_fault_post_dlg_template();
}

bool CFaultPostDlg::parse_command_line(const std::string& line) {
    std::vector<std::string> fields;
    // Only an exact count is taken, so m_fields keeps its earlier values on failure. The copy
    // below cannot overrun, since fields then holds exactly field_count items.
    if (split_string(line, fields, "|") != field_count) {
        return false;
    }
    std::copy(fields.begin(), fields.end(), m_fields.begin());
    return true;
}

void CFaultPostDlg::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_REPORT, m_report);
    ui::DDX_Control(pDX, IDC_RESTART, m_restart);
}

ui::BOOL CFaultPostDlg::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    GetQWidget()->setWindowIcon(ui::drawn_icon(paint_fault_post_icon));
    ui::show_drawn_icon(*this, icon_place, paint_fault_post_icon);
    // Checked by default, so 确定 restarts the client unless the box is cleared.
    m_restart.SetCheck(ui::BST_CHECKED);
    // Runs after the base OnInitDialog and the icon, so the window is set up before the report
    // text goes into m_report.
    file_report();
    return ui::TRUE;
}

// Packs the crash files, files the archive, shows the report and deletes the crash files. When
// the files are not the capture's or the packing fails nothing is shown and the files stay.
void CFaultPostDlg::file_report() {
    const std::string& dump = m_fields[dump_path];
    const std::string& text = m_fields[text_path];
    std::string reason;
    // A folder set by set_crash_folder wins. Otherwise the data folder is looked up on each call,
    // and open fills reason when it refuses the files.
    const std::optional<crash_files> crash = crash_files::open(
        m_crashFolder ? *m_crashFolder : client_crash_folder(), dump, text, reason);
    if (!crash) {
        log_error("the crash files are refused: " + reason);
        return;
    }
    // Returning before this point leaves both crash files in place. Every target path comes from
    // the dump path alone.
    const report_files files = report_files_for(dump);
    if (!ZipFiles(crash->entries(), files.archive_path, 0, 1, [](int, int) {})) {
        log_error("the crash files could not be packed into " + files.archive_path);
        return;
    }
    make_path_dirs(files.report_folder.c_str());
    std::error_code ignored;
    // Any archive already at the target is removed first, with errors ignored, so the move does
    // not depend on how rename treats an existing target.
    std::filesystem::remove(files.archive_target, ignored);
    // Unchecked: when the report folder cannot be had, the archive stays beside the dump and
    // the report still names where it was to go.
    std::rename(files.archive_path.c_str(), files.archive_target.c_str());

    // The font is a member rather than a local because the control keeps using it after this
    // method returns.
    m_reportFont.CreateFont(10, 0, 0, 0, 100, 0, 0, 0, 134, 0, 0, 0, 0x20, "宋体");
    m_report.SetFont(&m_reportFont);
    // The local links are the raw file-system paths, while the hrefs in the markup carry their GBK
    // forms.
    m_report.SetLocalLinks({files.archive_target, files.report_folder});
    m_report.SetWindowText(
        report_markup(files, m_fields[exception_code], m_fields[exception_address]));
    // Deletion comes last, after the archive exists and the report is shown. A refused or failed
    // pack therefore never loses the crash files.
    if (!crash->remove(reason)) {
        log_error("the crash files were packed but not deleted: " + reason);
    }
}

ui::BOOL CFaultPostDlg::PreTranslateMessage(ui::MSG* pMsg) {
    // Returning TRUE marks the key as handled, so the dialog's own Escape handling never ends the
    // window.
    if (pMsg->message == ui::WM_KEYDOWN && pMsg->wParam == ui::VK_ESCAPE) {
        return ui::TRUE;
    }
    return ui::CDialog::PreTranslateMessage(pMsg);
}

bool CFaultPostDlg::restart_allowed() const {
    const std::string& client = m_fields[client_path];
    // An empty field is refused before any file-system lookup.
    if (client.empty()) {
        return false;
    }
    const std::string real = real_path_of(client);
    // Both sides are resolved, so links or relative parts cannot let another program pass. If
    // m_client is missing, its real path is empty and every client is refused.
    if (real.empty() || real != real_path_of(m_client)) {
        log_error("\"" + client + "\" is not the client beside the error report; not started");
        return false;
    }
    return true;
}

void CFaultPostDlg::OnBnClickedOk() {
    // The box is read first, so restart_allowed logs a refusal only when a restart was asked for.
    if (m_restart.GetCheck() == ui::BST_CHECKED && restart_allowed()) {
        const platform::start_result started =
            platform::start_process(m_fields[client_path], std::string("RELOGIN"));
        if (!started.ok()) {
            log_error("the client could not be started again, error " +
                      std::to_string(started.error));
        }
    }
    // The dialog ends whether or not the restart worked; a failed start is only logged.
    EndDialog(ui::IDOK);
}
