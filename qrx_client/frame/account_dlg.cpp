/*
 * Registers the account panel's dialog template once, keeps the title strip across the full width,
 * and paints the panel grey. It also moves figure texts from account_panel into the static
 * controls. show stores the texts under m_figures_lock. On the user-interface thread it applies
 * them at once; on any other thread it posts WM_SHOW_FIGURES through m_figures_post, and the
 * handler copies the latest texts out under the lock and writes them into the controls.
 * m_figures_post only exists after OnInitDialog, so before that a worker's texts just wait in
 * m_figures.
 */
#include "qrx_client/frame/account_dlg.h"

#include <mutex>
#include <utility>

#include "platform/gdi/window_dc.h"
#include "platform/ui/controls/ctl_color.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/session/window_messages.h"

namespace {

// The panel's own wake-up: new figures wait in m_figures.
constexpr ui::UINT WM_SHOW_FIGURES = ui::WM_USER + 142;

// OnPaint, OnCtlColor and the background brush all use this colour, so the controls' backgrounds
// match the panel's fill.
const ui::COLORREF panel_grey = ui::RGB(242, 242, 242);

void register_account_dlg_template() {
    // call_once registers the template only once, however many panels are built and from whichever
    // thread.
    static std::once_flag once;
    std::call_once(once, [] {
        // A default account_panel_texts supplies the starting balance, debt, leverage, customer
        // level and points; the other figures start empty.
        const account_panel_texts initial;
        const ui::DWORD label = ui::WS_VISIBLE | ui::SS_NOPREFIX;
        const ui::DWORD figure = ui::WS_VISIBLE | ui::SS_NOPREFIX;
        // Two columns of label and figure, six rows under the title strip.
        const int left_label = 4, left_figure = 48, right_label = 112, right_figure = 152;
        const int label_width = 44, figure_width = 60;
        // The values are in dialog units. Row 0 sits at 26, just under the 21-unit title strip,
        // each later row is 13 lower, and row 5 is at 91.
        auto row = [](int i) { return 26 + 13 * i; };
        ui::register_dialog_template(
            {CAccountDlg::IDD,
             "",
             ui::WS_CHILD,
             0,
             0,
             0,
             257,
             109,
             "宋体",
             9,
             {
                 {"Static", CAccountDlg::IDC_TITLE, "", 0, 0, 257, 21, ui::WS_VISIBLE},
                 {"Static", -1, "账户余额：", left_label, row(0), label_width, 10, label},
                 {"Static", CAccountDlg::IDC_BALANCE, initial.balance, left_figure, row(0),
                  figure_width, 10, figure},
                 {"Static", -1, "账户净值：", right_label, row(0), label_width, 10, label},
                 {"Static", CAccountDlg::IDC_NET_VALUE, "", right_figure, row(0), figure_width, 10,
                  figure},
                 {"Static", -1, "浮动盈亏：", left_label, row(1), label_width, 10, label},
                 {"Static", CAccountDlg::IDC_FLOATING_PROFIT, "", left_figure, row(1), figure_width,
                  10, figure},
                 {"Static", -1, "展期利息：", right_label, row(1), label_width, 10, label},
                 {"Static", CAccountDlg::IDC_ROLLOVER, "", right_figure, row(1), figure_width, 10,
                  figure},
                 {"Static", -1, "占用资金：", left_label, row(2), label_width, 10, label},
                 {"Static", CAccountDlg::IDC_MARGIN, "", left_figure, row(2), figure_width, 10,
                  figure},
                 {"Static", -1, "可用资金：", right_label, row(2), label_width, 10, label},
                 {"Static", CAccountDlg::IDC_AVAILABLE, "", right_figure, row(2), figure_width, 10,
                  figure},
                 {"Static", -1, "资金充足率：", left_label, row(3), label_width, 10, label},
                 {"Static", CAccountDlg::IDC_RATIO, "", left_figure, row(3), figure_width, 10,
                  figure},
                 {"Static", -1, "持仓风险：", right_label, row(3), label_width, 10, label},
                 {"Static", CAccountDlg::IDC_RISK, "", right_figure, row(3) - 1, 46, 11, figure},
                 {"Static", -1, "穿仓金额：", left_label, row(4), label_width, 10, label},
                 {"Static", CAccountDlg::IDC_DEBT, initial.debt, left_figure, row(4), figure_width,
                  10, figure},
                 {"Static", -1, "签约倍率：", right_label, row(4), label_width, 10, label},
                 {"Static", CAccountDlg::IDC_LEVERAGE, initial.leverage, right_figure, row(4),
                  figure_width, 10, figure},
                 {"Static", -1, "客户等级：", left_label, row(5), label_width, 10, label},
                 {"Static", CAccountDlg::IDC_CUSTOMER_LEVEL, initial.customer_level, left_figure,
                  row(5), figure_width, 10, figure},
                 {"Static", -1, "上期积分：", right_label, row(5), label_width, 10, label},
                 {"Static", CAccountDlg::IDC_POINTS, initial.points, right_figure, row(5),
                  figure_width, 10, figure},
             }});
    });
}

}  // namespace

BEGIN_MESSAGE_MAP(CAccountDlg, ui::CDialog)
ON_WM_SIZE()
ON_WM_PAINT()
ON_MESSAGE(ui::WM_ERASEBKGND, &CAccountDlg::OnEraseBkgnd)
ON_WM_CTLCOLOR()
ON_MESSAGE(WM_SHOW_FIGURES, &CAccountDlg::OnShowFigures)
END_MESSAGE_MAP()

CAccountDlg::CAccountDlg(const std::string& key, const std::string& currency_label)
    : ui::CDialog(IDD),
      account_panel(key, currency_label, get_session_account_info().funds),
      m_background(panel_grey) {
    // Every constructor calls this, so the template exists whichever panel is built first.
    register_account_dlg_template();
}

// Destroying the window in the body runs while the controls and the lock that its handlers use are
// still alive.
CAccountDlg::~CAccountDlg() { DestroyWindow(); }

void CAccountDlg::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    // Only these three controls are attached to members because they draw themselves; the other
    // figures are set by id.
    ui::DDX_Control(pDX, IDC_TITLE, m_title);
    ui::DDX_Control(pDX, IDC_RISK, m_risk);
    ui::DDX_Control(pDX, IDC_DEBT, m_debt);
}

ui::BOOL CAccountDlg::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    // This needs the window's handle, so it is created here. A show from a worker before this
    // point only stores its texts.
    m_figures_post = std::make_unique<ui::coalesced_post>(GetSafeHwnd(), WM_SHOW_FIGURES);
    place_title();
    return ui::TRUE;
}

void CAccountDlg::set_title(const char* picture_path) {
    m_title.SetBackgroundImage(picture_path);
    m_title.caption = display_name;
    m_title.Invalidate();
}

ui::BOOL CAccountDlg::PreTranslateMessage(ui::MSG* pMsg) {
    if (pMsg->message == ui::WM_KEYDOWN &&
        (pMsg->wParam == ui::VK_RETURN || pMsg->wParam == ui::VK_ESCAPE)) {
        return ui::TRUE;
    }
    return ui::CDialog::PreTranslateMessage(pMsg);
}

void CAccountDlg::OnSize(ui::UINT, int, int) { place_title(); }

void CAccountDlg::place_title() {
    // WM_SIZE can come before m_title is attached; without a handle there is nothing to move.
    if (m_title.GetSafeHwnd() == 0) {
        return;
    }
    ui::CRect client;
    GetClientRect(&client);
    // The strip spans the full client width at the fixed height title_height.
    m_title.MoveWindow(0, 0, client.Width(), title_height);
}

void CAccountDlg::OnPaint() {
    ui::CPaintDC dc(this);
    ui::CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, panel_grey);
}

// The background is filled where the panel paints.
ui::LRESULT CAccountDlg::OnEraseBkgnd(ui::WPARAM, ui::LPARAM) { return ui::TRUE; }

ui::CBrush* CAccountDlg::OnCtlColor(ui::CDC* pDC, ui::CWnd* pWnd, ui::UINT nCtlColor) {
    // The control's own colour first (the debt's red), then the panel's grey under it.
    ui::CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
    // Text backgrounds match the panel, and the returned brush fills the rest of each control
    // grey.
    pDC->SetBkColor(panel_grey);
    return &m_background;
}

void CAccountDlg::show(const account_panel_texts& texts) {
    {
        std::lock_guard guard(m_figures_lock);
        m_figures = texts;
    }
    // On the user-interface thread the controls are updated at once. Any other thread only posts
    // the wake-up, and the handler then shows whatever texts are newest.
    if (ui::is_ui_thread()) {
        apply_figures();
    } else if (m_figures_post != nullptr) {
        m_figures_post->post();
    }
}

ui::LRESULT CAccountDlg::OnShowFigures(ui::WPARAM, ui::LPARAM) {
    // Marks the pending post handled, then applies the newest stored texts.
    m_figures_post->handled();
    apply_figures();
    return 0;
}

void CAccountDlg::apply_figures() {
    // A show can arrive after the window is gone; without a handle there are no controls to set.
    if (GetSafeHwnd() == 0) {
        return;
    }
    // The texts are copied under the lock and the lock is released before any control is touched,
    // so a worker in show waits only for the copy.
    account_panel_texts texts;
    {
        std::lock_guard guard(m_figures_lock);
        texts = m_figures;
    }
    // These are the ten figures set plainly by id; the debt's colour and the lamp are handled
    // below.
    const std::pair<int, const std::string*> figures[] = {
        {IDC_BALANCE, &texts.balance},     {IDC_NET_VALUE, &texts.net_value},
        {IDC_RATIO, &texts.ratio},         {IDC_MARGIN, &texts.margin},
        {IDC_AVAILABLE, &texts.available}, {IDC_FLOATING_PROFIT, &texts.floating_profit},
        {IDC_ROLLOVER, &texts.rollover},   {IDC_CUSTOMER_LEVEL, &texts.customer_level},
        {IDC_POINTS, &texts.points},       {IDC_LEVERAGE, &texts.leverage},
    };
    for (const auto& [id, text] : figures) {
        SetDlgItemText(id, *text);
    }
    // The debt goes through m_debt so that its colour can follow debt_in_red. Invalidate redraws
    // it in the new colour.
    m_debt.SetTextColor(texts.debt_in_red ? ui::RGB(255, 0, 0) : ui::RGB(0, 0, 0), false);
    m_debt.SetWindowText(texts.debt.c_str());
    m_debt.Invalidate();
    // texts.lamp holds the risk level worked out by account_panel, or its no-level value when no
    // level could be read.
    m_risk.set_level(texts.lamp);
}
