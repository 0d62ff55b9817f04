/*
 * Builds and runs the client's message box. The constructor registers template 133 once per
 * process, and the setters store the texts and style, which are read only while the window is
 * being set up, so they must run before DoModal. OnInitDialog resizes the window, then
 * place_controls lays out every control from the client size and the OK button's size, and
 * choose_picture_and_beep picks the picture. DoModal maps the result under MB_YESNO.
 */
#include "qrx_client/controls/dialogs/msg_dlg.h"

#include <mutex>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/desktop/message_beep.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/controls/dialogs/message_wrap.h"
#include "qrx_client/foundation/util/module_path.h"

namespace {

// Template 133; OnInitDialog lays it out again in pixels.
void register_msg_dlg_template() {
    // call_once registers the template only once, however many boxes are built and on whichever
    // threads, and the constructor does it before any dialog is made from IDD.
    static std::once_flag once;
    std::call_once(once, [] {
        ui::register_dialog_template(
            {CMsgDlg::IDD,
             "",
             ui::WS_POPUP | ui::WS_CAPTION | ui::WS_SYSMENU,
             0,
             0,
             0,
             200,
             120,
             "宋体",
             9,
             {
                 {"Static", CMsgDlg::IDC_PICTURE, "", 7, 30, 27, 27, ui::WS_VISIBLE},
                 {"Static", CMsgDlg::IDC_MESSAGE, "", 40, 7, 153, 80, ui::WS_VISIBLE},
                 {"Static", CMsgDlg::IDC_DETAIL, "", 7, 60, 186, 27, ui::WS_VISIBLE},
                 {"Static", CMsgDlg::IDC_LINE, "", 0, 92, 200, 1,
                  ui::WS_VISIBLE | ui::SS_ETCHEDHORZ},
                 {"Button", ui::IDOK, "确定", 88, 99, 50, 14,
                  ui::WS_VISIBLE | ui::WS_TABSTOP | ui::BS_DEFPUSHBUTTON},
                 {"Button", ui::IDCANCEL, "取消", 143, 99, 50, 14, ui::WS_VISIBLE | ui::WS_TABSTOP},
             }});
    });
}

// Any font the object already holds is deleted first, so the same member can be created again; the
// height is in logical units.
void make_font(ui::CFont& font, int height, int weight) {
    font.DeleteObject();
    font.CreateFont(height, 0, 0, 0, weight, ui::FALSE, ui::FALSE, 0, ui::GB2312_CHARSET,
                    ui::OUT_DEFAULT_PRECIS, ui::CLIP_DEFAULT_PRECIS, ui::DEFAULT_QUALITY,
                    ui::FF_SWISS, "宋体");
}

}  // namespace

CMsgDlg::CMsgDlg(ui::CWnd* pParent) : ui::CDialog(IDD, pParent) { register_msg_dlg_template(); }

void CMsgDlg::SetWrappedText(const std::string& text) { m_text = wrap_message_text(text); }

void CMsgDlg::SetText(const std::string& text) { m_text = text; }

void CMsgDlg::SetTitle(const std::string& title) { m_title = title; }

void CMsgDlg::SetStyle(int style) { m_style = style; }

// An empty text leaves m_hasDetail as it was; only a non-empty text switches the detail on.
void CMsgDlg::SetDetailText(const std::string& text) {
    m_detail = text;
    if (!text.empty()) {
        m_hasDetail = true;
    }
}

// Results are renamed only under MB_YESNO; any other result, -1 included, passes through
// unchanged.
ui::INT_PTR CMsgDlg::DoModal() {
    const ui::INT_PTR result = ui::CDialog::DoModal();
    if (m_style & ui::MB_YESNO) {
        if (result == ui::IDOK) {
            return ui::IDYES;
        }
        if (result == ui::IDCANCEL) {
            return ui::IDNO;
        }
    }
    return result;
}

void CMsgDlg::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_PICTURE, m_picture);
    ui::DDX_Control(pDX, IDC_MESSAGE, m_message);
    ui::DDX_Control(pDX, IDC_DETAIL, m_detailText);
}

ui::BOOL CMsgDlg::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    ui::CRect frame;
    GetWindowRect(&frame);
    // The top-left corner stays and the outer size becomes 300 by 180 pixels; CenterWindow follows
    // so that it centres the new size.
    MoveWindow(frame.left, frame.top, 300, 180);
    m_detailText.ShowWindow(ui::SW_HIDE);
    CenterWindow();
    SetWindowText(m_title);
    place_controls();
    choose_picture_and_beep();
    return ui::TRUE;
}

void CMsgDlg::place_controls() {
    ui::CRect client;
    GetClientRect(&client);
    const int r = client.Width();
    const int b = client.Height();
    ui::CWnd* ok = GetDlgItem(ui::IDOK);
    ui::CWnd* cancel = GetDlgItem(ui::IDCANCEL);
    ui::CRect button;
    ok->GetWindowRect(&button);
    const int w = button.Width();
    const int h = button.Height();
    const bool ok_cancel = (m_style & ui::MB_OKCANCEL) != 0;
    const bool two_buttons = ok_cancel || (m_style & ui::MB_YESNO) != 0;

    // With two buttons OK goes left of Cancel; alone it sits at the right.
    ui::CWnd* right = two_buttons ? cancel : ok;
    ui::CWnd* left = two_buttons ? ok : cancel;
    // Both buttons sit 6 pixels above the bottom edge, the right one 10 pixels from the right edge
    // and the left one 10 pixels to its left: for a client 290 wide and buttons 75 wide they start
    // at x 205 and 120.
    right->MoveWindow(r - 10 - w, b - h - 6, w, h);
    left->MoveWindow(r - 20 - 2 * w, b - h - 6, w, h);

    // The line is 6 pixels above the buttons; the 40-pixel picture is centred vertically above the
    // line, and the message ends 10 pixels short of the line.
    GetDlgItem(IDC_LINE)->MoveWindow(0, b - h - 12, r, 1);
    m_picture.MoveWindow(10, (b - 12 - h - 40) / 2, 40, 40);

    const ui::CRect message(60, 10, r - 10, b - 12 - h - 10);
    m_message.MoveWindow(message);
    make_font(m_messageFont, 10, ui::FW_THIN);
    m_message.SetFont(&m_messageFont);
    m_message.SetWindowText(m_text);
    m_message.SetAlign(ui::DT_LEFT | ui::DT_VCENTER);

    if (m_hasDetail) {
        ui::CRect picture;
        m_picture.GetWindowRect(&picture);
        ScreenToClient(&picture);
        m_detailText.MoveWindow(ui::CRect(10, picture.bottom + 10, r - 10, message.bottom));
        make_font(m_detailFont, 11, ui::FW_BOLD);
        m_detailText.SetFont(&m_detailFont);
        m_detailText.SetWindowText(m_detail);
        m_detailText.SetAlign(ui::DT_CENTER | ui::DT_TOP);
        m_detailText.ShowWindow(ui::SW_SHOW);
    }

    // Without MB_OKCANCEL, Cancel is hidden; MB_YESNO shows it again, and the buttons are then
    // relabelled 是 and 否.
    if (!ok_cancel) {
        cancel->ShowWindow(ui::SW_HIDE);
        ok->ShowWindow(ui::SW_SHOW);
    }
    if (two_buttons) {
        ok->ShowWindow(ui::SW_SHOW);
        cancel->ShowWindow(ui::SW_SHOW);
    }
    if (m_style & ui::MB_YESNO) {
        ok->SetWindowText("是");
        cancel->SetWindowText("否");
    }
}

void CMsgDlg::choose_picture_and_beep() {
    // Each icon bit beeps; the last one found chooses the picture.
    std::string picture = "information.png";
    if (m_style & ui::MB_ICONINFORMATION) {
        ui::MessageBeep(ui::MB_ICONINFORMATION);
        picture = "information.png";
    }
    if (m_style & ui::MB_ICONQUESTION) {
        ui::MessageBeep(ui::MB_ICONQUESTION);
        picture = "question.png";
    }
    if (m_style & ui::MB_ICONERROR) {
        ui::MessageBeep(ui::MB_ICONERROR);
        picture = "error.png";
    }
    // With no icon bit, the box shows information.png and does not beep.
    m_picture.SetImage(get_app_dir() + "pic/" + picture);
}
