// CWnd: the font a window draws its text with.

#include <QFont>
#include <QWidget>

#include "platform/gdi/gdi_objects.h"
#include "platform/ui/core/kept_picture.h"
#include "platform/ui/core/wnd.h"

namespace ui {

void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
    OnUiThread(
        [pFont, bRedraw](CWnd& w) {
            w.m_font = pFont;
            // A font with nothing set makes the widget take its parent's font again.
            w.m_widget->setFont(pFont != nullptr ? pFont->qfont() : QFont());
            if (bRedraw) {
                detail::note_invalidated(*w.m_widget, std::nullopt);
                w.m_widget->update();
            }
            return true;
        },
        false);
}

CFont* CWnd::GetFont() const {
    return OnUiThread([](CWnd& w) { return w.m_font; }, static_cast<CFont*>(nullptr));
}

}  // namespace ui
