/*
 * Builds the form's controls from its dialog template when the window is created, and runs
 * DoDataExchange for UpdateData on the user-interface thread. The controls are filled once at the
 * initial update, before the scroll view's own set-up.
 */
#include "platform/ui/views/form_view.h"

namespace ui {

BEGIN_MESSAGE_MAP(CFormView, CScrollView)
ON_WM_CREATE()
END_MESSAGE_MAP()

int CFormView::OnCreate(CREATESTRUCT*) {
    const auto t = find_dialog_template(m_nIDTemplate);
    if (t == nullptr) {
        return -1;
    }
    const QFont font = dialog_font(*t);
    GetQWidget()->setFont(font);
    const dialog_base_units units = base_units_of(font);
    if (!create_template_controls(*t, units, *this, m_template_children)) {
        return -1;
    }
    // The template's size in dialog units, mapped with the font's base units, becomes the scroll
    // size.
    const CRect size = map_dialog_rect(RECT{0, 0, t->cx, t->cy}, units);
    SetScrollSizes(MM_TEXT, CSize(size.Width(), size.Height()));
    return 0;
}

void CFormView::OnInitialUpdate() {
    UpdateData(FALSE);
    CScrollView::OnInitialUpdate();
}

void CFormView::DoDataExchange(CDataExchange*) {}

BOOL CFormView::UpdateData(BOOL bSaveAndValidate) {
    return OnUiThread(
        [bSaveAndValidate](CWnd& w) {
            auto& form = static_cast<CFormView&>(w);
            CDataExchange dx(&form, bSaveAndValidate);
            form.DoDataExchange(&dx);
            return TRUE;
        },
        FALSE);
}

}  // namespace ui
