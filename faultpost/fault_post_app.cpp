/*
 * Shows the report dialog modally when the argument line splits into its fields, and the
 * stand-alone error otherwise. Either way InitInstance returns FALSE.
 */
#include "faultpost/fault_post_app.h"

#include "faultpost/fault_post_dlg.h"
#include "platform/ui/dialogs/message_box.h"

CFaultPostApp::CFaultPostApp(std::optional<std::string> line) : m_line(std::move(line)) {}

ui::BOOL CFaultPostApp::InitInstance() {
    CFaultPostDlg dlg;
    if (!m_line || !dlg.parse_command_line(*m_line)) {
        ui::MessageBox(static_cast<ui::CWnd*>(nullptr), stand_alone_text, "错误",
                       ui::MB_OK | ui::MB_ICONERROR);
        return ui::FALSE;
    }
    m_pMainWnd = &dlg;
    dlg.DoModal();
    // dlg lives on this stack frame, so the main-window pointer must not outlive it.
    m_pMainWnd = nullptr;
    return ui::FALSE;
}
