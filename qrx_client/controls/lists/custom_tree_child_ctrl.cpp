/*
 * Paints a tree control entirely by itself and routes its mouse input to the CColumnTreeCtrl that
 * hosts it. OnPaint keeps a client-sized off-screen bitmap. paint_rows fills the background and an
 * optional picture, then for each visible row sends the NM_CUSTOMDRAW stages to the parent and
 * paints the tree part clipped to the first column; the host draws the columns on the same DC.
 * Mouse moves and presses go through the host's cell hit test, which marks button cells hot or
 * pressed, before any default tree handling. Key, wheel and scroll input invalidate the whole tree
 * so that every row is repainted.
 */
#include "qrx_client/controls/lists/custom_tree_child_ctrl.h"

#include <QWidget>
#include <algorithm>

#include "platform/gdi/dc.h"
#include "platform/gdi/sys_colors.h"
#include "platform/gdi/window_dc.h"
#include "platform/ui/controls/control_notify.h"
#include "platform/ui/desktop/cursor.h"
#include "qrx_client/controls/lists/column_tree_ctrl.h"

using namespace ui;

namespace {

// The expand glyphs: plus (collapsed) then minus (expanded), 9 x 9 each, on magenta.
constexpr UINT kGlyphBitmap = 147;
constexpr int kGlyphSize = 9;
constexpr COLORREF kGlyphMask = RGB(255, 0, 255);
constexpr COLORREF kLineColor = RGB(128, 128, 128);

}  // namespace

BEGIN_MESSAGE_MAP(CCustomTreeChildCtrl, CTreeCtrl)
ON_WM_PAINT()
ON_MESSAGE(WM_ERASEBKGND, &CCustomTreeChildCtrl::OnEraseBkgnd)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
ON_WM_MOUSEWHEEL()
ON_MESSAGE(WM_VSCROLL, &CCustomTreeChildCtrl::OnVScroll)
ON_WM_TIMER()
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CCustomTreeChildCtrl::OnReflectedCustomDraw)
END_MESSAGE_MAP()

CCustomTreeChildCtrl::CCustomTreeChildCtrl() = default;
CCustomTreeChildCtrl::~CCustomTreeChildCtrl() { DestroyInDestructor(); }

void CCustomTreeChildCtrl::PreSubclassWindow() {
    CTreeCtrl::PreSubclassWindow();
    // The tree paints every pixel itself, so a repaint of it needs nothing behind it painted
    // first. Otherwise its page would repaint too, and the page's background handler, which
    // invalidates the tree, would keep the two repainting each other for ever.
    GetQWidget()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The glyph list is filled only when both creation and loading succeed. paint_tree_part draws
    // glyphs only when the list holds exactly two images, so a failed load just leaves out the
    // expand buttons.
    CBitmap glyphs;
    if (m_glyphs.Create(kGlyphSize, kGlyphSize, ILC_COLOR32 | ILC_MASK, 2, 0) &&
        glyphs.LoadBitmap(kGlyphBitmap)) {
        m_glyphs.Add(&glyphs, kGlyphMask);
    }
}

CColumnTreeCtrl* CCustomTreeChildCtrl::host() const {
    // Null when the parent is not a CColumnTreeCtrl; track then reports no button.
    return dynamic_cast<CColumnTreeCtrl*>(GetParent());
}

void CCustomTreeChildCtrl::SetBackground(const tree_background& background) {
    m_background = background;
    Invalidate();
}

// ---- painting ----

void CCustomTreeChildCtrl::OnPaint() {
    CPaintDC dc(this);
    if (!IsWindowVisible()) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    BITMAP buffer_size;
    // The buffer is remade only when it is missing or its size differs from the client's, so
    // repeated paints at one size reuse it.
    if (!m_buffer.is_created() || !m_buffer.GetBitmap(&buffer_size) ||
        buffer_size.bmWidth != client.Width() || buffer_size.bmHeight != client.Height()) {
        m_buffer.DeleteObject();
        m_buffer.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
    }
    // Only what the paint covers is drawn and shown: a quote changes a few rows, and the rest
    // of the buffer, stale or not, never reaches the screen.
    const RECT& painted = dc.m_ps.rcPaint;
    // The paint rectangle clipped to the client; when they don't overlap nothing is drawn or
    // copied.
    const CRect covered(std::max(client.left, painted.left), std::max(client.top, painted.top),
                        std::min(client.right, painted.right),
                        std::min(client.bottom, painted.bottom));
    if (covered.IsRectEmpty()) {
        return;
    }
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    CBitmap* old_bitmap = memory.SelectObject(&m_buffer);
    // The predicate asks the screen DC, which holds the update region, whether a row needs
    // drawing; rows outside it keep their old buffer contents.
    paint_rows(memory, client, covered,
               [&dc](const CRect& row) { return dc.RectVisible(&row) != FALSE; });
    // The covered rectangle is copied from the same position in the buffer to the window.
    dc.BitBlt(covered.left, covered.top, covered.Width(), covered.Height(), &memory, covered.left,
              covered.top, SRCCOPY);
    memory.SelectObject(old_bitmap);
}

void CCustomTreeChildCtrl::paint_rows(CDC& dc, const CRect& client, const CRect& covered,
                                      const std::function<bool(const CRect&)>& shows) {
    const bool enabled = IsWindowEnabled() != FALSE;
    // A disabled tree is filled with the button-face colour and shows no background picture.
    const COLORREF fill = enabled ? dc.GetBkColor() : GetSysColor(COLOR_BTNFACE);
    dc.FillSolidRect(&covered, fill);
    if (enabled && m_background.bitmap != nullptr && m_background.bitmap->is_created()) {
        CDC source;
        source.CreateCompatibleDC(&dc);
        BITMAP size;
        m_background.bitmap->GetBitmap(&size);
        CBitmap* old = source.SelectObject(m_background.bitmap);
        // The picture is copied at full size, not scaled. For example, with a 600-pixel-wide
        // client and x_percent 25, its left edge is at 150.
        dc.BitBlt(client.Width() * m_background.x_percent / 100,
                  client.Height() * m_background.y_percent / 100, size.bmWidth, size.bmHeight,
                  &source, 0, 0, SRCCOPY);
        source.SelectObject(old);
    }

    // The parent's answer to this pre-paint stage decides whether a post-erase stage and the
    // per-item stages are sent.
    NMTVCUSTOMDRAW prepaint;
    prepaint.nmcd.dwDrawStage = CDDS_PREPAINT;
    prepaint.nmcd.hdc = dc.GetSafeHdc();
    prepaint.nmcd.rc = client;
    const LRESULT answer = notify_parent(*this, prepaint.nmcd.hdr, NM_CUSTOMDRAW);
    if (answer & CDRF_NOTIFYPOSTERASE) {
        NMTVCUSTOMDRAW erased = prepaint;
        erased.nmcd.dwDrawStage = CDDS_POSTERASE;
        notify_parent(*this, erased.nmcd.hdr, NM_CUSTOMDRAW);
    }

    CFont* font = GetFont();
    dc.SelectObject(font != nullptr ? font : static_cast<CFont*>(GetStockObject(DEFAULT_GUI_FONT)));
    const bool focused = GetFocus() == this;
    const DWORD style = GetStyle();
    // Visible items are walked from top to bottom. The walk stops at a row whose rectangles can't
    // be read, or at the first row starting below the covered area, since later rows lie lower
    // still.
    for (HTREEITEM item = GetFirstVisibleItem(); item != nullptr; item = GetNextVisibleItem(item)) {
        CRect row;
        CRect label;
        if (!GetItemRect(item, &row, FALSE) || !GetItemRect(item, &label, TRUE)) {
            break;
        }
        if (row.top >= covered.bottom) {
            break;
        }
        if (!shows(row)) {
            continue;
        }
        const bool selected = GetItemState(item, TVIS_SELECTED) != 0;
        NMTVCUSTOMDRAW draw;
        draw.nmcd.hdc = dc.GetSafeHdc();
        draw.nmcd.rc = row;
        draw.nmcd.dwItemSpec = reinterpret_cast<UINT_PTR>(item);
        draw.nmcd.lItemlParam = static_cast<LPARAM>(GetItemData(item));
        // Three colour schemes: a disabled tree uses grey text; a focused tree gives selected rows
        // highlight colours; an unfocused tree marks selected rows only with TVS_SHOWSELALWAYS, in
        // the inactive-border colour.
        if (!enabled) {
            draw.clrText = GetSysColor(COLOR_GRAYTEXT);
            draw.clrTextBk = selected ? GetSysColor(COLOR_BTNSHADOW) : fill;
        } else if (focused) {
            draw.clrText = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
            draw.clrTextBk = selected ? GetSysColor(COLOR_HIGHLIGHT) : fill;
            if (selected) {
                draw.nmcd.uItemState |= CDIS_FOCUS;
            }
        } else {
            draw.clrText = GetSysColor(COLOR_MENUTEXT);
            draw.clrTextBk =
                selected && (style & TVS_SHOWSELALWAYS) ? GetSysColor(COLOR_INACTIVEBORDER) : fill;
        }
        if (selected) {
            draw.nmcd.uItemState |= CDIS_SELECTED;
        }
        // The tree part is clipped at x = m_first_column_width. The clip is removed again before
        // the post-paint stage, so the host can draw across all the columns.
        dc.IntersectClipRect(row.left, row.top, m_first_column_width, row.bottom);
        LRESULT item_answer = CDRF_DODEFAULT;
        if (answer & CDRF_NOTIFYITEMDRAW) {
            draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
            item_answer = notify_parent(*this, draw.nmcd.hdr, NM_CUSTOMDRAW);
        }
        if (!(answer & CDRF_SKIPDEFAULT)) {
            paint_tree_part(dc, item, row, label);
        }
        dc.SelectClipRgn(nullptr);
        // Here the host paints the row's columns, when its item answer asked for post-paint.
        if (item_answer & CDRF_NOTIFYPOSTPAINT) {
            draw.nmcd.dwDrawStage = CDDS_ITEMPOSTPAINT;
            notify_parent(*this, draw.nmcd.hdr, NM_CUSTOMDRAW);
        }
    }
}

void CCustomTreeChildCtrl::paint_tree_part(CDC& dc, HTREEITEM item, const CRect& row,
                                           const CRect& label) {
    const int centre = (row.top + row.bottom) / 2;
    // x starts 3 pixels left of the label and moves further left by the width of the item's
    // picture. Lines and the glyph are placed from there.
    int x = label.left - 3;
    if (CImageList* images = GetImageList(TVSIL_NORMAL)) {
        int image = 0;
        int selected_image = 0;
        GetItemImage(item, image, selected_image);
        // A selected item shows its selected image.
        const int shown = GetItemState(item, TVIS_SELECTED) ? selected_image : image;
        IMAGEINFO info;
        if (images->GetImageInfo(shown, &info)) {
            const CRect picture(info.rcImage);
            x -= picture.Width();
            images->Draw(&dc, shown, POINT{x, centre - picture.Height() / 2}, ILD_TRANSPARENT);
        }
    }
    const DWORD style = GetStyle();
    if (style & TVS_HASLINES) {
        paint_lines(dc, item, row, x);
    }
    if ((style & TVS_HASBUTTONS) && ItemHasChildren(item) && m_glyphs.GetImageCount() == 2) {
        // Glyph 0 (plus) when collapsed, glyph 1 (minus) when expanded. It is drawn 6 pixels left
        // of x, with its top 4 pixels above the row centre.
        const int glyph = GetItemState(item, TVIS_EXPANDED) ? 1 : 0;
        m_glyphs.Draw(&dc, glyph, POINT{x - 6, centre - 4}, ILD_TRANSPARENT);
    }
}

// Dotted connector lines: from the item's centre leftwards to its level's stem, the stem
// down to the next sibling, and the stems of the ancestors that have siblings below.
void CCustomTreeChildCtrl::paint_lines(CDC& dc, HTREEITEM item, const CRect& row, int x) {
    const int centre = (row.top + row.bottom) / 2;
    // The stem is 2 pixels left of x, so the horizontal dotted part is a single dot at the stem.
    const int stem = x - 2;
    for (int px = stem; px < x; px += 2) {
        dc.SetPixel(px, centre, kLineColor);
    }
    const bool has_next = GetNextSiblingItem(item) != nullptr;
    const bool has_prev = GetPrevSiblingItem(item) != nullptr || GetParentItem(item) != nullptr;
    // The stem starts at the row top when something lies above (a previous sibling or a parent),
    // otherwise at the centre. It runs to the row bottom when a next sibling follows, otherwise it
    // stops at the centre.
    for (int py = has_prev ? row.top : centre; py < (has_next ? row.bottom : centre + 1); py += 2) {
        dc.SetPixel(stem, py, kLineColor);
    }
    // Each ancestor's stem lies one indent further left. With indent 19 and the stem at 40, the
    // ancestor stems are at 21 and 2, and the walk stops when the next stem, -17, would be
    // negative.
    const int step = static_cast<int>(GetIndent());
    int ancestor_stem = stem - step;
    for (HTREEITEM up = GetParentItem(item); up != nullptr && ancestor_stem >= 0;
         up = GetParentItem(up), ancestor_stem -= step) {
        if (GetNextSiblingItem(up) != nullptr) {
            for (int py = row.top; py < row.bottom; py += 2) {
                dc.SetPixel(ancestor_stem, py, kLineColor);
            }
        }
    }
}

// ---- input ----

bool CCustomTreeChildCtrl::track(CPoint point, HTREEITEM* item, int* column) {
    CColumnTreeCtrl* owner = host();
    if (owner == nullptr) {
        return false;
    }
    // The host's hit test takes its own coordinates.
    column_tree_hit_info info;
    // The point is moved into host coordinates: the host offset is undone and the header height
    // added. With adjust set, HitTestCell writes tree coordinates back for TrackButtonCell.
    info.x = point.x - m_host_offset;
    info.y = point.y + owner->GetHeaderHeight();
    owner->HitTestCell(&info, TRUE);
    *item = info.item;
    *column = info.column;
    return owner->TrackButtonCell(CPoint(info.x, info.y), info.item, info.column);
}

bool CCustomTreeChildCtrl::on_item(CPoint point, HTREEITEM* item) {
    TVHITTESTINFO hit;
    hit.pt = point;
    *item = HitTest(&hit);
    if (*item == nullptr) {
        return false;
    }
    // A point on the icon, the expand button or the state icon counts as on the item at once.
    if (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMBUTTON | TVHT_ONITEMSTATEICON)) {
        return true;
    }
    CRect label;
    if (!GetItemRect(*item, &label, TRUE)) {
        return false;
    }
    // With full-row select the label rectangle is stretched to the client's right edge.
    if (GetStyle() & TVS_FULLROWSELECT) {
        CRect client;
        GetClientRect(&client);
        label.right = client.right;
        return label.PtInRect(point);
    }
    if (!(hit.flags & TVHT_ONITEMLABEL)) {
        return false;
    }
    // Otherwise only the first field counts: the text up to the first tab, measured in the tree's
    // font, plus 6 pixels. A label point further right returns false.
    std::string first = GetItemText(*item);
    first = first.substr(0, first.find('\t'));
    CClientDC dc(this);
    CFont* font = GetFont();
    dc.SelectObject(font != nullptr ? font : static_cast<CFont*>(GetStockObject(DEFAULT_GUI_FONT)));
    return point.x <= label.left + dc.GetTextExtent(first).cx + 6;
}

void CCustomTreeChildCtrl::OnMouseMove(UINT, CPoint point) {
    HTREEITEM cell_item = nullptr;
    int column = 0;
    const bool on_button = track(point, &cell_item, &column);
    // The cursor is set on every move: a hand over a button cell, the arrow elsewhere.
    SetCursor(LoadCursor(nullptr, on_button ? IDC_HAND : IDC_ARROW));
    HTREEITEM item = nullptr;
    // The default handling runs only when the point is on an item.
    if (on_item(point, &item)) {
        Default();
    }
}

void CCustomTreeChildCtrl::press_button_at(CPoint point, BOOL pressed) {
    HTREEITEM cell_item = nullptr;
    int column = 0;
    // The pressed state changes only when the point is inside a button rectangle.
    if (track(point, &cell_item, &column)) {
        if (CColumnTreeCtrl* owner = host()) {
            owner->SetCellPressed(cell_item, column, pressed);
        }
    }
}

bool CCustomTreeChildCtrl::cut_off_at_bottom(HTREEITEM item) const {
    CRect row;
    CRect client;
    GetItemRect(item, &row, FALSE);
    GetClientRect(&client);
    return row.bottom > client.bottom;
}

void CCustomTreeChildCtrl::OnLButtonDown(UINT, CPoint point) {
    HTREEITEM item = nullptr;
    // A click off every item only takes the focus. The default click handling doesn't run, so the
    // selection stays as it is.
    if (!on_item(point, &item)) {
        SetFocus();
        return;
    }
    // The button cell is marked pressed before the row is selected.
    press_button_at(point, TRUE);
    if (cut_off_at_bottom(item)) {
        // A row cut off at the bottom comes into view first; it is not clicked yet.
        Invalidate();
        EnsureVisible(item);
        SelectItem(item);
        return;
    }
    SelectItem(item);
    Default();
}

void CCustomTreeChildCtrl::OnLButtonUp(UINT, CPoint point) {
    press_button_at(point, FALSE);
    Default();
}

void CCustomTreeChildCtrl::OnLButtonDblClk(UINT, CPoint point) {
    HTREEITEM item = nullptr;
    if (!on_item(point, &item)) {
        SetFocus();
        return;
    }
    // On a row cut off at the bottom, a double click repaints the tree and doesn't select the row,
    // but the default handling still runs.
    if (cut_off_at_bottom(item)) {
        Invalidate();
    } else {
        SelectItem(item);
    }
    Default();
}

void CCustomTreeChildCtrl::OnKeyDown(UINT, UINT, UINT) {
    // Key, wheel and scroll input can move rows, and the rows are self-painted, so the whole
    // client is invalidated before the default handling.
    Invalidate();
    Default();
}

BOOL CCustomTreeChildCtrl::OnMouseWheel(UINT, short, CPoint) {
    Invalidate();
    return static_cast<BOOL>(Default());
}

LRESULT CCustomTreeChildCtrl::OnVScroll(WPARAM, LPARAM) {
    Invalidate();
    return Default();
}
