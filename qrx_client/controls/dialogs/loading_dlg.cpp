/*
 * A modeless, translucent loading indicator with rounded corners that shows an animated picture
 * and cannot be closed by keys or by the window system. Open creates the window, holds an
 * owner_disabled object for the parent's window and shows the indicator. When the window is
 * destroyed, PostNcDestroy releases that object, reports the window handle through the gone
 * callback and deletes the indicator.
 */
#include "qrx_client/controls/dialogs/loading_dlg.h"

#include <QWidget>
#include <mutex>

#include "platform/gdi/region.h"
#include "platform/gdi/window_dc.h"
#include "platform/ui/core/modal_owner.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/foundation/util/module_path.h"

namespace {

void register_loading_dlg_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        ui::register_dialog_template(
            {CLoadingDlg::IDD,
             "",
             ui::WS_POPUP | ui::DS_CENTER,
             0,
             0,
             0,
             168,
             81,
             "宋体",
             9,
             {{"Static", CLoadingDlg::IDC_PICTURE, "", 7, 7, 154, 67, ui::WS_VISIBLE}}});
    });
}

}  // namespace

BEGIN_MESSAGE_MAP(CLoadingDlg, ui::CDialog)
ON_MESSAGE(ui::WM_ERASEBKGND, &CLoadingDlg::OnEraseBkgnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

CLoadingDlg::CLoadingDlg(ui::CWnd* pParent, std::function<void(ui::HWND)> gone)
    : ui::CDialog(IDD, pParent), m_parent(pParent), m_gone(std::move(gone)) {
    register_loading_dlg_template();
}

CLoadingDlg::~CLoadingDlg() = default;

bool CLoadingDlg::Open() {
    if (!Create(IDD, m_parent)) {
        return false;
    }
    // A non-zero m_window marks a window that was actually made, which is how PostNcDestroy tells
    // who owns the object.
    m_window = GetSafeHwnd();
    QWidget* window = GetQWidget();
    m_owner_disabled = std::make_unique<ui::detail::owner_disabled>(
        ui::detail::modal_owner(m_parent != nullptr ? m_parent->GetSafeHwnd() : 0));
    window->show();
    return true;
}

void CLoadingDlg::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_PICTURE, m_picture);
}

ui::BOOL CLoadingDlg::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    ModifyStyleEx(0, ui::WS_EX_LAYERED);
    SetLayeredWindowAttributes(0, opacity, ui::LWA_ALPHA);
    // The window is resized to the picture plus a 10-unit margin on each side and centred again: a
    // 100 by 50 picture gives a 120 by 70 window, with the picture at (10, 10).
    if (m_picture.Load(get_app_dir() + "pic/loading.gif")) {
        m_picture.SetBkColor(background);
        const ui::CSize size = m_picture.GetSize();
        ui::CRect frame;
        GetWindowRect(&frame);
        MoveWindow(frame.left, frame.top, size.cx + 20, size.cy + 20);
        m_picture.MoveWindow(10, 10, size.cx, size.cy);
        CenterWindow();
        m_picture.Draw();
    } else {
        // An empty translucent window of the template's size: the indicator still works.
        m_picture.ShowWindow(ui::SW_HIDE);
    }
    return ui::TRUE;
}

ui::BOOL CLoadingDlg::PreTranslateMessage(ui::MSG* pMsg) {
    // Enter and Escape would end a dialog and Alt+F4 would close it, so all three are swallowed
    // here.
    const bool enter_or_escape = pMsg->message == ui::WM_KEYDOWN &&
                                 (pMsg->wParam == ui::VK_RETURN || pMsg->wParam == ui::VK_ESCAPE);
    const bool alt_f4 = pMsg->message == ui::WM_SYSKEYDOWN && pMsg->wParam == ui::VK_F4;
    if (enter_or_escape || alt_f4) {
        return ui::TRUE;
    }
    return ui::CDialog::PreTranslateMessage(pMsg);
}

ui::LRESULT CLoadingDlg::DefWindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) {
    if (message == ui::WM_CLOSE) {
        return 0;  // neither the user nor the window system closes it
    }
    return ui::CDialog::DefWindowProc(message, wParam, lParam);
}

ui::LRESULT CLoadingDlg::OnEraseBkgnd(ui::WPARAM, ui::LPARAM) {
    ui::CRect client;
    GetClientRect(&client);
    // The rounded shape follows the window's size; made again only when that changes, as
    // a new shape repaints the window.
    const ui::CSize size(client.Width(), client.Height());
    if (!(size == m_shaped)) {
        ui::CRgn shape;
        shape.CreateRoundRectRgn(client.left, client.top, client.right, client.bottom, 5, 5);
        SetWindowRgn(&shape.region(), ui::FALSE);
        m_shaped = size;
    }
    // Returning TRUE leaves the background unerased; OnPaint fills it with the same colour.
    return ui::TRUE;
}

void CLoadingDlg::OnPaint() {
    ui::CPaintDC dc(this);
    ui::CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, background);
}

void CLoadingDlg::PostNcDestroy() {
    // A window that failed while being made leaves the object to the one who made it.
    if (m_window == 0) {
        return;
    }
    m_owner_disabled.reset();
    if (m_gone) {
        m_gone(m_window);
    }
    // An opened indicator deletes itself, so it must have been made with new, and its caller must
    // not delete it after Open succeeded.
    delete this;
}
