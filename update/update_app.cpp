/*
 * Runs the updater's dialog modally as the main window, then ends, as InitInstance returns FALSE.
 */
#include "update/update_app.h"

#include "update/update_dlg.h"

CUpdateApp::CUpdateApp(std::optional<std::string> line) : m_line(std::move(line)) {}

ui::BOOL CUpdateApp::InitInstance() {
    CUpdateDlg dlg(m_line);
    m_pMainWnd = &dlg;
    dlg.DoModal();
    m_pMainWnd = nullptr;
    return ui::FALSE;
}
