/*
 * Builds the updater window from a registered template and, once it exists, starts an update_job
 * on a detached thread. The job reports progress by posting WM_DOWNLOAD_PROGRESS, and the handler
 * pulls the latest batch and applies it. Closing the window, by OnCancel or the destructor, calls
 * the job's close, so its worker starts nothing afterwards.
 */
#include "update/update_dlg.h"

#include <QMenu>
#include <QWidget>
#include <mutex>
#include <thread>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/messaging.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "update/about_dlg.h"
#include "update/update_icon.h"

namespace {

void register_update_dlg_template() {
    // Registered once per process, however many dialogs are built.
    static std::once_flag once;
    std::call_once(once, [] {
        ui::register_dialog_template(
            {CUpdateDlg::IDD,
             "禾悦宝升级程序",
             ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU | ui::DS_CENTER,
             0,
             0,
             0,
             218,
             58,
             "宋体",
             9,
             {
                 {"msctls_progress32", CUpdateDlg::IDC_PROGRESS, "", 7, 12, 204, 12,
                  ui::WS_VISIBLE | ui::WS_BORDER},
                 {"Static", CUpdateDlg::IDC_STATUS, "", 7, 32, 204, 10,
                  ui::WS_VISIBLE | ui::SS_NOPREFIX},
                 // Hidden: the window has no button; Enter must not end it.
                 {"Button", ui::IDOK, "确定", 161, 40, 50, 14, ui::WS_TABSTOP},
             }});
    });
}

}  // namespace

BEGIN_MESSAGE_MAP(CUpdateDlg, ui::CDialog)
ON_MESSAGE(CUpdateDlg::WM_DOWNLOAD_PROGRESS, &CUpdateDlg::OnDownloadProgress)
ON_WM_CONTEXTMENU()
ON_COMMAND(CUpdateDlg::IDM_ABOUTBOX, &CUpdateDlg::OnAbout)
END_MESSAGE_MAP()

CUpdateDlg::CUpdateDlg(std::optional<std::string> line, update_seams seams, ui::CWnd* pParent)
    : ui::CDialog(IDD, pParent), m_line(std::move(line)), m_seams(std::move(seams)) {
    register_update_dlg_template();
}

CUpdateDlg::~CUpdateDlg() {
    // Covers a window destroyed without OnCancel; a second close only sets the same flag again.
    if (m_job) {
        m_job->close();
    }
}

void CUpdateDlg::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_PROGRESS, m_progress);
}

ui::BOOL CUpdateDlg::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    GetQWidget()->setWindowIcon(ui::drawn_icon(paint_update_icon));
    m_progress.SetRange(0, 100);
    // One download per start; the worker is not waited for (see OnCancel).
    m_job = std::make_shared<update_job>(GetSafeHwnd(), WM_DOWNLOAD_PROGRESS, m_line, m_seams);
    std::thread([job = m_job] { job->run(); }).detach();
    return ui::TRUE;
}

ui::BOOL CUpdateDlg::PreTranslateMessage(ui::MSG* pMsg) {
    if (pMsg->message == ui::WM_KEYDOWN &&
        (pMsg->wParam == ui::VK_RETURN || pMsg->wParam == ui::VK_ESCAPE)) {
        // Returning TRUE drops the key before the dialog sees it, so neither key ends the window.
        return ui::TRUE;
    }
    return ui::CDialog::PreTranslateMessage(pMsg);
}

void CUpdateDlg::OnCancel() {
    // close waits for any start the worker is making, so nothing new begins after it returns.
    if (m_job) {
        m_job->close();
    }
    ui::CDialog::OnCancel();
}

// The hidden 确定 is never pressed: Enter is swallowed, and the window has no other way to it.
void CUpdateDlg::OnOK() {}

ui::LRESULT CUpdateDlg::OnDownloadProgress(ui::WPARAM, ui::LPARAM) {
    if (m_job) {
        // One message can stand for several reports; take_progress hands over only the latest
        // position and text.
        show_progress(m_job->take_progress());
    }
    return 0;
}

void CUpdateDlg::show_progress(const pending_progress& progress) {
    if (progress.pos) {
        m_progress.SetPos(*progress.pos);
    }
    if (progress.text) {
        SetDlgItemText(IDC_STATUS, *progress.text);
    }
}

void CUpdateDlg::OnContextMenu(ui::CWnd*, ui::CPoint point) {
    QMenu menu(GetQWidget());
    QAction* about = menu.addAction(ui::gbk_to_qstring(about_item));
    if (menu.exec(QPoint(point.x, point.y)) == about) {
        // Posted, so the About box runs through the message map's IDM_ABOUTBOX entry after this
        // handler has returned.
        ui::PostMessage(GetSafeHwnd(), ui::WM_COMMAND, IDM_ABOUTBOX);
    }
}

void CUpdateDlg::OnAbout() {
    CAboutDlg about(this);
    about.DoModal();
}
