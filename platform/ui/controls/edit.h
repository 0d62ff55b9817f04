#pragma once

// CEdit: a one-line edit field. Positions and lengths count GBK bytes, as the field's text
// is GBK. EN_CHANGE goes to the parent whenever the text changes (typed or set),
// EN_SETFOCUS and EN_KILLFOCUS when it gains and loses the focus (from the default
// processing of WM_SETFOCUS and WM_KILLFOCUS). ES_PASSWORD masks the text, ES_READONLY keeps
// the user from changing it, ES_NUMBER lets the user type digits only (any other typed
// character beeps; pasted and set texts pass as they are), ES_CENTER and ES_RIGHT align it.
//
// Typed characters arrive as WM_CHAR, one per GBK byte, and reach the field only through
// their default processing: a subclass filters them in PreTranslateMessage (TRUE drops the
// key) or in an ON_WM_CHAR handler that calls Default() for the characters it lets through.

#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/wnd.h"

namespace ui {

class CEdit : public CWnd {
public:
    // The selection [start, end); start == end is the caret.
    void GetSel(int& nStartChar, int& nEndChar) const;
    DWORD GetSel() const;  // start in the low word, end in the high word
    // nStartChar -1 removes the selection; nEndChar -1 selects to the end.
    void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE);
    void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE);
    // Replaces the selection (or inserts at the caret); sends EN_CHANGE.
    void ReplaceSel(const std::string& text, BOOL bCanUndo = FALSE);
    // The most the user may type, in bytes; 0 is the largest limit. Set texts are not cut.
    void SetLimitText(UINT nMax);
    void LimitText(int nChars = 0) { SetLimitText(static_cast<UINT>(nChars)); }
    UINT GetLimitText() const;
    BOOL SetReadOnly(BOOL bReadOnly = TRUE);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    QString WidgetText() const override;
    void SetWidgetText(const QString& text) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    friend class edit_limit;
    UINT m_limit = 0;
};

}  // namespace ui
