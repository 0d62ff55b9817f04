/*
 * Draws and toggles an owner-drawn check box. A click notification flips m_checked and
 * invalidates. DrawItem then draws picture 1 (checked or pressed) or picture 0, with the caption
 * beside it, over the parent snapshot in m_background, and presents the canvas. SetImages fills
 * the two picture slots that DrawItem reads.
 */
#include "qrx_client/controls/inputs/check_box_it.h"

#include "platform/gdi/gdiplus_graphics.h"
#include "qrx_client/controls/drawing/skin_pictures.h"
#include "qrx_client/foundation/util/text_codec.h"

using namespace ui;

BEGIN_MESSAGE_MAP(CCheckBoxIT, CButton)
ON_MESSAGE(WM_ERASEBKGND, &CCheckBoxIT::OnEraseBkgnd)
END_MESSAGE_MAP()

void CCheckBoxIT::PreSubclassWindow() {
    // BS_OWNERDRAW routes the button's painting to DrawItem.
    ModifyStyle(0, BS_OWNERDRAW);
    CButton::PreSubclassWindow();
}

void CCheckBoxIT::SetImages(const char* unchecked, const char* checked) {
    // A null first path clears only slot 0; slot 1 keeps any checked picture.
    if (unchecked == nullptr) {
        m_images[0].reset();
        return;
    }
    for (auto& image : m_images) {
        image.reset();
    }
    Gdiplus::Status status = Gdiplus::Ok;
    m_images[0] = load_skin_picture(unchecked, status);
    // The checked picture is loaded only when the first load reported Ok.
    if (status == Gdiplus::Ok && checked != nullptr) {
        m_images[1] = load_skin_picture(checked, status);
    }
}

void CCheckBoxIT::SetCheck(int nCheck, BOOL bRedraw) {
    // Any nonzero state, 2 included, is stored as 1.
    m_checked = nCheck != 0 ? 1 : 0;
    if (bRedraw) {
        Invalidate(TRUE);
    }
}

void CCheckBoxIT::OnClicked() {
    m_checked = m_checked ? 0 : 1;
    Invalidate();
}

BOOL CCheckBoxIT::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        OnClicked();
        // Returning FALSE leaves the notification unhandled here, so the parent still receives the
        // click.
        return FALSE;
    }
    return CButton::OnChildNotify(message, wParam, lParam, pResult);
}

// Reporting the background as erased leaves all the painting to DrawItem.
LRESULT CCheckBoxIT::OnEraseBkgnd(WPARAM, LPARAM) { return 1; }

void CCheckBoxIT::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    CWnd* parent = GetParent();
    if (parent == nullptr) {
        return;
    }
    m_background.take_once(*this, *parent);
    CRect client;
    GetClientRect(&client);

    snapshot_canvas canvas(lpDrawItemStruct->hDC, m_background, client.Width(), client.Height());
    {
        Gdiplus::Graphics graphics(canvas.dc().GetSafeHdc());
        const int index = (lpDrawItemStruct->itemState & ODS_SELECTED) || m_checked == 1 ? 1 : 0;
        int caption_x = 2;
        if (Gdiplus::Image* picture = m_images[index].get()) {
            graphics.DrawImage(picture, 1, 0);
            // The picture is drawn at x = 1, so the caption starts one pixel past its right edge.
            // A 13-pixel picture covers 1 to 14 and the caption starts at 15; with no picture, the
            // caption starts at 2.
            caption_x = 2 + static_cast<int>(picture->GetWidth());
        }
        const std::u16string caption = gbk_to_wide(GetWindowText());
        const Gdiplus::Font font(u"\u5B8B\u4F53", 13.0f, Gdiplus::FontStyleRegular,
                                 Gdiplus::UnitPixel);
        const Gdiplus::SolidBrush black(Gdiplus::Color(255, 0, 0, 0));
        graphics.DrawString(caption.c_str(), -1, &font,
                            Gdiplus::PointF(static_cast<Gdiplus::REAL>(caption_x), 0), &black);
    }
    canvas.present((lpDrawItemStruct->itemState & ODS_FOCUS) != 0, client);
}
