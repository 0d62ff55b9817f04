#pragma once

// The updater's window (dialog 102): a progress bar and a status line over the download that
// its worker runs (update_job). Enter and Escape do nothing; the close box ends the program,
// also while the download runs, and nothing starts after it. The About box is offered in the
// window's context menu, as window managers give programs no system menu of their own.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controls/range_controls.h"
#include "platform/ui/dialogs/dialog.h"
#include "update/update_job.h"

class CUpdateDlg : public ui::CDialog {
public:
    enum { IDD = 102, IDC_PROGRESS = 1000, IDC_STATUS = 1001, IDM_ABOUTBOX = 16 };
    static constexpr ui::UINT WM_DOWNLOAD_PROGRESS = ui::WM_USER + 1;
    static constexpr const char* about_item = "关于 Update(&A)...";

    // line: the program's one argument, nullopt when it got another number of them.
    explicit CUpdateDlg(std::optional<std::string> line, update_seams seams = {},
                        ui::CWnd* pParent = nullptr);
    ~CUpdateDlg() override;

    // The running download; null before the window is made. Its worker may outlive the
    // window.
    std::shared_ptr<update_job> job() const { return m_job; }

    ui::BOOL OnInitDialog() override;
    ui::BOOL PreTranslateMessage(ui::MSG* pMsg) override;

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    // The close box, or the worker's WM_CLOSE: the program's end.
    void OnCancel() override;
    void OnOK() override;
    // Puts the progress on the bar and the status line; user-interface thread.
    virtual void show_progress(const pending_progress& progress);

    ui::LRESULT OnDownloadProgress(ui::WPARAM, ui::LPARAM);
    void OnContextMenu(ui::CWnd* pWnd, ui::CPoint point);
    void OnAbout();

    DECLARE_MESSAGE_MAP()

private:
    ui::CProgressCtrl m_progress;
    std::optional<std::string> m_line;
    update_seams m_seams;
    std::shared_ptr<update_job> m_job;
};
