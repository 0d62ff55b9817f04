#pragma once

// CDialog: a window made from a dialog template, run modally or as a modeless (child)
// dialog, with data exchange between its controls and the object's members.
//
// DoModal may be called from any thread. On the user-interface thread it runs a modal loop
// as usual. From a worker the dialog is made and shown on the user-interface thread without
// a loop of its own, and the worker waits for its result; several such dialogs may be open
// at once and end in any order. Handlers always run on the user-interface thread, so the
// data exchange of OnOK has filled the members when the worker's DoModal returns.

#include <atomic>
#include <memory>
#include <string>

#include "platform/ui/core/wnd.h"
#include "platform/ui/dialogs/dialog_template.h"

namespace ui {

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
        : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}
    BOOL m_bSaveAndValidate;  // TRUE: controls to members
    CWnd* m_pDlgWnd;
};

// Binds `rControl` to the template control `nIDC` (SubclassDlgItem) the first time.
// Throws std::logic_error when the dialog has no such control.
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
// Moves the control's text (GBK) to or from `value`. Throws std::logic_error when the dialog
// has no such control.
void DDX_Text(CDataExchange* pDX, int nIDC, std::string& value);

namespace detail {
struct modal_wait;
class dismissable_modal;
class owned_modal;
class owner_disabled;
}  // namespace detail

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)

public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // IDOK, IDCANCEL or the value given to EndDialog; -1 when the dialog could not be made
    // (no such template, a control of an unknown class, an owner already gone), or its
    // window or the object went away without an end, or WM_QUIT ended a modal loop on the
    // user-interface thread, or the application went away. While it runs the dialog
    // disables its owner (without one, the main window) and no other window. Destroying the
    // owner given, or a window it lies in, ends the dialog with IDCANCEL first.
    virtual INT_PTR DoModal();
    // A modeless dialog; with WS_CHILD in its template, a child of `pParentWnd`.
    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // The session or the application ends while the dialog is open (ui::dismiss_modals): it
    // ends with IDCANCEL, as its Escape would, without running OnCancel, and its workers are
    // cut off (worker_tie::end) with it. While a worker of its own is on its road
    // (worker_road: a request that may have changed the bank's state), from the loop once none
    // is (the request tells its outcome first). A dialog whose request is under way may decide
    // otherwise.
    virtual void OnDismiss();
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    void MapDialogRect(RECT* rect) const;
    void GotoDlgCtrl(CWnd* pWndCtrl);

    // Enter clicks the focused push button or else the default button (the template's
    // BS_DEFPUSHBUTTON, else IDOK); Escape is IDCANCEL. A disabled target button swallows
    // the key. A control that wants all keys (DLGC_WANTALLKEYS) keeps them.
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    // WM_CLOSE (the close box, or sent by anyone) is IDCANCEL, unless IDCANCEL is disabled.
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    QWidget* CreateWidget(QWidget* parent) override;
    int TopLevelKind() const override;
    void OnWindowGone() override;

    DECLARE_MESSAGE_MAP()

private:
    enum class modal_kind { none, here, for_worker };

    LRESULT HandleInitDialog(WPARAM, LPARAM);
    BOOL create_from_template(CWnd* parent);
    INT_PTR modal_here();
    bool start_for_worker(const std::shared_ptr<detail::modal_wait>& wait);
    bool begin_modal();

    UINT m_nIDTemplate;
    HWND m_parent;
    UINT m_default_id = IDOK;
    dialog_base_units m_units;
    INT_PTR m_nModalResult = -1;
    bool m_ended = false;
    bool m_initialising = false;
    modal_kind m_modal = modal_kind::none;
    std::shared_ptr<detail::modal_wait> m_wait;
    std::unique_ptr<detail::owner_disabled> m_owner_disabled;
    std::unique_ptr<detail::owned_modal> m_owned;
    std::unique_ptr<detail::dismissable_modal> m_dismissable;
    // Set once DoModal or Create was called: only then may the user-interface thread hold
    // anything of the object.
    std::atomic<bool> m_window_asked{false};
    // False once the object is being destroyed; user-interface thread only.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace ui
