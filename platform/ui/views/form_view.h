#pragma once

// CFormView: a scroll view made from a dialog template: its controls, in the template's
// font, and a content size that is the template's, so a pane smaller than the form scrolls.
// The controls bind to members in DoDataExchange, first at the initial update.

#include "platform/ui/dialogs/dialog.h"
#include "platform/ui/views/scroll_view.h"

namespace ui {

class CFormView : public CScrollView {
public:
    explicit CFormView(UINT nIDTemplate) : m_nIDTemplate(nIDTemplate) {}

    // Fills the controls from the members, then the base set-up.
    void OnInitialUpdate() override;
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    // Makes the template's controls; -1 (no window) without the template or a control.
    int OnCreate(CREATESTRUCT* cs);

    DECLARE_MESSAGE_MAP()

private:
    UINT m_nIDTemplate;
};

}  // namespace ui
