/*
 * Draws an owner-drawn list with 18-pixel rows. One column shows its text as an underlined blue
 * link, and one column can be drawn framed on white. Each cell's text is placed in an inset area,
 * aligned as its column was inserted. LinkTextRect measures the link text in that same area, so
 * link_at can tell a press on the text from a press elsewhere in the cell. A press on a link goes
 * to the parent as WM_LINKLIST_CLICK instead of the default handling; mouse moves set the hand
 * cursor and repaint the cells the hover leaves and enters.
 */
#include "qrx_client/controls/lists/link_list_ctrl.h"

#include <algorithm>
#include <utility>

#include "platform/gdi/dc.h"
#include "platform/gdi/sys_colors.h"
#include "platform/gdi/window_dc.h"
#include "platform/ui/desktop/cursor.h"
#include "qrx_client/controls/lists/control_messages.h"

using namespace ui;

namespace {

constexpr int kRowHeight = 18;
constexpr COLORREF kLinkColor = RGB(0, 0, 255);
constexpr COLORREF kFrameColor = RGB(102, 199, 250);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr UINT kTextFormat = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;

// The part of a cell its text is drawn in.
CRect text_area(const CRect& cell) {
    // The area is 4 pixels in from each side and 2 from top and bottom. A 100 x 18 cell gives a 92
    // x 14 area.
    return CRect(cell.left + 4, cell.top + 2, cell.right - 4, cell.bottom - 2);
}

UINT link_align_format(int alignment) {
    switch (alignment) {
        // Any format other than plain left or right is centred.
        case LVCFMT_LEFT: return DT_LEFT;
        case LVCFMT_RIGHT: return DT_RIGHT;
        default: return DT_CENTER;
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CLinkListCtrl, CSortListCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CLinkListCtrl::OnCustomDraw)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CLinkListCtrl::CLinkListCtrl() = default;
CLinkListCtrl::~CLinkListCtrl() { DestroyInDestructor(); }

int CLinkListCtrl::InsertColumn(int nCol, const std::string& heading, int nFormat, int nWidth,
                                int nSubItem) {
    // The alignment is stored under the column index for drawing and link measuring. A column
    // never inserted here reads as left-aligned.
    m_alignments[nCol] = nFormat;
    return CSortListCtrl::InsertColumn(nCol, heading, nFormat, nWidth, nSubItem);
}

int CLinkListCtrl::alignment(int column) const {
    const auto found = m_alignments.find(column);
    return found != m_alignments.end() ? found->second : LVCFMT_LEFT;
}

void CLinkListCtrl::PreSubclassWindow() {
    CFont* font = GetFont();
    if (font == nullptr) {
        font = static_cast<CFont*>(GetStockObject(DEFAULT_GUI_FONT));
    }
    if (font == nullptr) {
        font = static_cast<CFont*>(GetStockObject(ANSI_VAR_FONT));
    }
    LOGFONT lf;
    // Two underlined copies are made of the control's font, or of a stock font when it has none.
    // When the log font can't be read, neither exists and the link column draws in the stock GUI
    // font.
    if (font != nullptr && font->GetLogFont(&lf)) {
        lf.lfUnderline = 1;
        m_link_font.CreateFontIndirect(&lf);
        m_draw_link_font.CreateFontIndirect(&lf);
    }
    ModifyStyle(0, LVS_OWNERDRAWFIXED);
    // The height is set before the message below, so MeasureItem already answers 18 when the list
    // measures again.
    m_row_height = kRowHeight;
    // The list measures its rows again when its place changes.
    CRect window;
    GetWindowRect(&window);
    WINDOWPOS place;
    place.hwnd = GetSafeHwnd();
    place.cx = window.Width();
    place.cy = window.Height();
    place.flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    SendMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&place));
    CSortListCtrl::PreSubclassWindow();
}

void CLinkListCtrl::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    // A zero or negative height leaves the list's own measurement.
    if (m_row_height > 0) {
        lpMeasureItemStruct->itemHeight = static_cast<UINT>(m_row_height);
    }
}

void CLinkListCtrl::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
    if (dc == nullptr) {
        return;
    }
    const int row = static_cast<int>(lpDrawItemStruct->itemID);
    const bool selected = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
    // Selected rows use the highlight colours; other rows use the list's background colour with
    // black text.
    const COLORREF back = selected ? GetSysColor(COLOR_HIGHLIGHT) : GetBkColor();
    const COLORREF text = selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : RGB(0, 0, 0);
    CHeaderCtrl* header = GetHeaderCtrl();
    const int columns = header != nullptr ? header->GetItemCount() : 0;
    auto* gui_font = static_cast<CFont*>(GetStockObject(DEFAULT_GUI_FONT));
    for (int column = 0; column < columns; ++column) {
        CRect cell;
        // Cells that can't be measured or have no width are skipped.
        if (!GetSubItemRect(row, column, LVIR_LABEL, cell) || cell.Width() <= 0) {
            continue;
        }
        // The framed column ignores selection: a white fill, a one-pixel frame inset by one pixel,
        // and black text. If it is also the link column, the text is still turned blue below.
        if (column == m_framed_column) {
            dc->FillSolidRect(&cell, kWhite);
            CBrush frame(kFrameColor);
            const CRect outline(cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1);
            dc->FrameRect(&outline, &frame);
            const CRect inside(cell.left + 2, cell.top + 2, cell.right - 2, cell.bottom - 2);
            dc->FillSolidRect(&inside, kWhite);
            dc->SetTextColor(RGB(0, 0, 0));
        } else {
            dc->FillSolidRect(&cell, back);
            dc->SetTextColor(text);
        }
        dc->SetBkMode(TRANSPARENT);
        // Without a link font the link column is drawn like any other column.
        if (column == m_link_column && m_link_font.is_created()) {
            dc->SelectObject(&m_link_font);
            dc->SetTextColor(kLinkColor);
        } else {
            dc->SelectObject(gui_font);
        }
        CRect area = text_area(cell);
        // A link's underline lies just below the text's cell, inside the cell's own margin.
        const UINT clip = column == m_link_column ? DT_NOCLIP : 0u;
        dc->DrawText(GetItemText(row, column), &area,
                     kTextFormat | clip | link_align_format(alignment(column)));
    }
    // The system font is selected at the end, so neither of the control's fonts stays selected in
    // the item DC.
    dc->SelectStockObject(SYSTEM_FONT);
}

void CLinkListCtrl::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(pNMHDR);
    *pResult = CDRF_DODEFAULT;
    switch (draw->nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
        // Asking for item notifications makes the list send subitem stages, where only the link
        // column gets the underlined font and blue text.
        case CDDS_ITEMPREPAINT: *pResult = CDRF_NOTIFYITEMDRAW; break;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
            if (draw->iSubItem == m_link_column && m_draw_link_font.is_created()) {
                if (CDC* dc = CDC::FromHandle(draw->nmcd.hdc)) {
                    dc->SelectObject(&m_draw_link_font);
                }
                draw->clrText = kLinkColor;
            }
            break;
        default: break;
    }
}

CRect CLinkListCtrl::LinkTextRect(int row, int column) {
    CRect cell;
    // An empty rectangle for a row out of range or a cell that can't be measured, so no point
    // counts as on its link.
    if (row < 0 || row >= GetItemCount() || !GetSubItemRect(row, column, LVIR_LABEL, cell)) {
        return CRect();
    }
    const CRect area = text_area(cell);
    CClientDC dc(this);
    CFont* font = m_link_font.is_created() ? &m_link_font
                                           : static_cast<CFont*>(GetStockObject(DEFAULT_GUI_FONT));
    dc.SelectObject(font);
    const CSize extent = dc.GetTextExtent(GetItemText(row, column));
    // The width is capped at the area, since longer text ends in an ellipsis. For example,
    // 40-pixel text centred in a 92-pixel area starts at area.left + 26.
    const int width = std::min(extent.cx, area.Width());
    int left = area.left;
    switch (alignment(column)) {
        case LVCFMT_LEFT: break;
        case LVCFMT_RIGHT: left = area.right - width; break;
        default: left = area.left + (area.Width() - width) / 2; break;
    }
    return CRect(left, area.top, left + width, std::min(area.top + extent.cy, area.bottom));
}

LVHITTESTINFO CLinkListCtrl::link_at(CPoint point) {
    LVHITTESTINFO info;
    info.pt = point;
    SubItemHitTest(&info);
    // Anything but the link column's text reports row -1, and a negative m_link_column turns links
    // off.
    if (info.iItem < 0 || m_link_column < 0 || info.iSubItem != m_link_column ||
        !LinkTextRect(info.iItem, info.iSubItem).PtInRect(point)) {
        info.iItem = -1;
    }
    return info;
}

void CLinkListCtrl::OnLButtonDown(UINT, CPoint point) {
    const LVHITTESTINFO link = link_at(point);
    // A link press is sent to the parent and ends there; the list's default press handling doesn't
    // run.
    if (link.iItem >= 0) {
        if (CWnd* parent = GetParent()) {
            parent->SendMessage(WM_LINKLIST_CLICK, static_cast<WPARAM>(link.iItem),
                                static_cast<LPARAM>(link.iSubItem));
        }
        return;
    }
    Default();
}

void CLinkListCtrl::OnMouseMove(UINT, CPoint point) {
    const LVHITTESTINFO link = link_at(point);
    SetCursor(LoadCursor(nullptr, link.iItem >= 0 ? IDC_HAND : IDC_ARROW));
    // Repaints happen only when the hovered link changes: on entering, on leaving, or on moving to
    // another link. The cell left and the cell entered are both repainted at once.
    if (link.iItem != m_hover_row || (link.iItem >= 0 && link.iSubItem != m_hover_column)) {
        const int left_row = m_hover_row;
        const int left_column = m_hover_column;
        m_hover_row = link.iItem;
        m_hover_column = link.iSubItem;
        for (const auto& [row, column] :
             {std::pair{left_row, left_column}, std::pair{link.iItem, link.iSubItem}}) {
            CRect cell;
            if (row >= 0 && GetSubItemRect(row, column, LVIR_LABEL, cell)) {
                RedrawWindow(&cell, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
            }
        }
    }
    // The default handling runs on every move, over a link or not.
    Default();
}
