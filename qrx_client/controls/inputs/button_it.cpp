/*
 * Runs an owner-drawn skinned push button. Subclassing or RefreshLayout measures the client area,
 * sets the rounded window region and computes the picture and caption rectangles. The mouse and
 * focus handlers change m_state and m_clicked and then invalidate. DrawItem paints on a
 * snapshot_canvas: it draws the background, picture, caption and borders with GDI+ over the parent
 * snapshot, using the per-index settings that CurrentIndex chooses, and then presents the result.
 * Each button starts and shuts down GDI+ by itself.
 */
#include "qrx_client/controls/inputs/button_it.h"

#include "platform/gdi/window_dc.h"
#include "platform/ui/core/window_region.h"
#include "qrx_client/controls/drawing/skin_pictures.h"
#include "qrx_client/controls/drawing/song_face.h"
#include "qrx_client/foundation/util/text_codec.h"

using namespace ui;

namespace {

// Tooltip text wider than this many pixels wraps onto more lines.
constexpr int kMaxTipWidth = 400;

// Hover and pressed pictures are drawn slightly brighter.
Gdiplus::ColorMatrix brightening() {
    Gdiplus::ColorMatrix m;
    // On the diagonal, red, green and blue are scaled by 1.05. The translation row then adds 0.05,
    // so a channel at 0.5 is drawn at 0.575.
    for (int i = 0; i < 3; ++i) {
        m.m[i][i] = 1.05f;
        m.m[4][i] = 0.05f;
    }
    // Alpha passes through unchanged.
    m.m[3][3] = 1.0f;
    m.m[4][4] = 1.0f;
    return m;
}

Gdiplus::Font font_of(const std::string& family, float size, int style) {
    const std::u16string wide = gbk_to_wide(family);
    // The GBK family name is converted to wide characters, and the size is taken in pixels, not
    // points.
    return Gdiplus::Font(wide.c_str(), size, style, Gdiplus::UnitPixel);
}

}  // namespace

BEGIN_MESSAGE_MAP(CButtonIT, CButton)
ON_MESSAGE(WM_ERASEBKGND, &CButtonIT::OnEraseBkgnd)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSELEAVE()
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CButtonIT::CButtonIT() {
    // GDI+ is started before any picture or font is made, and the token is kept for the shutdown
    // in the destructor.
    Gdiplus::GdiplusStartup(&m_gdiplus_token, &m_gdiplus_input, nullptr);
    SetFontNames(kSongti, kSongti, kSongti, kSongti, kSongti);
    SetFontSizes(15.0f, 15.0f, 15.0f, 15.0f, 15.0f);
    SetFontStyles(Gdiplus::FontStyleRegular, Gdiplus::FontStyleRegular, Gdiplus::FontStyleRegular,
                  Gdiplus::FontStyleRegular, Gdiplus::FontStyleRegular);
    const Gdiplus::Color black(255, 0, 0, 0);
    SetTextColors(black, black, black, Gdiplus::Color(255, 0, 0, 200), black);
    const Gdiplus::Color clear_white(0, 255, 255, 255);
    // The border colours have alpha 0, so by default the outer border is not visible.
    SetBorderColors(clear_white, clear_white, clear_white, clear_white, clear_white);
    const Gdiplus::Color clear_grey(0, 240, 240, 240);
    // The back colours also have alpha 0, so the parent snapshot shows through until an owner sets
    // opaque colours.
    SetBackColors(Gdiplus::Color(0, 220, 220, 247), clear_grey, clear_grey, clear_grey, clear_grey);
}

CButtonIT::~CButtonIT() {
    // The pictures are freed before GdiplusShutdown, because GDI+ objects must not outlive it.
    for (auto& image : m_images) {
        image.reset();
    }
    Gdiplus::GdiplusShutdown(m_gdiplus_token);
    if (m_tooltip.GetSafeHwnd() != 0) {
        m_tooltip.DestroyWindow();
    }
}

// ---- set-up ----

void CButtonIT::PreSubclassWindow() {
    take_window();
    CButton::PreSubclassWindow();
}

void CButtonIT::RefreshLayout() { take_window(); }

void CButtonIT::take_window() {
    if (!IsWindowEnabled()) {
        // A window disabled at subclass time starts in the disabled state. Otherwise m_state is
        // left as it was.
        m_state = kDisabled;
    }
    m_caption = GetWindowText();
    if (m_tooltip.GetSafeHwnd() == 0) {
        create_tooltip();
    }
    // BS_OWNERDRAW makes the system send DrawItem instead of painting the button itself.
    ModifyStyle(0, BS_OWNERDRAW);
    GetClientRect(&m_client_rect);
    // The layout works in the client area minus a one-pixel border on each side.
    m_content_rect = CRect(m_client_rect.left + 1, m_client_rect.top + 1, m_client_rect.right - 1,
                           m_client_rect.bottom - 1);
    CalcLayout();
    const QRegion shape = round_rect_region(m_client_rect, m_corner, m_corner);
    // Corners of m_corner pixels clip the window itself, so the rounded border drawn later matches
    // the window's shape. TRUE redraws it.
    SetWindowRgn(&shape, TRUE);
}

void CButtonIT::create_tooltip() {
    m_tooltip.Create(this, m_tooltip_style);
    m_tooltip.SetMaxTipWidth(kMaxTipWidth);
    // The tooltip starts inactive; SetTooltipText or ActivateTooltip turns it on.
    m_tooltip.Activate(FALSE);
}

Gdiplus::Status CButtonIT::SetImages(const char* normal, const char* hover, const char* pressed,
                                     const char* focused, const char* disabled) {
    // This is the result when normal is null, because no load then replaces it.
    Gdiplus::Status status = Gdiplus::GenericError;
    if (normal == nullptr) {
        m_images[kNormal].reset();
    } else {
        // Every slot is cleared first, so when a load fails, the failed slot and every later one
        // stay empty.
        for (auto& image : m_images) {
            image.reset();
        }
        const char* paths[kIndexes] = {normal, hover, pressed, focused, disabled};
        for (int i = 0; i < kIndexes; ++i) {
            m_images[i] = load_skin_picture(paths[i] != nullptr ? paths[i] : normal, status);
            if (status != Gdiplus::Ok) {
                break;
            }
        }
    }
    // The layout is recomputed whatever the outcome, because the picture size feeds it.
    CalcLayout();
    return status;
}

void CButtonIT::SetLayoutMode(BYTE mode) {
    m_layout_mode = mode;
    CalcLayout();
}

void CButtonIT::SetCaption(const std::string& caption) {
    m_caption = caption;
    CalcLayout();
}

void CButtonIT::SetImageTextGap(BYTE gap) {
    m_gap = gap;
    CalcLayout();
}

void CButtonIT::SetFontNames(const char* n0, const char* n1, const char* n2, const char* n3,
                             const char* n4) {
    m_font_names = {n0, n1, n2, n3, n4};
}

void CButtonIT::SetFontSizes(float s0, float s1, float s2, float s3, float s4) {
    m_font_sizes = {s0, s1, s2, s3, s4};
}

void CButtonIT::SetFontStyles(int s0, int s1, int s2, int s3, int s4) {
    m_font_styles = {s0, s1, s2, s3, s4};
}

void CButtonIT::SetTextColors(Gdiplus::Color c0, Gdiplus::Color c1, Gdiplus::Color c2,
                              Gdiplus::Color c3, Gdiplus::Color c4) {
    m_text_colors = {c0, c1, c2, c3, c4};
}

void CButtonIT::SetBorderColors(Gdiplus::Color c0, Gdiplus::Color c1, Gdiplus::Color c2,
                                Gdiplus::Color c3, Gdiplus::Color c4) {
    m_border_colors = {c0, c1, c2, c3, c4};
}

void CButtonIT::SetBackColors(Gdiplus::Color c0, Gdiplus::Color c1, Gdiplus::Color c2,
                              Gdiplus::Color c3, Gdiplus::Color c4) {
    m_back_colors = {c0, c1, c2, c3, c4};
}

void CButtonIT::CalcLayout() {
    button_layout_input in;
    in.mode = m_layout_mode;
    in.content_width = m_content_rect.Width();
    in.content_height = m_content_rect.Height();
    in.gap = m_gap;
    in.has_caption = !m_caption.empty();
    // The caption is measured in the index 0 font, whatever the current state. Captions in other
    // states' fonts are placed by that size.
    if (in.has_caption) {
        CClientDC dc(this);
        Gdiplus::Graphics graphics(dc.GetSafeHdc());
        const Gdiplus::Font font = font_of(m_font_names[0], m_font_sizes[0], m_font_styles[0]);
        const std::u16string caption = gbk_to_wide(m_caption);
        Gdiplus::RectF box;
        graphics.MeasureString(caption.c_str(), -1, &font, Gdiplus::PointF(0, 0), &box);
        in.caption_width = box.Width;
        in.caption_height = box.Height;
    }
    // The picture size also comes from index 0 only.
    if (m_images[0] != nullptr) {
        in.has_picture = true;
        in.picture_width = static_cast<int>(m_images[0]->GetWidth());
        in.picture_height = static_cast<int>(m_images[0]->GetHeight());
    }
    const button_layout layout = layout_button(in);
    m_image_rect = layout.picture;
    m_caption_rect = layout.caption;
}

// ---- tooltip ----

void CButtonIT::SetTooltipText(const char* text, BOOL activate) {
    if (text == nullptr) {
        return;
    }
    if (m_tooltip.GetSafeHwnd() == 0) {
        create_tooltip();
    }
    if (m_tooltip.GetToolCount() == 0) {
        // The tool covers the client rectangle as it is at this call and has id 1. Later calls
        // only change its text.
        m_tooltip.AddTool(this, text, &m_client_rect, 1);
    }
    m_tooltip.UpdateTipText(text, this, 1);
    m_tooltip.Activate(activate);
}

void CButtonIT::SetTooltipBalloon(BOOL balloon) {
    if (m_tooltip.GetSafeHwnd() != 0) {
        // Destroying the tooltip drops its tool, so the next SetTooltipText has to add it again.
        m_tooltip.DestroyWindow();
    }
    m_tooltip_style = balloon ? TTS_BALLOON : 0;
    create_tooltip();
}

void CButtonIT::ActivateTooltip(BOOL activate) {
    // Without a tool there is nothing to activate, so the call does nothing.
    if (m_tooltip.GetSafeHwnd() != 0 && m_tooltip.GetToolCount() > 0) {
        m_tooltip.Activate(activate);
    }
}

BOOL CButtonIT::PreTranslateMessage(MSG* pMsg) {
    if (m_tooltip.GetSafeHwnd() != 0) {
        // The tooltip only sees the mouse messages that are passed to it here.
        m_tooltip.RelayEvent(pMsg);
    }
    return CButton::PreTranslateMessage(pMsg);
}

// ---- drawing ----

int CButtonIT::CurrentIndex() const {
    // Example: the button was clicked and the mouse left, so the state is normal and m_clicked is
    // 1. That gives index 3, but only if a focused picture was loaded; otherwise 0. The test is on
    // the picture, so a button with no pictures always uses the index 0 fonts and colours.
    const int index = m_clicked && m_state == kNormal ? kFocused : m_state;
    return index < kIndexes && m_images[index] != nullptr ? index : kNormal;
}

void CButtonIT::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    CWnd* parent = GetParent();
    if (parent == nullptr) {
        return;
    }
    // Only the first paint copies the parent, so later paints keep drawing over that same
    // background.
    m_background.take_once(*this, *parent);
    if (lpDrawItemStruct->itemState & ODS_DISABLED) {
        m_state = kDisabled;
    } else if (lpDrawItemStruct->itemState & ODS_SELECTED) {
        // A pressed paint marks the button clicked until focus leaves it.
        m_clicked = 1;
    }

    snapshot_canvas canvas(lpDrawItemStruct->hDC, m_background, m_client_rect.Width(),
                           m_client_rect.Height());
    {
        Gdiplus::Graphics graphics(canvas.dc().GetSafeHdc());
        const int k = CurrentIndex();
        DrawBackground(graphics, m_client_rect, m_back_colors[k]);
        if (m_images[kNormal] != nullptr) {
            DrawImage(graphics, m_image_rect);
        }
        if (!m_caption.empty() && m_show_caption) {
            DrawCaption(graphics, m_caption_rect);
        }
        DrawBorder(graphics, m_client_rect, m_border_colors[k]);
        // The inner rectangle is one pixel in on every side, and gets a faint white line (alpha
        // 47) as a highlight inside the border.
        const CRect inner(m_client_rect.left + 1, m_client_rect.top + 1, m_client_rect.right - 1,
                          m_client_rect.bottom - 1);
        DrawBorder(graphics, inner, Gdiplus::Color(47, 255, 255, 255));
    }
    canvas.present((lpDrawItemStruct->itemState & ODS_FOCUS) != 0, m_client_rect);
}

void CButtonIT::DrawImage(Gdiplus::Graphics& graphics, const CRect& rect) {
    Gdiplus::Image* image = m_images[CurrentIndex()].get();
    // While pressed, the picture moves m_press_offset pixels right and down, 2 by default.
    const int offset = m_state == kPressed ? m_press_offset : 0;
    const int x = rect.left + offset;
    const int y = rect.top + offset;
    // Hover and pressed draw the picture through the brightening matrix at its natural size. The
    // other states draw it plainly.
    if (m_state == kHover || m_state == kPressed) {
        const Gdiplus::ColorMatrix matrix = brightening();
        Gdiplus::ImageAttributes attributes;
        attributes.SetColorMatrix(&matrix);
        const auto w = static_cast<Gdiplus::INT>(image->GetWidth());
        const auto h = static_cast<Gdiplus::INT>(image->GetHeight());
        graphics.DrawImage(image, Gdiplus::Rect(x, y, w, h), 0, 0, w, h, Gdiplus::UnitPixel,
                           &attributes);
    } else {
        graphics.DrawImage(image, x, y);
    }
}

void CButtonIT::DrawCaption(Gdiplus::Graphics& graphics, const CRect& rect) {
    const int k = CurrentIndex();
    const Gdiplus::Font font = font_of(m_font_names[k], m_font_sizes[k], m_font_styles[k]);
    const Gdiplus::SolidBrush brush(m_text_colors[k]);
    int offset = m_state == kPressed ? m_press_offset : 0;
    // Centre mode moves the caption a further 2 pixels right and down, on top of any press offset.
    if (m_layout_mode == BTNIT_CENTER) {
        offset += 2;
    }
    const std::u16string caption = gbk_to_wide(m_caption);
    graphics.DrawString(caption.c_str(), -1, &font,
                        Gdiplus::PointF(static_cast<Gdiplus::REAL>(rect.left + offset),
                                        static_cast<Gdiplus::REAL>(rect.top + offset)),
                        &brush);
}

void CButtonIT::DrawBorder(Gdiplus::Graphics& graphics, const CRect& rect, Gdiplus::Color color) {
    graphics.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    const int a = m_corner;
    Gdiplus::GraphicsPath path;
    // Each corner arc has diameter m_corner. The minus one keeps the right and bottom arcs inside
    // the exclusive right and bottom edges: with a 100-pixel-wide rectangle and a corner of 5, the
    // top-right arc starts at x 94.
    path.AddArc(rect.right - a - 1, rect.top, a, a, 270, 90);
    path.AddArc(rect.right - a - 1, rect.bottom - a - 1, a, a, 0, 90);
    path.AddArc(rect.left, rect.bottom - a - 1, a, a, 90, 90);
    path.AddArc(rect.left, rect.top, a, a, 180, 90);
    // The path is closed with a straight line along the top edge between the corner arcs.
    path.AddLine(rect.left + a, rect.top, rect.right - a / 2, rect.top);
    const Gdiplus::Pen pen(color, 1);
    graphics.DrawPath(&pen, &path);
}

void CButtonIT::DrawBackground(Gdiplus::Graphics& graphics, const CRect& rect,
                               Gdiplus::Color color) {
    const int a = m_corner;
    Gdiplus::GraphicsPath path;
    path.AddArc(rect.right - a - 1, rect.bottom - a - 1, a, a, 0, 90);
    path.AddArc(rect.left, rect.bottom - a - 1, a, a, 90, 90);
    path.AddArc(rect.left, rect.top, a, a, 180, 90);
    path.AddLine(rect.left + a, rect.top, rect.right - a / 2, rect.top);
    Gdiplus::PathGradientBrush brush(&path);
    // The centre and the surround have the same colour, so the gradient brush fills the path in a
    // single flat colour.
    brush.SetCenterColor(color);
    Gdiplus::INT count = 1;
    brush.SetSurroundColors(&color, &count);
    graphics.FillPath(&brush, &path);
}

// ---- mouse and focus ----

void CButtonIT::redraw() { Invalidate(); }

void CButtonIT::OnMouseMove(UINT, CPoint) {
    if (m_state != kHover) {
        m_state = kHover;
        redraw();
    }
    // Default hands the message on to the base button, so its own hover and click handling still
    // happens.
    Default();
    // Leave tracking is requested once per entry of the mouse. OnMouseLeave clears the flag, so
    // the next move asks again.
    if (!m_mouse_tracked) {
        TRACKMOUSEEVENT tme;
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = GetSafeHwnd();
        m_mouse_tracked = TrackMouseEvent(&tme);
    }
}

void CButtonIT::OnLButtonDown(UINT, CPoint) {
    if (m_state != kPressed) {
        m_state = kPressed;
        redraw();
    }
    Default();
}

void CButtonIT::OnLButtonUp(UINT, CPoint) {
    // A release sets hover and clicked, and redraws only if either one changed.
    if (!(m_state == kHover && m_clicked)) {
        m_state = kHover;
        m_clicked = 1;
        redraw();
    }
    Default();
}

void CButtonIT::OnMouseLeave() {
    if (m_state != kNormal) {
        m_state = kNormal;
        redraw();
    }
    // The system ends tracking once it has sent the leave message, so the next entry has to track
    // again.
    m_mouse_tracked = 0;
}

void CButtonIT::OnKillFocus(CWnd*) {
    Default();
    if (m_clicked) {
        // Losing focus clears clicked, so the index 3 settings no longer apply after the redraw.
        m_clicked = 0;
        redraw();
    }
}

// Saying the background is erased keeps the system from painting it. DrawItem covers the whole
// client area itself, so skipping the erase avoids flicker.
LRESULT CButtonIT::OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
