/*
 * Turns a static control into a multi-column tree by hosting a header, a one-item second header
 * over the tree's vertical scroll bar strip, a tree and a horizontal scroll bar. Each tree item
 * keeps all its columns in its text, separated by tabs: split_fields cuts them apart and
 * SetItemText rebuilds them. UpdateColumns copies the header's widths into m_column_widths and
 * m_total_width, then UpdateLayout places the children at the shared horizontal offset m_xoffset.
 * Rows are painted in the tree's post-paint stage by draw_row, which reads button-cell state from
 * m_cells under m_cell_lock. Initialize must have run, through Create or PreSubclassWindow, before
 * layout does anything.
 */
#include "qrx_client/controls/lists/column_tree_ctrl.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/sys_colors.h"
#include "platform/gdi/window_dc.h"
#include "qrx_client/controls/drawing/skin_pictures.h"
#include "qrx_client/controls/lists/control_messages.h"

using namespace ui;

namespace {

// The text indent of a cell: the inset the system's version 6 tree controls use.
constexpr int kTextIndent = 9;
// Row height given to the tree. A button cell drawn in a row fills it less one pixel at the top
// and one at the bottom, so it is 22 pixels tall.
constexpr int kItemHeight = 24;
// How far a button cell sits in from each side of its column. Right-aligned button text also keeps
// this much space at its right.
constexpr int kButtonInset = 10;
// "撤销" (cancel), in GBK: its button text is centred.
const std::string kCancelText = "\xB3\xB7\xCF\xFA";

// Always returns at least one field, even for empty text. "a\tb\t" gives "a", "b" and "", because
// the last tab starts one more field. draw_row's call to fields.front() depends on that first
// field being there.
std::vector<std::string> split_fields(const std::string& text) {
    std::vector<std::string> fields;
    size_t start = 0;
    // The test uses <= so that text ending in a tab still runs one more time and yields the final
    // empty field.
    while (start <= text.size()) {
        const size_t tab = text.find('\t', start);
        if (tab == std::string::npos) {
            fields.push_back(text.substr(start));
            break;
        }
        fields.push_back(text.substr(start, tab - start));
        start = tab + 1;
    }
    return fields;
}

// Turns a header column's justification into a DrawText flag. Anything other than right or centre
// draws left.
UINT align_format(int format) {
    switch (format & HDF_JUSTIFYMASK) {
        case HDF_RIGHT: return DT_RIGHT;
        case HDF_CENTER: return DT_CENTER;
        default: return DT_LEFT;
    }
}

}  // namespace

IMPLEMENT_DYNCREATE(CColumnTreeCtrl, ui::CStatic)

BEGIN_MESSAGE_MAP(CColumnTreeCtrl, CStatic)
ON_WM_PAINT()
ON_MESSAGE(WM_ERASEBKGND, &CColumnTreeCtrl::OnEraseBkgnd)
ON_WM_SIZE()
ON_WM_HSCROLL()
ON_MESSAGE(WM_SETTINGCHANGE, &CColumnTreeCtrl::OnSettingChange)
ON_MESSAGE(WM_CANCELMODE, &CColumnTreeCtrl::OnCancelMode)
ON_MESSAGE(WM_ENABLE, &CColumnTreeCtrl::OnEnable)
END_MESSAGE_MAP()

CColumnTreeCtrl::CColumnTreeCtrl() {
    // The normal and mouse-over pictures for button cells. A file that fails to load leaves its
    // slot empty, and draw_button_cell then draws only the text.
    LoadButtonBitmaps(skin_picture_path("btn_price_normal.bmp"),
                      skin_picture_path("btn_price_mouseover.bmp"));
}

CColumnTreeCtrl::~CColumnTreeCtrl() { DestroyInDestructor(); }

// Slot 0 is drawn for a cell that is not hot and slot 1 for a hot one. Each slot's old bitmap is
// deleted first, so a failed load leaves the slot empty rather than keeping the previous picture.
void CColumnTreeCtrl::LoadButtonBitmaps(const std::string& normal, const std::string& mouse_over) {
    const std::string* paths[2] = {&normal, &mouse_over};
    for (int i = 0; i < 2; ++i) {
        m_button_bitmaps[i].DeleteObject();
        if (HBITMAP loaded =
                LoadImage(nullptr, paths[i]->c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)) {
            m_button_bitmaps[i].Attach(loaded);
        }
    }
}

// Makes the host window with no text, then its children. If the host cannot be made, no children
// are created and FALSE is returned.
BOOL CColumnTreeCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    if (!CStatic::Create(std::string(), dwStyle, rect, pParentWnd, nID)) {
        return FALSE;
    }
    Initialize();
    return TRUE;
}

// The path for a control that already exists, for example one on a dialog template.
void CColumnTreeCtrl::PreSubclassWindow() {
    CStatic::PreSubclassWindow();
    Initialize();
}

void CColumnTreeCtrl::Initialize() {
    // Create and PreSubclassWindow can both reach this point. An existing tree means the children
    // are already made.
    if (m_tree.GetSafeHwnd() != 0) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    // The tree gets no horizontal scroll bar of its own. Horizontal scrolling is done by moving
    // the tree under the host's scroll bar, and the zero rectangles are corrected by UpdateColumns
    // at the end.
    m_tree.Create(std::string(), WS_CHILD | WS_VISIBLE | TVS_NOHSCROLL | TVS_NOTOOLTIPS,
                  CRect(0, 0, 0, 0), this, kTreeId);
    m_header.Create(std::string(), WS_CHILD | WS_VISIBLE | HDS_FULLDRAG | HDS_BUTTONS, client, this,
                    kHeaderId);
    m_filler.Create(std::string(), WS_CHILD, CRect(0, 0, 0, 0), this, kFillerId);
    m_scroll_bar.Create(std::string(), WS_CHILD | SBS_HORZ | SBS_BOTTOMALIGN, CRect(0, 0, 0, 0),
                        this, kScrollBarId);
    // Both headers take the tree's font, so header text matches the rows.
    m_tree.SetItemHeight(kItemHeight);
    m_header.SetFont(m_tree.GetFont());
    m_filler.SetFont(m_tree.GetFont());
    m_text_indent = kTextIndent;
    // The header height must be known before UpdateColumns lays out the children, because the tree
    // is placed below it.
    read_header_height();
    m_xoffset = 0;
    UpdateColumns();
}

void CColumnTreeCtrl::read_header_height() {
    CRect client;
    GetClientRect(&client);
    WINDOWPOS place;
    HDLAYOUT layout{&client, &place};
    // Asks the header how tall it wants to be within the client rectangle. If it does not answer,
    // the height is 0 and the tree starts at the top.
    m_header_height = m_header.Layout(&layout) ? place.cy : 0;
}

void CColumnTreeCtrl::ApplyFont(CFont* font, BOOL bRedraw) {
    // The headers receive a settings change before their new font, and their height is read again
    // afterwards, because a new font can change how tall the header is.
    m_tree.SetFont(font, bRedraw);
    for (CColumnTreeHeaderCtrl* header : {&m_header, &m_filler}) {
        header->SendMessage(WM_SETTINGCHANGE);
        header->SetFont(font, bRedraw);
    }
    read_header_height();
    UpdateLayout();
}

// ---- columns ----

int CColumnTreeCtrl::InsertColumn(int index, const std::string& title, int format, int width,
                                  int minimum_width, int) {
    // The per-column tables hold kMaxColumns entries.
    if (index < 0 || index >= kMaxColumns) {
        // Nothing changes for an index outside the per-column tables.
        return -1;
    }
    // Stored per column so that draw_row aligns that column's cell text the same way as its
    // header.
    m_column_formats[index] = format;
    // A copy is made because HDITEM takes a writable text pointer.
    std::string text = title;
    HDITEM item;
    item.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
    item.pszText = text.data();
    item.fmt = format;
    item.cxy = width;
    const int result = m_header.InsertItem(index, &item);
    m_minimum_widths[index] = minimum_width;
    m_header.SetColumnTitle(index, title);
    if (m_header.GetItemCount() > 0) {
        HDITEM filler;
        filler.mask = HDI_WIDTH | HDI_TEXT;
        char empty[] = "";
        filler.pszText = empty;
        // The second header's item is the vertical scroll bar's width plus 5 pixels. UpdateLayout
        // places this header over the scroll bar's strip.
        filler.cxy = GetSystemMetrics(SM_CXVSCROLL) + 5;
        m_filler.InsertItem(0, &filler);
    }
    UpdateColumns();
    return result;
}

BOOL CColumnTreeCtrl::DeleteColumn(int index) {
    // The second header's item is removed only when the last column goes.
    const BOOL result = m_header.DeleteItem(index);
    if (m_header.GetItemCount() == 0) {
        m_filler.DeleteItem(0);
    }
    UpdateColumns();
    return result;
}

// Columns past kMaxColumns still add to m_total_width but are not stored in the width table. A
// column whose width cannot be read is skipped and keeps its old stored width. Column 0's width is
// also passed to the tree.
void CColumnTreeCtrl::UpdateColumns() {
    m_total_width = 0;
    const int count = m_header.GetItemCount();
    for (int i = 0; i < count; ++i) {
        HDITEM item;
        item.mask = HDI_WIDTH;
        if (!m_header.GetItem(i, &item)) {
            continue;
        }
        if (i < kMaxColumns) {
            m_column_widths[i] = item.cxy;
        }
        m_total_width += item.cxy;
        if (i == 0) {
            m_tree.SetFirstColumnWidth(item.cxy);
        }
    }
    // The next HDN_ITEMCHANGING that OnNotify receives clears this flag and is refused.
    m_columns_updated = 1;
    UpdateLayout();
}

int CColumnTreeCtrl::GetColumnWidth(int column) const {
    return column >= 0 && column < kMaxColumns ? m_column_widths[column] : 0;
}

// Adds up the widths of the columns before this one. With widths 100, 80 and 60, column 2 starts
// at 180.
int CColumnTreeCtrl::GetColumnLeft(int column) const {
    int left = 0;
    for (int i = 0; i < column && i < kMaxColumns; ++i) {
        left += m_column_widths[i];
    }
    return left;
}

// Unequal ends of the tree's vertical range are the test for a visible vertical bar. Columns
// totalling 300 pixels with a 17-pixel bar give a content width of 317.
int CColumnTreeCtrl::content_width() const {
    int low = 0;
    int high = 0;
    m_tree.GetScrollRange(SB_VERT, &low, &high);
    return m_total_width + (low != high ? GetSystemMetrics(SM_CXVSCROLL) : 0);
}

// ---- layout and scrolling ----

void CColumnTreeCtrl::UpdateLayout() {
    // Does nothing until Initialize has made the tree.
    if (m_tree.GetSafeHwnd() == 0) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    const int cw = client.Width();
    const int ch = client.Height();
    const int sbw = GetSystemMetrics(SM_CXVSCROLL);
    const int sbh = GetSystemMetrics(SM_CYHSCROLL);
    int low = 0;
    int high = 0;
    m_tree.GetScrollRange(SB_VERT, &low, &high);
    const bool vbar = low != high;
    const int total = m_total_width + (vbar ? sbw : 0);
    // Limits the offset to the hidden part of the content. With total 500 and client width 400 the
    // offset is at most 100. When everything fits, total minus width is negative and the offset
    // becomes 0.
    m_xoffset = std::max(0, std::min(m_xoffset, total - cw));
    m_tree.SetHostOffset(m_xoffset);

    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = total;
    // The page is the client width and the range is the full content width, so the thumb shows the
    // visible share.
    info.nPage = static_cast<UINT>(std::max(0, cw));
    info.nPos = m_xoffset;
    m_scroll_bar.SetScrollInfo(&info, TRUE);
    // The position is read back from the scroll bar, which can adjust it. When everything fits,
    // nothing is shifted.
    const int xoff = cw < total ? m_scroll_bar.GetScrollPos() : 0;
    // The header and tree are widened by the offset and moved left by it, so the scrolled-away
    // part lies left of the client area. With width 400 and offset 100, the tree sits at -100 and
    // is 500 pixels wide.
    const int visible = cw + xoff;
    // The horizontal bar shows only when the content is wider than the client area and there is
    // height for both the bar and the header.
    const bool show_bar = cw < total && ch >= sbh + m_header_height;

    // The header stops short of the vertical bar's strip. The second header, placed on the next
    // line, covers that strip at the right edge.
    m_header.MoveWindow(-xoff, 0, visible - (vbar ? sbw : 0), m_header_height);
    m_filler.MoveWindow(cw - sbw, 0, sbw, m_header_height);
    // The tree is shortened by the bar's height only when the bar is shown.
    m_tree.MoveWindow(-xoff, m_header_height, visible, ch - m_header_height - (show_bar ? sbh : 0));
    // The bar is always placed, but it ends before the vertical bar's column and shows only when
    // needed.
    m_scroll_bar.MoveWindow(0, ch - sbh, cw - (vbar ? sbw : 0), sbh);
    m_scroll_bar.ShowWindow(show_bar ? SW_SHOW : SW_HIDE);
    m_filler.ShowWindow(vbar ? SW_SHOW : SW_HIDE);
    // The host repaints at once. This includes the corner that OnPaint fills.
    RedrawWindow(nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CColumnTreeCtrl::OnSize(UINT, int, int) { UpdateLayout(); }

// A line step is 15 pixels and a page step is the client width. Scroll codes not listed here, such
// as the end of a thumb drag, change nothing.
void CColumnTreeCtrl::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    CRect client;
    GetClientRect(&client);
    const int cw = client.Width();
    const int total = content_width();
    int offset = m_xoffset;
    switch (nSBCode) {
        case SB_LINELEFT: offset -= 15; break;
        case SB_LINERIGHT: offset += 15; break;
        case SB_PAGELEFT: offset -= cw; break;
        case SB_PAGERIGHT: offset += cw; break;
        case SB_THUMBTRACK: offset = static_cast<int>(nPos); break;
        case SB_LEFT: offset = 0; break;
        case SB_RIGHT: offset = total - cw; break;
        default: return;
    }
    // Uses the same limit as UpdateLayout, because content_width counts the vertical bar in the
    // same way.
    offset = std::max(0, std::min(offset, total - cw));
    if (offset != m_xoffset) {
        m_xoffset = offset;
        m_tree.SetHostOffset(offset);
        UpdateLayout();
    }
}

// The children cover the rest of the host. Only the square where the two scroll bars meet is
// painted, and only while the vertical bar is shown.
void CColumnTreeCtrl::OnPaint() {
    CPaintDC dc(this);
    int low = 0;
    int high = 0;
    m_tree.GetScrollRange(SB_VERT, &low, &high);
    if (low != high) {
        CRect client;
        GetClientRect(&client);
        const CRect corner(client.right - GetSystemMetrics(SM_CXVSCROLL),
                           client.bottom - GetSystemMetrics(SM_CYHSCROLL), client.right,
                           client.bottom);
        dc.FillSolidRect(&corner, GetSysColor(COLOR_BTNFACE));
    }
}

LRESULT CColumnTreeCtrl::OnEnable(WPARAM wParam, LPARAM) {
    // Passes the enabled state to each child that exists. draw_row checks the host's own state to
    // pick its background colour.
    CWnd* parts[] = {&m_header, &m_filler, &m_tree, &m_scroll_bar};
    for (CWnd* part : parts) {
        if (part->GetSafeHwnd() != 0) {
            part->EnableWindow(wParam != 0 ? TRUE : FALSE);
        }
    }
    return 0;
}

LRESULT CColumnTreeCtrl::OnSettingChange(WPARAM wParam, LPARAM lParam) {
    CWnd* children[] = {&m_tree, &m_scroll_bar, &m_header, &m_filler};
    for (CWnd* child : children) {
        child->SendMessage(WM_SETTINGCHANGE, wParam, lParam);
    }
    // After the settings change the headers take the stock GUI font, not the tree's font, so their
    // height is read again.
    auto* gui_font = static_cast<CFont*>(GetStockObject(DEFAULT_GUI_FONT));
    m_header.SetFont(gui_font);
    m_filler.SetFont(gui_font);
    read_header_height();
    UpdateLayout();
    return 0;
}

LRESULT CColumnTreeCtrl::OnCancelMode(WPARAM, LPARAM) {
    // Passed to every child so that any drag or capture held by one of them ends.
    CWnd* children[] = {&m_header, &m_filler, &m_tree, &m_scroll_bar};
    for (CWnd* child : children) {
        child->SendMessage(WM_CANCELMODE);
    }
    return 0;
}

void CColumnTreeCtrl::SetTreeBackground(const tree_background& background) {
    m_tree.SetBackground(background);
}

// ---- notifications ----

BOOL CColumnTreeCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header == nullptr) {
        return FALSE;
    }
    // The tree's custom draw is handled here in full and is not passed to the parent.
    if (header->idFrom == kTreeId && header->code == NM_CUSTOMDRAW) {
        OnTreeCustomDraw(header, pResult);
        return TRUE;
    }
    if (header->idFrom == kHeaderId) {
        auto* nm = reinterpret_cast<NMHEADER*>(lParam);
        switch (header->code) {
            // A result of 1 refuses the change. The next request after UpdateColumns is refused
            // once. A width below the column's minimum is also refused: with a minimum of 40,
            // dragging to 35 leaves the column as it was. Only the first kMaxColumns columns are
            // checked.
            case HDN_ITEMCHANGING:
                *pResult = 0;
                if (m_columns_updated) {
                    // The change that re-read the widths answers for this request.
                    m_columns_updated = 0;
                    *pResult = 1;
                } else if (nm->pitem != nullptr && (nm->pitem->mask & HDI_WIDTH) &&
                           nm->iItem >= 0 && nm->iItem < kMaxColumns &&
                           nm->pitem->cxy < m_minimum_widths[nm->iItem]) {
                    *pResult = 1;
                }
                return TRUE;
            case HDN_ITEMCHANGED:
                // Widths are read again and the tree is repainted, so the cell text moves to the
                // new column borders.
                UpdateColumns();
                m_tree.Invalidate();
                *pResult = 0;
                return TRUE;
            case HDN_ITEMCLICK:
                // Header clicks reach the parent as WM_COLUMNTREE_HEADERCLICK with the original
                // parameters, not as WM_NOTIFY.
                if (CWnd* parent = GetParent()) {
                    parent->SendMessage(WM_COLUMNTREE_HEADERCLICK, wParam, lParam);
                }
                *pResult = 0;
                return TRUE;
            default: break;
        }
    }
    if (header->idFrom == kTreeId) {
        if (header->code == TVN_ITEMEXPANDING) {
            Invalidate();
        } else if (header->code == TVN_ITEMEXPANDED) {
            // Expanding can show or hide the tree's vertical bar, which changes the content width
            // and the second header, so the layout is redone.
            UpdateLayout();
        }
    }
    // Passed on as the host's own notification.
    header->hwndFrom = GetSafeHwnd();
    // The notification structure is changed in place, so the parent sees it as coming from this
    // control's id. The parent's reply becomes the result.
    header->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    CWnd* parent = GetParent();
    *pResult = parent != nullptr ? parent->SendMessage(WM_NOTIFY, header->idFrom, lParam) : 0;
    return TRUE;
}

// ---- items ----

std::string CColumnTreeCtrl::GetItemText(HTREEITEM item, int column) {
    // Returns an empty string for a negative column or one past the row's fields.
    const std::vector<std::string> fields = split_fields(m_tree.GetItemText(item));
    return column >= 0 && column < static_cast<int>(fields.size())
               ? fields[static_cast<size_t>(column)]
               : std::string();
}

void CColumnTreeCtrl::SetItemText(HTREEITEM item, int column, const std::string& text) {
    // The row is read and written back in one call on the user-interface thread, where every
    // change of the tree runs: two threads writing other columns of one row never lose one.
    OnUiThread(
        [&](CWnd&) {
            // Writes one field per header column, each followed by a tab. Missing fields become
            // empty and a column at or past the header count is dropped. With row "a\tb\t", three
            // columns and column 2 set to "c", the row becomes "a\tb\tc\t".
            const std::vector<std::string> fields = split_fields(m_tree.GetItemText(item));
            const int count = m_header.GetItemCount();
            std::string joined;
            for (int i = 0; i < count; ++i) {
                if (i == column) {
                    joined += text;
                } else if (i < static_cast<int>(fields.size())) {
                    joined += fields[static_cast<size_t>(i)];
                }
                joined += '\t';
            }
            return m_tree.SetItemText(item, joined);
        },
        FALSE);
}

HTREEITEM CColumnTreeCtrl::HitTestCell(column_tree_hit_info* info, BOOL adjust) {
    if (info == nullptr) {
        return nullptr;
    }
    // x moves from host coordinates into content coordinates by the scroll offset. With adjust, y
    // moves below the header and info receives the converted point.
    CPoint point(info->x + m_xoffset, info->y);
    if (adjust) {
        point.y -= m_header_height;
        info->x = point.x;
        info->y = point.y;
    }
    TVHITTESTINFO hit;
    hit.pt = point;
    info->item = m_tree.HitTest(&hit);
    info->flags = hit.flags;
    info->column = 0;
    // Hits that are not on a label or to its right keep the tree's flags and column 0.
    if (!(hit.flags & (TVHT_ONITEMLABEL | TVHT_ONITEMRIGHT))) {
        return info->item;
    }
    const int count = std::min(m_header.GetItemCount(), kMaxColumns);
    int left = 0;
    for (int column = 0; column < count; ++column) {
        const int right = left + m_column_widths[column];
        // Both borders are inclusive, so a point on a border goes to the left column. With widths
        // 100 and 80, x = 100 is column 0 and x = 101 is column 1. Past every column, the hit is
        // cleared to nowhere.
        if (point.x >= left && point.x <= right) {
            info->column = column;
            info->flags = TVHT_ONITEMLABEL;
            return info->item;
        }
        left = right;
    }
    info->item = nullptr;
    info->flags = TVHT_NOWHERE;
    return nullptr;
}

HTREEITEM CColumnTreeCtrl::HitTest(int x, int y, UINT* flags) {
    column_tree_hit_info info;
    info.x = x;
    info.y = y;
    // Takes coordinates in the host's client area and converts them for the tree.
    HTREEITEM item = HitTestCell(&info, TRUE);
    if (flags != nullptr) {
        *flags = info.flags;
    }
    return item;
}

// ---- button cells ----

void CColumnTreeCtrl::SetButtonCell(HTREEITEM item, int column, BOOL is_button) {
    CSingleLock hold(&m_cell_lock, true);
    // Creates the row and cell entries if they are missing.
    m_cells[item][column].is_button = is_button ? 1 : 0;
}

bool CColumnTreeCtrl::IsButtonCell(HTREEITEM item, int column) {
    CSingleLock hold(&m_cell_lock, true);
    const auto row = m_cells.find(item);
    // Answers from whether the cell has an entry at all. draw_row uses the same test to draw a
    // cell as a button.
    return row != m_cells.end() && row->second.count(column) != 0;
}

tree_cell_state CColumnTreeCtrl::GetCellState(HTREEITEM item, int column) {
    CSingleLock hold(&m_cell_lock, true);
    const auto row = m_cells.find(item);
    if (row == m_cells.end()) {
        // A cell with no entry reports a default state.
        return tree_cell_state{};
    }
    const auto cell = row->second.find(column);
    return cell != row->second.end() ? cell->second : tree_cell_state{};
}

void CColumnTreeCtrl::SetCellPressed(HTREEITEM item, int column, BOOL pressed) {
    CSingleLock hold(&m_cell_lock, true);
    const auto row = m_cells.find(item);
    if (row == m_cells.end()) {
        return;
    }
    const auto cell = row->second.find(column);
    // Only an existing button cell takes the pressed state. Releasing it also clears hot.
    if (cell == row->second.end() || !cell->second.is_button) {
        return;
    }
    cell->second.pressed = pressed ? 1 : 0;
    if (!pressed) {
        cell->second.hot = 0;
    }
}

void CColumnTreeCtrl::SetCellHot(HTREEITEM item, int column, BOOL hot) {
    CSingleLock hold(&m_cell_lock, true);
    if (hot) {
        const auto row = m_cells.find(item);
        if (row != m_cells.end()) {
            const auto cell = row->second.find(column);
            if (cell != row->second.end() && cell->second.is_button) {
                cell->second.hot = 1;
            }
        }
        return;
    }
    // Clearing walks each row's cells in order and stops within a row at its first cell not marked
    // as a button.
    for (auto& [row_item, cells] : m_cells) {
        for (auto& [cell_column, state] : cells) {
            if (!state.is_button) {
                break;
            }
            state.hot = 0;
        }
    }
}

// The same rectangle draw_row gives a button cell, so tracking matches what is drawn. It is empty
// when the tree gives no rectangle for the item.
CRect CColumnTreeCtrl::button_rect(HTREEITEM item, int column) {
    CRect label;
    if (!m_tree.GetItemRect(item, &label, TRUE)) {
        return CRect();
    }
    const int left = GetColumnLeft(column);
    return CRect(left + kButtonInset, label.top + 1, left + GetColumnWidth(column) - kButtonInset,
                 label.bottom - 1);
}

void CColumnTreeCtrl::redraw_row(HTREEITEM item) {
    // Only the row is repainted: its text stays as the last writer left it.
    CRect row;
    if (m_tree.GetItemRect(item, &row, FALSE)) {
        m_tree.InvalidateRect(&row, FALSE);
    }
}

// Every hot flag is cleared first, then the cell under the point is made hot if it is a button.
// The lock is not held while the tree is asked for the item's rectangle. Rows are repainted after
// every lock is released. Returns whether the point is on the cell's button.
bool CColumnTreeCtrl::TrackButtonCell(CPoint point, HTREEITEM item, int column) {
    std::vector<HTREEITEM> repaint;
    bool has_state = false;
    {
        CSingleLock hold(&m_cell_lock, true);
        for (auto& [row_item, cells] : m_cells) {
            for (auto& [cell_column, state] : cells) {
                if (state.hot) {
                    state.hot = 0;
                    repaint.push_back(row_item);
                }
            }
        }
        const auto row = m_cells.find(item);
        has_state = row != m_cells.end() && row->second.count(column) != 0;
    }
    bool inside = false;
    if (has_state) {
        inside = button_rect(item, column).PtInRect(point);
        if (inside) {
            CSingleLock hold(&m_cell_lock, true);
            const auto row = m_cells.find(item);
            if (row != m_cells.end()) {
                const auto cell = row->second.find(column);
                if (cell != row->second.end() && cell->second.is_button) {
                    cell->second.hot = 1;
                    repaint.push_back(item);
                }
            }
        }
    }
    for (HTREEITEM changed : repaint) {
        redraw_row(changed);
    }
    return inside;
}

void CColumnTreeCtrl::DeleteChildItems(HTREEITEM item, BOOL delete_self) {
    // The children go in one step, each with its cells while its handle still names it: a
    // refill removes thousands of rows, which one at a time would cost the view a change and
    // the caller a round trip each.
    m_tree.DeleteChildItems(item, [this](HTREEITEM child) {
        // Called for each child while its handle is still valid, so its cell entries go before the
        // handle can name another item.
        CSingleLock hold(&m_cell_lock, true);
        m_cells.erase(child);
    });
    if (delete_self) {
        {
            // The item's own cells go with it: a later item at the same place starts clean.
            CSingleLock hold(&m_cell_lock, true);
            m_cells.erase(item);
        }
        m_tree.DeleteItem(item);
    }
}

// Counts rows that have at least one cell entry.
size_t CColumnTreeCtrl::CellRowCount() {
    CSingleLock hold(&m_cell_lock, true);
    return m_cells.size();
}

// ---- row drawing ----

void CColumnTreeCtrl::OnTreeCustomDraw(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(pNMHDR);
    switch (draw->nmcd.dwDrawStage) {
        // Asks for a notice per item, then for each item's post-paint stage. draw_row then draws
        // over the row the tree has already painted.
        case CDDS_PREPAINT: *pResult = CDRF_NOTIFYITEMDRAW; break;
        case CDDS_ITEMPREPAINT: *pResult = CDRF_NOTIFYPOSTPAINT; break;
        case CDDS_ITEMPOSTPAINT:
            draw_row(*draw);
            *pResult = CDRF_DODEFAULT;
            break;
        default: *pResult = CDRF_DODEFAULT; break;
    }
}

void CColumnTreeCtrl::draw_row(NMTVCUSTOMDRAW& draw) {
    const CRect row = draw.nmcd.rc;
    CDC* dc = CDC::FromHandle(draw.nmcd.hdc);
    auto* item = reinterpret_cast<HTREEITEM>(draw.nmcd.dwItemSpec);
    CRect label;
    // Nothing is drawn for an empty row, a missing DC or an item the tree gives no label rectangle
    // for.
    if (row.IsRectEmpty() || dc == nullptr || !m_tree.GetItemRect(item, &label, TRUE)) {
        return;
    }
    const bool enabled = IsWindowEnabled() != FALSE;
    // Starts as the tree's text background for the row. A background equal to the window colour
    // counts as not selected.
    COLORREF highlight = draw.clrTextBk;
    const COLORREF window = GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
    const int columns = std::min(m_header.GetItemCount(), kMaxColumns);

    CRect edge = row;
    int x = 0;
    // Draws a sunken line one pixel left of each column's right border, then a bottom line out to
    // the last border. With widths 100 and 80, the lines are at 99 and 179.
    for (int i = 0; i < columns; ++i) {
        x += m_column_widths[i];
        edge.right = x - 1;
        dc->DrawEdge(&edge, BDR_SUNKENINNER, BF_RIGHT);
    }
    dc->DrawEdge(&edge, BDR_SUNKENINNER, BF_BOTTOM);

    const std::vector<std::string> fields = split_fields(m_tree.GetItemText(item));
    const std::string& first = fields.front();
    CRect measure(0, 0, 0, 0);
    dc->DrawText(first, &measure, DT_CALCRECT | DT_NOPREFIX);
    // The label is the first field's measured width plus 4, capped at 4 pixels short of column 0's
    // border. If the label starts past that cap, its width is negative and the row is drawn
    // without highlight. For example, with label.left 120 and column width 100, the right edge
    // becomes 96.
    label.right = std::min(label.left + measure.Width() + 4, m_column_widths[0] - 4);
    if (label.Width() < 0) {
        highlight = window;
    }
    const DWORD style = m_tree.GetStyle();
    const bool full_row = (style & TVS_FULLROWSELECT) != 0;
    if (highlight != window) {
        CRect selection = label;
        if (full_row) {
            // With full-row select, the highlight runs to the end of the last column.
            selection.right = m_total_width;
        }
        dc->FillSolidRect(&selection, highlight);
        if (draw.nmcd.uItemState & CDIS_FOCUS) {
            dc->DrawFocusRect(&selection);
        }
    }
    CFont* normal_font = dc->GetCurrentFont();
    CFont underlined;
    // With track-select and any item state set, the row is drawn in an underlined copy of the DC's
    // current font.
    if ((style & TVS_TRACKSELECT) && draw.nmcd.uItemState != 0 && normal_font != nullptr) {
        LOGFONT lf;
        normal_font->GetLogFont(&lf);
        lf.lfUnderline = 1;
        underlined.CreateFontIndirect(&lf);
        dc->SelectObject(&underlined);
    }
    CRect first_text(label.left - 2, label.top - 1, label.right + 2, label.bottom + 1);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(draw.clrText);
    dc->DrawText(first, &first_text,
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);

    // Other cells use the menu text colour. When the control is disabled or uses full-row select,
    // they follow the row's text colour instead.
    const COLORREF cell_color = enabled && !full_row ? GetSysColor(COLOR_MENUTEXT) : draw.clrText;
    // Without full-row select the underline ends after the first column. With it, the underline
    // lasts until the original font is put back at the end.
    if (underlined.is_created() && !full_row) {
        dc->SelectObject(normal_font);
    }
    x = m_column_widths[0];
    // Columns past the row's fields are not drawn.
    for (int column = 1; column < columns && column < static_cast<int>(fields.size()); ++column) {
        const int width = m_column_widths[column];
        const CRect cell(x + 1 + m_text_indent, label.top + 1, x + width - 1 - 2, label.bottom - 1);
        const int left = x;
        x += width;
        // x is in content coordinates. Cells with no room or starting left of 0 are skipped, but x
        // has already moved past them.
        if (cell.IsRectEmpty() || cell.left < 0) {
            continue;
        }
        const std::string& text = fields[static_cast<size_t>(column)];
        bool button = false;
        tree_cell_state state;
        {
            // The state is copied under the lock, so drawing happens without holding it.
            CSingleLock hold(&m_cell_lock, true);
            const auto found = m_cells.find(item);
            if (found != m_cells.end()) {
                const auto cell_state = found->second.find(column);
                button = cell_state != found->second.end();
                if (button) {
                    state = cell_state->second;
                }
            }
        }
        if (button) {
            const CRect rect(left + kButtonInset, label.top + 1, left + width - kButtonInset,
                             label.bottom - 1);
            draw_button_cell(*dc, text, rect, state);
            continue;
        }
        dc->SetTextColor(cell_color);
        CRect area = cell;
        dc->DrawText(text, &area,
                     align_format(m_column_formats[column]) | DT_VCENTER | DT_SINGLELINE |
                         DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    if (underlined.is_created()) {
        dc->SelectObject(normal_font);
    }
}

void CColumnTreeCtrl::draw_button_cell(CDC& dc, const std::string& text, const CRect& button,
                                       const tree_cell_state& state) {
    // The hot picture is used when the cell is hot. Either picture is stretched to fill the
    // button, and the source DC's old bitmap is put back before the DC goes.
    CBitmap& picture = m_button_bitmaps[state.hot ? 1 : 0];
    BITMAP size;
    if (picture.is_created() && picture.GetBitmap(&size)) {
        CDC source;
        source.CreateCompatibleDC(&dc);
        CBitmap* old = source.SelectObject(&picture);
        dc.StretchBlt(button.left, button.top, button.Width(), button.Height(), &source, 0, 0,
                      size.bmWidth, size.bmHeight, SRCCOPY);
        source.SelectObject(old);
    }
    dc.SetTextColor(RGB(0, 0, 0));
    // A font's height may be given negative (the character height): either way it is the
    // text's height in pixels that centres it.
    LOGFONT lf;
    CFont* font = dc.GetCurrentFont();
    const int font_height =
        font != nullptr && font->GetLogFont(&lf) ? std::abs(static_cast<int>(lf.lfHeight)) : 0;
    CRect area = button;
    // Moves the text down by half the spare height. A 22-pixel button with a 12-pixel font moves
    // it down 5 pixels.
    area.top += (button.Height() - font_height) / 2;
    // Text equal to kCancelText is centred. Any other text is right-aligned, with another
    // kButtonInset of space on the right.
    if (text == kCancelText) {
        dc.DrawText(text, &area, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    } else {
        area.right -= kButtonInset;
        dc.DrawText(text, &area, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
    }
}
