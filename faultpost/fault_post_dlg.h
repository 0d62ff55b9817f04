#pragma once

// The error report's window (dialog 102): after a crash it packs the minidump and the crash text
// (only the crash capture's own, see crash_files) into one archive, files it in the report
// folder of the crash's day, deletes the two files and
// shows an apology with links to the archive and the folder and what the exception was. 确定
// (also Enter) with "重启程序" checked starts the client again with "RELOGIN"; Escape does
// nothing and the close box ends the window without a restart.

#include <array>
#include <optional>
#include <string>

#include "platform/kits/html_static.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/dialogs/dialog.h"

class CFaultPostDlg : public ui::CDialog {
public:
    enum { IDD = 102, IDC_RESTART = 1001, IDC_REPORT = 1002 };
    static constexpr int field_count = 10;
    // Fields of the argument line, each followed by "|".
    enum field {
        exception_code,     // unsigned decimal
        exception_address,  // unsigned decimal
        dump_path,
        text_path,
        client_path,     // the program a restart starts
        upload_address,  // fields 5 to 9 are not used here
    };

    explicit CFaultPostDlg(ui::CWnd* pParent = nullptr);

    // Splits the line at "|": exactly ten fields are kept, in order, and give true; any other
    // count gives false and keeps nothing.
    bool parse_command_line(const std::string& line);
    const std::string& argument(int index) const {
        return m_fields[static_cast<std::size_t>(index)];
    }

    // The client program a restart may start: only a program of the same real path as this
    // one. Beside this program, "qrx_client", unless set.
    void set_client_program(std::string path) { m_client = std::move(path); }
    // The folder whose crash files alone the report packs and deletes (see crash_files): the
    // client's data folder, unless set.
    void set_crash_folder(std::string folder) { m_crashFolder = std::move(folder); }

    ui::BOOL OnInitDialog() override;
    ui::BOOL PreTranslateMessage(ui::MSG* pMsg) override;

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    void OnBnClickedOk();
    DECLARE_MESSAGE_MAP()

private:
    void file_report();
    bool restart_allowed() const;

    std::array<std::string, field_count> m_fields;
    std::string m_client;
    std::optional<std::string> m_crashFolder;  // found when the report is filed, unless set
    ui::CPPHtmlStatic m_report;
    ui::CButton m_restart;
    ui::CFont m_reportFont;
};
