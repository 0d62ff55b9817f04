#include "platform/ui/dialogs/dialog.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <stdexcept>

#include "platform/ui/controls/button.h"
#include "platform/ui/core/dispatch.h"
#include "platform/ui/core/modal_owner.h"
#include "platform/ui/core/modal_wait.h"
#include "platform/ui/core/wnd_widget.h"

namespace ui {
namespace {

void focus_first_tab_stop(QWidget* dialog) {
    for (QWidget* w = dialog->nextInFocusChain(); w != nullptr && w != dialog;
         w = w->nextInFocusChain()) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(dialog)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

}  // namespace

IMPLEMENT_DYNAMIC(CDialog, CWnd)

// ---- data exchange ----

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (rControl.GetSafeHwnd() != 0) {
        return;
    }
    if (!rControl.SubclassDlgItem(static_cast<UINT>(nIDC), pDX->m_pDlgWnd)) {
        throw std::logic_error("dialog has no control " + std::to_string(nIDC) + " to bind");
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value) {
    CWnd* control = pDX->m_pDlgWnd->GetDlgItem(nIDC);
    if (control == nullptr) {
        throw std::logic_error("dialog has no control " + std::to_string(nIDC) + " for its text");
    }
    if (pDX->m_bSaveAndValidate) {
        value = control->GetWindowText();
    } else {
        control->SetWindowText(value);
    }
}

// ---- CDialog ----

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, &CDialog::HandleInitDialog)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd)
    : m_nIDTemplate(nIDTemplate), m_parent(pParentWnd != nullptr ? pParentWnd->GetSafeHwnd() : 0) {}

CDialog::~CDialog() {
    // A dialog that was never asked for a window has nothing on the user-interface thread:
    // a worker destroys it on its own, so a thread that joins that worker cannot deadlock.
    if (!m_window_asked.load()) {
        return;
    }
    // On the user-interface thread, so that it comes wholly before or after a worker's start
    // there: a start still queued finds the object gone, and an open window ends while this
    // is still a dialog, so that OnWindowGone wakes the worker waiting in DoModal.
    call_on_ui(
        [this] {
            *m_alive = false;
            DestroyInDestructor();
            return true;
        },
        false);
}

QWidget* CDialog::CreateWidget(QWidget* parent) {
    auto* dialog = new wnd_widget<QDialog>(this, parent);
    if (GetStyle() & WS_CHILD) {
        dialog->setWindowFlags(Qt::Widget);
    }
    return dialog;
}

int CDialog::TopLevelKind() const { return Qt::Dialog; }

BOOL CDialog::create_from_template(CWnd* parent) {
    const auto t = find_dialog_template(m_nIDTemplate);
    if (t == nullptr) {
        return FALSE;
    }
    const QFont font = dialog_font(*t);
    m_units = base_units_of(font);
    const CRect client = map_dialog_rect(RECT{0, 0, t->cx, t->cy}, m_units);
    const CRect origin = map_dialog_rect(RECT{t->x, t->y, t->x, t->y}, m_units);
    const bool child = (t->style & WS_CHILD) != 0;
    CRect where(origin.left, origin.top, origin.left + client.Width(),
                origin.top + client.Height());
    if (!child && parent != nullptr && parent->GetQWidget() != nullptr) {
        // A dialog's position is counted from its owner's client area.
        const QPoint base = parent->GetQWidget()->window()->mapToGlobal(QPoint(0, 0));
        where.OffsetRect(base.x(), base.y());
    }
    if (!CreateEx(t->ex_style, t->caption, t->style & ~WS_VISIBLE, where, parent, 0)) {
        return FALSE;
    }
    GetQWidget()->setFont(font);
    if (!create_template_controls(*t, m_units, *this, m_template_children)) {
        DestroyWindow();
        return FALSE;
    }
    m_default_id = IDOK;
    for (const dialog_item& item : t->items) {
        if (item.kind == "Button" && (item.style & 0x0F) == BS_DEFPUSHBUTTON) {
            m_default_id = static_cast<UINT>(item.id);
        }
    }
    if (t->style & DS_CENTER) {
        CenterWindow();
    }
    const HWND self = GetSafeHwnd();
    const QPoint placed = GetQWidget()->pos();
    m_initialising = true;
    const bool focus_first = deliver_message(*this, WM_INITDIALOG, 0, 0) != 0;
    m_initialising = false;
    if (!IsWindow(self)) {
        return m_ended ? TRUE : FALSE;
    }
    // A modal dialog that did not place itself while it initialised opens over the middle of
    // its owner, not at its template's offset from the owner's corner.
    if (m_modal != modal_kind::none && !child && !m_ended && !GetQWidget()->isVisible() &&
        GetQWidget()->pos() == placed) {
        CenterWindow();
    }
    if (focus_first && !m_ended) {
        focus_first_tab_stop(GetQWidget());
    }
    if (m_modal == modal_kind::none && (t->style & WS_VISIBLE)) {
        ShowWindow(SW_SHOW);
    }
    return TRUE;
}

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

BOOL CDialog::OnInitDialog() {
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    m_window_asked = true;
    if (!is_ui_thread()) {
        return call_on_ui([&] { return Create(nIDTemplate, pParentWnd); }, FALSE);
    }
    m_nIDTemplate = nIDTemplate;
    m_parent = pParentWnd != nullptr ? pParentWnd->GetSafeHwnd() : 0;
    m_modal = modal_kind::none;
    m_ended = false;
    return create_from_template(pParentWnd);
}

INT_PTR CDialog::DoModal() {
    m_window_asked = true;
    if (is_ui_thread()) {
        return modal_here();
    }
    return detail::wait_for_modal(
        [this, alive = m_alive](const std::shared_ptr<detail::modal_wait>& wait) {
            return *alive && start_for_worker(wait);
        });
}

// Disables the owner and makes the window over it; false, with the owner left as it was,
// when the owner given is already gone or the window cannot be made.
bool CDialog::begin_modal() {
    if (m_parent != 0 && !IsWindow(m_parent)) {
        return false;
    }
    const HWND owner = detail::modal_owner(m_parent);
    m_owner_disabled = std::make_unique<detail::owner_disabled>(owner);
    // The window lies under the owner's top-level window, not under the owner: the owner's
    // destruction dismisses it first.
    m_owned = std::make_unique<detail::owned_modal>(m_parent, [this] {
        if (!m_ended) {
            EndDialog(IDCANCEL);
        }
    });
    m_dismissable = std::make_unique<detail::dismissable_modal>([this] {
        if (!m_ended) {
            OnDismiss();
        }
    });
    if (!create_from_template(FromHandle(owner))) {
        m_dismissable.reset();
        m_owned.reset();
        m_owner_disabled.reset();
        return false;
    }
    return true;
}

INT_PTR CDialog::modal_here() {
    m_modal = modal_kind::here;
    m_ended = false;
    m_nModalResult = -1;
    if (!begin_modal()) {
        m_modal = modal_kind::none;
        return -1;
    }
    if (!m_ended && GetQWidget() != nullptr) {
        // A loop of its own, as a modal dialog on this thread has always had, with the dialog
        // shown without Qt's modality: only its owner is disabled. The program may hide the
        // dialog while it runs (a worker does, for a receipt over it) without ending it.
        const HWND self = GetSafeHwnd();
        if (!detail::show_modal_here(*GetQWidget(),
                                     [this, self] { return m_ended || !IsWindow(self); })) {
            m_nModalResult = -1;
        }
    }
    m_modal = modal_kind::none;
    m_dismissable.reset();
    m_owned.reset();
    m_owner_disabled.reset();
    DestroyWindow();
    return m_nModalResult;
}

bool CDialog::start_for_worker(const std::shared_ptr<detail::modal_wait>& wait) {
    m_modal = modal_kind::for_worker;
    m_ended = false;
    m_nModalResult = -1;
    m_wait = wait;
    if (!begin_modal()) {
        m_modal = modal_kind::none;
        m_wait.reset();
        return false;
    }
    if (m_ended) {
        DestroyWindow();  // ended during OnInitDialog: the worker gets its result now
        return true;
    }
    // No loop of its own: the dialog ends through EndDialog, which wakes the worker. Shown
    // without Qt's modality, so that every open dialog takes input whichever opened last.
    detail::show_modal(*GetQWidget());
    return true;
}

void CDialog::EndDialog(int nResult) {
    OnUiThread(
        [nResult](CWnd& w) {
            auto& dlg = static_cast<CDialog&>(w);
            dlg.m_nModalResult = nResult;
            const bool first = !dlg.m_ended;
            dlg.m_ended = true;
            switch (dlg.m_modal) {
                case modal_kind::here:
                    if (first) {
                        static_cast<QDialog*>(dlg.GetQWidget())->done(nResult);
                    }
                    break;
                case modal_kind::for_worker:
                    // Inside OnInitDialog the window is destroyed once that returns.
                    if (!dlg.m_initialising) {
                        dlg.DestroyWindow();
                    }
                    break;
                case modal_kind::none: dlg.ShowWindow(SW_HIDE); break;
            }
            return true;
        },
        false);
}

void CDialog::OnWindowGone() {
    m_modal = modal_kind::none;
    m_dismissable.reset();
    m_owned.reset();
    m_owner_disabled.reset();
    if (std::shared_ptr<detail::modal_wait> wait = std::move(m_wait)) {
        // The worker may destroy this object as soon as it wakes: wake it only after the
        // window's tear-down has finished with the object.
        const INT_PTR result = m_nModalResult;
        if (!post_to_ui([wait, result] { wait->finish(result); })) {
            wait->finish(result);
        }
    }
}

void CDialog::OnOK() {
    if (!UpdateData(TRUE)) {
        return;
    }
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnDismiss() {
    const worker_tie tie = workers();
    // Any work of the dialog's workers but a request that may have changed the bank's state is
    // cut off with the dialog at once: nothing of theirs shows after the dismissal.
    const auto end = [tie](CDialog& dialog) {
        tie.end();
        dialog.EndDialog(IDCANCEL);
    };
    if (!tie.roads_running()) {
        end(*this);
        return;
    }
    // A request that a worker of the dialog already sent tells its outcome before the dialog
    // ends; the worker's boxes open now were dismissed with the others.
    const HWND self = GetSafeHwnd();
    tie.after_roads([self, end] {
        if (auto* dialog = dynamic_cast<CDialog*>(CWnd::FromHandle(self))) {
            end(*dialog);
        }
    });
}

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    return OnUiThread(
        [bSaveAndValidate](CWnd& w) {
            auto& dlg = static_cast<CDialog&>(w);
            CDataExchange dx(&dlg, bSaveAndValidate);
            dlg.DoDataExchange(&dx);
            return TRUE;
        },
        FALSE);
}

void CDialog::MapDialogRect(RECT* rect) const { *rect = map_dialog_rect(*rect, m_units); }

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
    if (pWndCtrl != nullptr) {
        pWndCtrl->SetFocus();
    }
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message != WM_KEYDOWN || (pMsg->wParam != VK_RETURN && pMsg->wParam != VK_ESCAPE)) {
        return FALSE;
    }
    CWnd* target = FromHandle(pMsg->hwnd);
    const LRESULT code = target != nullptr ? deliver_message(*target, WM_GETDLGCODE, pMsg->wParam,
                                                             reinterpret_cast<LPARAM>(pMsg))
                                           : 0;
    if (code & DLGC_WANTALLKEYS) {
        return FALSE;
    }
    UINT id = IDCANCEL;
    if (pMsg->wParam == VK_RETURN) {
        id = (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0
                 ? static_cast<UINT>(target->GetDlgCtrlID())
                 : m_default_id;
    }
    CWnd* button = GetDlgItem(static_cast<int>(id));
    if (button != nullptr && !button->IsWindowEnabled()) {
        return TRUE;
    }
    deliver_message(*this, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                    static_cast<LPARAM>(button != nullptr ? button->GetSafeHwnd() : 0));
    return TRUE;
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_CLOSE) {
        return CWnd::DefWindowProc(message, wParam, lParam);
    }
    // The button's own state, not its dialog's: a modal over the dialog (a wait indicator)
    // disables the dialog, and a close asked for meanwhile still cancels it.
    CWnd* cancel = GetDlgItem(IDCANCEL);
    if (cancel != nullptr && (cancel->GetStyle() & WS_DISABLED) != 0) {
        return 0;
    }
    deliver_message(*this, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                    static_cast<LPARAM>(cancel != nullptr ? cancel->GetSafeHwnd() : 0));
    return 0;
}

}  // namespace ui
