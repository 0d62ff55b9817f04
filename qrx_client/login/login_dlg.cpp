// CLoginDlg's window: its template, controls and layout, painting, keys, and the three worker
// threads with their cooperative stop.

#include "qrx_client/login/login_dlg.h"

#include <QIcon>
#include <QWidget>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/gdi/gdiplus_graphics.h"
#include "platform/gdi/window_dc.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/messaging.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/controls/drawing/mem_dc.h"
#include "qrx_client/controls/drawing/skin_pictures.h"
#include "qrx_client/controls/inputs/popup_key_board.h"
#include "qrx_client/foundation/util/text_codec.h"
#include "qrx_client/foundation/util/version_text.h"
#include "qrx_client/login/login_signer.h"
#include "qrx_client/net/txn/crypt_helper.h"
#include "qrx_client/settings/apply_proxy_settings.h"
#include "qrx_client/settings/proxy_dlg.h"

namespace {

void register_login_dlg_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        const ui::DWORD button = ui::WS_VISIBLE | ui::WS_TABSTOP;
        const ui::DWORD list = ui::WS_VISIBLE | ui::WS_TABSTOP | ui::CBS_DROPDOWNLIST;
        ui::register_dialog_template(
            {CLoginDlg::IDD,
             "",
             ui::WS_POPUP | ui::WS_SYSMENU,
             0,
             0,
             0,
             365,
             233,
             "宋体",
             9,
             {
                 {"Button", CLoginDlg::IDC_LOGIN, "登录", 176, 173, 50, 14, button},
                 {"Button", ui::IDCANCEL, "取消", 340, 0, 20, 14, button},
                 {"ComboBox", CLoginDlg::IDC_VERIFY_METHOD, "", 176, 84, 120, 60,
                  list | ui::CBS_OWNERDRAWFIXED | ui::CBS_HASSTRINGS},
                 {"Button", CLoginDlg::IDC_NET_SETTINGS, "网络设置", 236, 173, 50, 14, button},
                 {"ComboBox", CLoginDlg::IDC_CUSTOMER_KIND, "", 10, 200, 80, 60, list},
                 {"Static", CLoginDlg::IDC_VERIFY_IMAGE, "", 250, 126, 40, 18,
                  ui::WS_VISIBLE | ui::SS_NOTIFY},
                 {"Button", CLoginDlg::IDC_REMEMBER, "记住客户号", 298, 63, 60, 12,
                  button | ui::BS_AUTOCHECKBOX},
                 {"Button", CLoginDlg::IDC_MINIMIZE, "最小化", 318, 0, 20, 14, button},
             }});
    });
}

// Picture `name` of the skin; null when it does not load.
std::unique_ptr<Gdiplus::Image> skin_image(const char* name) {
    Gdiplus::Status status = Gdiplus::Ok;
    return load_skin_picture(skin_picture_path(name), status);
}

ui::CSize picture_size(const char* name, ui::CSize fallback) {
    const auto image = skin_image(name);
    if (image == nullptr) {
        return fallback;
    }
    return {static_cast<int>(image->GetWidth()), static_cast<int>(image->GetHeight())};
}

std::tm system_local_time() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

int row_top(int row) { return CLoginDlg::form_top + CLoginDlg::row_step * row; }

}  // namespace

BEGIN_MESSAGE_MAP(CLoginDlg, ui::CDialog)
ON_BN_CLICKED(CLoginDlg::IDC_LOGIN, &CLoginDlg::OnBnClickedLogin)
ON_STN_CLICKED(CLoginDlg::IDC_VERIFY_IMAGE, &CLoginDlg::OnStnClickedVerifyImage)
ON_BN_CLICKED(CLoginDlg::IDC_NET_SETTINGS, &CLoginDlg::OnBnClickedNetSettings)
ON_WM_LBUTTONDOWN()
ON_BN_CLICKED(ui::IDCANCEL, &CLoginDlg::OnBnClickedClose)
ON_CBN_SELCHANGE(CLoginDlg::IDC_VERIFY_METHOD, &CLoginDlg::OnCbnSelchangeVerifyMethod)
ON_BN_CLICKED(CLoginDlg::IDC_REMEMBER, &CLoginDlg::OnBnClickedRemember)
ON_WM_PAINT()
ON_MESSAGE(ui::WM_ERASEBKGND, &CLoginDlg::OnEraseBkgnd)
ON_BN_CLICKED(CLoginDlg::IDC_MINIMIZE, &CLoginDlg::OnBnClickedMinimize)
ON_MESSAGE(WM_WORKER_DONE, &CLoginDlg::OnWorkerDone)
ON_MESSAGE(WM_FORCE_PASSWORD_CHANGE, &CLoginDlg::OnForcePasswordChange)
END_MESSAGE_MAP()

CLoginDlg::CLoginDlg(ui::CWnd* pParent)
    : ui::CDialog(IDD, pParent),
      modulus_copy(get_server_rsa_modulus()),
      local_time(system_local_time),
      sign(sign_login_certificate),
      title_(gbk_to_wide("澜石银行禾悦宝系统 " + get_file_version_text(nullptr))) {
    register_login_dlg_template();
}

CLoginDlg::~CLoginDlg() {
    {
        std::lock_guard lock(workers_mutex_);
        stopping_ = true;
    }
    // The window goes first, so that nothing a worker still queues reaches it; the workers
    // then finish what they do, drop its result and end.
    DestroyInDestructor();
    // join_serving keeps the user-interface thread serving while it waits, so a worker blocked on
    // a window-layer call can still complete.
    for (worker_slot* slot : {&picture_worker_, &login_worker_, &update_worker_}) {
        if (slot->thread.joinable()) {
            ui::join_serving(slot->thread);
        }
    }
}

bool CLoginDlg::start_worker(worker_slot& slot, void (CLoginDlg::*work)(),
                             bool again_when_running) {
    std::thread ended;
    {
        std::lock_guard lock(workers_mutex_);
        if (stopping_) {
            return false;
        }
        // `again` is ORed, so one request for another round survives later requests that do not
        // ask for one.
        if (slot.running) {
            slot.again = slot.again || again_when_running;
            return false;
        }
        ended = std::move(slot.thread);
        // running is set before the thread exists, so a concurrent caller already sees the slot
        // busy.
        slot.running = true;
        slot.again = false;
        // `slot` is captured by reference; it is a member, and the destructor joins the thread
        // before the members go.
        try {
            slot.thread = std::thread([this, &slot, work] { run_worker(slot, work); });
        } catch (const std::system_error&) {
            slot.running = false;
            return false;
        }
    }
    if (ended.joinable()) {
        ui::join_serving(ended);
    }
    return true;
}

void CLoginDlg::run_worker(worker_slot& slot, void (CLoginDlg::*work)()) {
    for (;;) {
        try {
            (this->*work)();
        } catch (...) {
            // A worker that fails leaves the dialog usable.
        }
        // Whether to run again and the end of `running` are one step under the lock that
        // start_worker takes: a request made as the work ends is either seen here or starts
        // a new worker, never lost between the two.
        std::lock_guard lock(workers_mutex_);
        // stopping_ ends the loop even when another round was asked for.
        if (!slot.again || stopping_) {
            slot.again = false;
            slot.running = false;
            return;
        }
        slot.again = false;
    }
}

// The window handle is passed rather than `this`, and launch_updater reaches the dialog only by
// posting WM_CLOSE.
void CLoginDlg::run_update_check() { launch_updater(GetSafeHwnd()); }

void CLoginDlg::start_update_check() {
    // A check already under way runs once more when it ends, with the settings of then.
    start_worker(update_worker_, &CLoginDlg::run_update_check, true);
}

void CLoginDlg::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_CUSTOMER_KIND, m_customerKind);
    ui::DDX_Control(pDX, IDC_VERIFY_IMAGE, m_verifyImage);
    ui::DDX_Control(pDX, IDC_LOGIN, m_login);
    ui::DDX_Control(pDX, ui::IDCANCEL, m_close);
    ui::DDX_Control(pDX, IDC_NET_SETTINGS, m_netSettings);
    ui::DDX_Control(pDX, IDC_VERIFY_METHOD, m_verifyMethod);
    ui::DDX_Control(pDX, IDC_MINIMIZE, m_minimize);
    ui::DDX_Control(pDX, IDC_REMEMBER, m_remember);
}

ui::BOOL CLoginDlg::OnInitDialog() {
    SetWindowText("禾悦宝交易系统");
    login_running = false;
    picture_loaded = false;
    // Each loader runs only if the previous succeeded; any failure cancels before the base
    // OnInitDialog, so no control is bound.
    if (!open_local_db() || !load_net_settings() || !load_users()) {
        ui::CDialog::OnCancel();
        return ui::FALSE;
    }
    // The first picture fetch and the login go through the stored proxy.
    apply_proxy_settings();
    // The base OnInitDialog runs DoDataExchange, which attaches the template's controls to the
    // members used below.
    ui::CDialog::OnInitDialog();

    background_ = skin_image("background.png");
    logo_ = skin_image("logo.png");
    line_ = skin_image("line.png");

    SetForegroundWindow();
    // Sets the size in pixels, replacing the template's dialog-unit size.
    MoveWindow(0, 0, dialog_width, dialog_height);
    CenterWindow();
    GetQWidget()->setWindowIcon(QIcon(":/bitmap/128"));

    create_fields();
    // Laying out re-reads each button's caption from its window text, which the title
    // buttons must not draw: their pictures come after.
    lay_out();
    load_skin();

    // The customer kind list is filled but hidden and disabled, so its selection stays at 0.
    for (const char* kind : {"个人客户", "公司管理员", "公司交易员"}) {
        m_customerKind.AddString(kind);
    }
    for (const char* method : {"个人密匣", "通讯密码"}) {
        m_verifyMethod.AddString(method);
    }
    m_customerKind.SetCurSel(0);
    m_customerKind.ShowWindow(ui::SW_HIDE);
    m_customerKind.EnableWindow(ui::FALSE);
    m_verifyMethod.SetCurSel(0);
    show_remembered_user();
    // Called directly so the communication-password field's enabled state matches the method just
    // restored.
    OnCbnSelchangeVerifyMethod();

    m_customerNo.SetFocus();
    // If the first start is refused (the slot busy, or no thread created), one more start is
    // tried. A second refusal leaves the picture to a click.
    if (!start_worker(picture_worker_, &CLoginDlg::refresh_verify_image)) {
        start_worker(picture_worker_, &CLoginDlg::refresh_verify_image);
    }
    start_update_check();
    // FALSE because focus was already set on the customer number field.
    return ui::FALSE;
}

void CLoginDlg::load_skin() {
    const auto path = [](const char* name) { return skin_picture_path(name); };
    // Title buttons get their four images, an empty caption and a tooltip. Layout mode 0 is used
    // here, while the form buttons below keep their caption with BTNIT_TEXT_LOW.
    for (auto [button, normal, hover, pressed, tip] :
         {std::tuple{&m_close, "close.png", "close_hover.png", "close_click.png", "关闭"},
          std::tuple{&m_minimize, "mini.png", "mini_hover.png", "mini_click.png", "最小化"}}) {
        button->SetImages(path(normal).c_str(), path(hover).c_str(), path(pressed).c_str(),
                          path(hover).c_str());
        button->SetLayoutMode(0);
        button->SetCaption("");
        button->SetTooltipText(tip, ui::TRUE);
    }
    for (CButtonIT* button : {&m_login, &m_netSettings}) {
        button->SetImages(path("btn.png").c_str(), path("btn_hover.png").c_str(),
                          path("btn_click.png").c_str(), path("btn_hover.png").c_str());
        button->SetLayoutMode(BTNIT_TEXT_LOW);
    }
    m_remember.SetImages(path("uncheck.png").c_str(), path("checked.png").c_str());
    m_verifyMethod.SetButtonBitmaps(path("select.bmp").c_str(), path("select_click.bmp").c_str());
}

void CLoginDlg::create_fields() {
    // Fields are created at zero position and then placed by lay_out. m_max_length limits each: 6,
    // 18, 8 and 4 characters.
    const ui::DWORD style = ui::WS_CHILD | ui::WS_VISIBLE;
    const struct {
        CEditWnd& field;
        int id;
        int max_length;
    } fields[] = {
        {m_commPassword, IDC_COMM_PASSWORD, 6},
        {m_customerNo, IDC_CUSTOMER_NO, 18},
        {m_loginPassword, IDC_LOGIN_PASSWORD, 8},
        {m_verifyCode, IDC_VERIFY_CODE, 4},
    };
    for (const auto& f : fields) {
        f.field.Create("", style, ui::CRect(0, 0, field_width, row_height), this,
                       static_cast<ui::UINT>(f.id));
        f.field.m_max_length = f.max_length;
    }
    // Both password fields use the secure mode: the login password with the full keyboard, the
    // communication password with digits only.
    m_loginPassword.SetSecureMode(1, KB_FULL);
    m_commPassword.SetSecureMode(1, KB_DIGITS);
}

void CLoginDlg::lay_out() {
    const ui::CSize close = picture_size("close.png", {20, 20});
    const ui::CSize mini = picture_size("mini.png", {20, 20});
    const ui::CSize button = picture_size("btn.png", {80, 30});
    // Close is flush right, and minimize sits just left of it, offset by close's width.
    m_close.MoveWindow(dialog_width - close.cx, 0, close.cx, close.cy);
    m_minimize.MoveWindow(dialog_width - close.cx - mini.cx, 0, mini.cx, mini.cy);

    m_customerNo.MoveWindow(form_left, row_top(0), field_width, row_height);
    ui::CRect box;
    m_remember.GetWindowRect(&box);
    // Centers the checkbox vertically in row 0, to the right of the customer number field.
    m_remember.MoveWindow(form_left + field_width + 2, row_top(0) + (row_height - box.Height()) / 2,
                          box.Width(), box.Height());
    m_loginPassword.MoveWindow(form_left, row_top(1), field_width, row_height);
    m_verifyMethod.MoveWindow(form_left, row_top(2), field_width, row_height);
    m_verifyMethod.SetItemHeight(-1, row_height - 6);
    m_commPassword.MoveWindow(form_left, row_top(3), field_width, row_height);

    ui::CRect picture;
    m_verifyImage.GetWindowRect(&picture);
    // The code field gives up the picture's width plus 5 pixels. A 60-pixel picture leaves 180 -
    // 60 - 5 = 115.
    m_verifyCode.MoveWindow(form_left, row_top(4), field_width - picture.Width() - 5, row_height);
    m_verifyImage.MoveWindow(form_left + field_width - picture.Width(),
                             row_top(4) + (row_height - picture.Height()) / 2, picture.Width(),
                             picture.Height());

    // 223 + 27 + 10 = 260: the buttons start 10 pixels under row 4.
    const int buttons_top = row_top(4) + row_height + 10;
    m_login.MoveWindow(form_left, buttons_top, button.cx, button.cy);
    m_netSettings.MoveWindow(form_left + button.cx + 10, buttons_top, button.cx, button.cy);
    for (CButtonIT* b : {&m_close, &m_minimize, &m_login, &m_netSettings}) {
        b->RefreshLayout();
    }
}

void CLoginDlg::show_remembered_user() {
    // Also returns when the fields do not exist yet, so an early call is harmless.
    if (remembered_users.empty() || m_customerNo.GetSafeHwnd() == 0) {
        return;
    }
    // The map's first entry is its smallest idx, normally 0, the last customer who logged in.
    const login_user_record& first = remembered_users.begin()->second;
    // Mask 0x9 tests bits 0 and 3; either one fills the number in.
    if ((first.remember & 0x9) == 0) {
        return;
    }
    m_remember.SetCheck(1, ui::TRUE);
    m_customerNo.SetText(first.username);
    // Login type "2" selects the second method, which enables the communication password.
    m_verifyMethod.SetCurSel(first.logintype == "2" ? 1 : 0);
}

void CLoginDlg::OnCbnSelchangeVerifyMethod() {
    // Method 0 disables the communication-password field; any other selection enables it.
    m_commPassword.EnableWindow(m_verifyMethod.GetCurSel() != 0 ? ui::TRUE : ui::FALSE);
    m_commPassword.Invalidate();
}

void CLoginDlg::OnBnClickedRemember() {}

void CLoginDlg::OnLButtonDown(ui::UINT, ui::CPoint) {
    // A click anywhere on the dialog's own surface starts a caption-style move, because the popup
    // has no title bar.
    SendMessage(ui::WM_SYSCOMMAND, ui::SC_MOVE | ui::HTCAPTION, 0);
    Default();
}

void CLoginDlg::OnBnClickedClose() { EndDialog(ui::IDCANCEL); }

void CLoginDlg::OnBnClickedMinimize() { ShowWindow(ui::SW_MINIMIZE); }

void CLoginDlg::OnBnClickedLogin() { start_worker(login_worker_, &CLoginDlg::run_login); }

void CLoginDlg::OnStnClickedVerifyImage() {
    start_worker(picture_worker_, &CLoginDlg::refresh_verify_image);
}

void CLoginDlg::move_focus_on_tab(int from) {
    // Any id not listed, such as net settings, wraps back to the customer number.
    int to = IDC_CUSTOMER_NO;
    switch (from) {
        case IDC_CUSTOMER_NO: to = IDC_REMEMBER; break;
        case IDC_REMEMBER: to = IDC_LOGIN_PASSWORD; break;
        case IDC_LOGIN_PASSWORD: to = IDC_VERIFY_METHOD; break;
        case IDC_VERIFY_METHOD:
            // Skips the communication password when it is disabled.
            to = m_commPassword.IsWindowEnabled() ? IDC_COMM_PASSWORD : IDC_VERIFY_CODE;
            break;
        case IDC_COMM_PASSWORD: to = IDC_VERIFY_CODE; break;
        case IDC_VERIFY_CODE: to = IDC_LOGIN; break;
        case IDC_LOGIN: to = IDC_NET_SETTINGS; break;
        default: break;
    }
    if (ui::CWnd* target = GetDlgItem(to)) {
        target->SetFocus();
    }
}

ui::BOOL CLoginDlg::PreTranslateMessage(ui::MSG* pMsg) {
    // Tab and Enter are consumed here. Enter on the method list posts a mouse-down to open it, and
    // Enter on any other unlisted control logs in.
    if (pMsg->message == ui::WM_KEYDOWN &&
        (pMsg->wParam == ui::VK_TAB || pMsg->wParam == ui::VK_RETURN)) {
        ui::CWnd* focus = ui::CWnd::GetFocus();
        const int focused = focus != nullptr ? focus->GetDlgCtrlID() : 0;
        if (pMsg->wParam == ui::VK_TAB) {
            move_focus_on_tab(focused);
        } else if (focused == IDC_NET_SETTINGS) {
            OnBnClickedNetSettings();
        } else if (focused == IDC_REMEMBER) {
            m_remember.OnClicked();
        } else if (focused == IDC_VERIFY_METHOD) {
            m_verifyMethod.PostMessage(ui::WM_LBUTTONDOWN, 0, 0);
        } else {
            OnBnClickedLogin();
        }
        return ui::TRUE;
    }
    return ui::CDialog::PreTranslateMessage(pMsg);
}

void CLoginDlg::OnPaint() {
    ui::CPaintDC dc(this);
    const ui::CRect client(0, 0, dialog_width, dialog_height);
    draw_util::CMemDC memory(&dc, client);
    memory.SetBkMode(ui::TRANSPARENT);
    Gdiplus::Graphics graphics(memory.GetSafeHdc());
    // Without background.png, a plain light-gray fill stands in.
    if (background_ != nullptr) {
        graphics.DrawImage(background_.get(), Gdiplus::Rect(0, 0, dialog_width, dialog_height));
    } else {
        const Gdiplus::SolidBrush plain(Gdiplus::Color(255, 242, 242, 242));
        graphics.FillRectangle(&plain, 0, 0, dialog_width, dialog_height);
    }
    if (logo_ != nullptr) {
        graphics.DrawImage(logo_.get(),
                           Gdiplus::Rect(30, form_top - 5, logo_->GetWidth(), logo_->GetHeight()));
    }
    if (line_ != nullptr) {
        const int height = static_cast<int>(line_->GetHeight());
        graphics.DrawImage(line_.get(), Gdiplus::Rect(182, (dialog_height - height) / 2,
                                                      line_->GetWidth(), height));
    }
    const Gdiplus::Font title_font(u"宋体", 13, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    const Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
    graphics.DrawString(title_.c_str(), -1, &title_font, Gdiplus::PointF(10, 10), &white);

    const Gdiplus::Font label_font(u"宋体", 15, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    const Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
    static const char16_t* const labels[] = {u"客 户 号", u"登录密码", u"验证方式", u"通讯密码",
                                             u"附 加 码"};
    int row = 0;
    // Each label is right-aligned to 2 pixels left of the fields and centered vertically in its
    // row, one per row 0 to 4.
    for (const char16_t* label : labels) {
        Gdiplus::RectF box;
        graphics.MeasureString(label, -1, &label_font, Gdiplus::PointF(0, 0), &box);
        graphics.DrawString(
            label, -1, &label_font,
            Gdiplus::PointF(static_cast<float>(form_left - 2) - box.Width,
                            static_cast<float>(row_top(row)) + (row_height - box.Height) / 2),
            &black);
        ++row;
    }
}

// Returning 1 reports the background as erased, leaving the drawing to OnPaint. The skinned
// controls are invalidated so they repaint over it.
ui::LRESULT CLoginDlg::OnEraseBkgnd(ui::WPARAM, ui::LPARAM) {
    for (ui::CWnd* control :
         {static_cast<ui::CWnd*>(&m_close), static_cast<ui::CWnd*>(&m_remember),
          static_cast<ui::CWnd*>(&m_minimize), static_cast<ui::CWnd*>(&m_login)}) {
        if (control->GetSafeHwnd() != 0) {
            control->Invalidate();
        }
    }
    return 1;
}

// Workers post WM_WORKER_DONE so that the dialog ends with IDOK on the user-interface thread.
ui::LRESULT CLoginDlg::OnWorkerDone(ui::WPARAM, ui::LPARAM) {
    ui::CDialog::OnOK();
    return 1;
}

// `kind` arrives in wParam. The dialog hides during the change, then clears both passwords and
// fetches a fresh picture for the next attempt.
ui::LRESULT CLoginDlg::OnForcePasswordChange(ui::WPARAM kind, ui::LPARAM) {
    ShowWindow(ui::SW_HIDE);
    run_demanded_password_change(this, static_cast<int>(kind));
    ShowWindow(ui::SW_SHOW);
    empty_password_fields();
    OnStnClickedVerifyImage();
    return 1;
}

void CLoginDlg::OnBnClickedNetSettings() {
    ShowWindow(ui::SW_HIDE);
    CProxyDlg dlg(this);
    const bool confirmed = dlg.DoModal() == ui::IDOK;
    // Either a confirmed dialog or a changed server starts an update check; a check already
    // running repeats when it ends.
    if (confirmed || dlg.m_bServerChanged) {
        start_update_check();
    }
    if (confirmed) {
        save_proxy_settings();
    }
    if (dlg.m_bServerChanged) {
        save_net_settings();
        // A fetch still under way asked the old server: it fetches again when it ends.
        start_worker(picture_worker_, &CLoginDlg::refresh_verify_image, true);
    }
    ShowWindow(ui::SW_SHOW);
    // Fetches a picture if none was delivered and no fetch is running, for example after an
    // earlier failure.
    if (!picture_worker_.running && !picture_loaded) {
        OnStnClickedVerifyImage();
    }
}
