/*
 * Paints a header itself and fixes its height during layout. Each line of the client area is
 * filled with a grey that darkens downwards, then each item gets a light separator at its right
 * edge and a centred title. Titles come from the slot array through GetColumnTitle, not from the
 * header items, so an item past the slots shows an empty title.
 */
#include "qrx_client/controls/lists/column_tree_header_ctrl.h"

#include <algorithm>

#include "platform/gdi/dc.h"
#include "platform/gdi/window_dc.h"
#include "qrx_client/controls/drawing/song_face.h"

using namespace ui;

namespace {

constexpr COLORREF kSeparator = RGB(242, 242, 242);

}  // namespace

BEGIN_MESSAGE_MAP(CColumnTreeHeaderCtrl, CHeaderCtrl)
ON_WM_PAINT()
ON_MESSAGE(HDM_LAYOUT, &CColumnTreeHeaderCtrl::OnLayout)
END_MESSAGE_MAP()

CColumnTreeHeaderCtrl::CColumnTreeHeaderCtrl() = default;
CColumnTreeHeaderCtrl::~CColumnTreeHeaderCtrl() { DestroyInDestructor(); }

int CColumnTreeHeaderCtrl::SetColumnTitle(int index, const std::string& title) {
    if (index < 0 || index >= kTitleSlots) {
        return -1;
    }
    m_titles[static_cast<size_t>(index)] = title;
    return index;
}

std::string CColumnTreeHeaderCtrl::GetColumnTitle(int index) const {
    if (index < 0 || index >= kTitleSlots) {
        return std::string();
    }
    return m_titles[static_cast<size_t>(index)];
}

void CColumnTreeHeaderCtrl::OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    for (int y = client.top; y < client.bottom; ++y) {
        // Each line below the top is m_step darker in every channel, floored at 0. With the
        // defaults the top line is 242 and the 25th line is 242 - 2 * 24 = 194.
        const int darker = m_step * (y - client.top);
        dc.FillSolidRect(client.left, y, client.Width(), 1,
                         RGB(static_cast<BYTE>(std::max(0, m_start_red - darker)),
                             static_cast<BYTE>(std::max(0, m_start_green - darker)),
                             static_cast<BYTE>(std::max(0, m_start_blue - darker))));
    }
    CFont font;
    // A new font is made on every paint. The old font is selected back before `font` goes out of
    // scope.
    font.CreateFont(m_font_height, m_font_width, 0, 0, FW_NORMAL, 0, 0, 0, GB2312_CHARSET,
                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                    DEFAULT_PITCH | FF_SWISS, kSongti);
    CFont* old_font = dc.SelectObject(&font);
    dc.SetTextColor(m_title_color);
    dc.SetBkMode(TRANSPARENT);
    const int count = GetItemCount();
    for (int i = 0; i < count; ++i) {
        CRect item;
        if (!GetItemRect(i, &item)) {
            continue;
        }
        // The 2-pixel separator straddles the item's right edge, one pixel on each side.
        dc.FillSolidRect(item.right - 1, item.top, 2, item.Height(), kSeparator);
        CRect text = item;
        // Only the top moves. With the defaults the text starts (25 - 13) / 2 = 6 pixels down.
        text.top += (item.Height() - m_font_height) / 2;
        dc.DrawText(GetColumnTitle(i), &text,
                    DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    dc.SelectObject(old_font);
}

LRESULT CColumnTreeHeaderCtrl::OnLayout(WPARAM, LPARAM lParam) {
    // The default layout runs first. Only when it succeeds are the height and the area left below
    // forced to kHeight, whatever the font.
    const LRESULT result = Default();
    auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
    if (result != 0 && layout != nullptr && layout->prc != nullptr && layout->pwpos != nullptr) {
        layout->pwpos->cy = kHeight;
        layout->prc->top = layout->pwpos->y + kHeight;
    }
    return result;
}
