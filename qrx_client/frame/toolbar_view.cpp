/*
 * Draws the top toolbar as one form view: a strip picture, or plain boxes, with centred captions,
 * a hover picture over the button under the mouse, and a scrolling notice line to the right.
 * OnInitialUpdate picks five or six buttons from the session's delivery flag, loads the pictures
 * and lays out the button rectangles. OnSize and load_images move the notice line again. Mouse
 * moves track the hovered button with capture, and a click runs m_run_action for it.
 * g_toolbar_view points at the live view so that set_toolbar_notice can reach its line.
 */
#include "qrx_client/frame/toolbar_view.h"

#include <mutex>

#include "platform/gdi/gdiplus_graphics.h"
#include "platform/gdi/window_dc.h"
#include "platform/ui/desktop/cursor.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/controls/drawing/mem_dc.h"
#include "qrx_client/controls/drawing/skin_pictures.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/foundation/util/text_codec.h"
#include "qrx_client/net/txn/session_account_info.h"

CToolbarView* g_toolbar_view = nullptr;

namespace {

// call_once registers the template a single time per process, before any view window is made from
// IDD. The notice static placed here is moved later by place_notice_line.
void register_toolbar_view_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        ui::register_dialog_template(
            {CToolbarView::IDD,
             "",
             ui::WS_CHILD,
             0,
             0,
             0,
             300,
             20,
             "宋体",
             9,
             {{"Static", CToolbarView::IDC_ANIMATION, "", 280, 2, 16, 16, ui::WS_VISIBLE},
              {"Static", CToolbarView::IDC_NOTICE, "", 150, 2, 120, 16,
               ui::WS_VISIBLE | ui::SS_NOPREFIX}}});
    });
}

// The captions use run_toolbar_action's indexes; OnPaint splits each caption at "\r\n" into lines.
const char* const captions[CToolbarView::max_buttons] = {
    "即时开仓",
    "开仓(组合)挂单",
    "货币显示",
    "美元产品\r\n全部平仓",
    "人民币产品\r\n 全部平仓",
    "黄金实物\r\n交割申请",
};

// The load status is ignored; a failed load gives null, and the callers then fall back to plain
// drawing.
std::unique_ptr<Gdiplus::Image> load_toolbar_picture(const std::string& path) {
    Gdiplus::Status status = Gdiplus::Ok;
    return load_skin_picture(path, status);
}

}  // namespace

// Both the pointer check and the write happen inside the UI call. The result is false when the
// view or its line window does not exist.
bool set_toolbar_notice(const std::string& text) {
    return ui::call_on_ui(
        [&text] {
            if (g_toolbar_view == nullptr || g_toolbar_view->notice_line().GetSafeHwnd() == 0) {
                return false;
            }
            g_toolbar_view->notice_line().SetScrollText(text);
            return true;
        },
        false);
}

BEGIN_MESSAGE_MAP(CToolbarView, ui::CFormView)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(ui::WM_ERASEBKGND, &CToolbarView::OnEraseBkgnd)
END_MESSAGE_MAP()

CToolbarView::CToolbarView(action_runner run_action)
    : ui::CFormView(IDD), m_run_action(std::move(run_action)) {
    register_toolbar_view_template();
    g_toolbar_view = this;
}

// The window is destroyed first, while g_toolbar_view still names this view; then the pointer is
// cleared.
CToolbarView::~CToolbarView() {
    DestroyInDestructor();
    g_toolbar_view = nullptr;
}

void CToolbarView::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CFormView::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_ANIMATION, m_animation);
    ui::DDX_Control(pDX, IDC_NOTICE, m_notice);
}

// With a strip, button i spans x 12 + 110i to 120 + 110i and y 5 to 36, so button 2 spans 232 to
// 340. Without a strip it spans 74i to 74i + 74, so 148 to 222. load_images runs first because the
// layout depends on m_strip. All six captions are copied, but only m_button_count are drawn.
void CToolbarView::OnInitialUpdate() {
    ui::CFormView::OnInitialUpdate();
    const bool delivery = get_session_account_info().delivery_enabled.load();
    m_button_count = delivery ? 6 : 5;
    load_images(skin_picture_path(delivery ? "NAV6.png" : "NAV5.png"),
                skin_picture_path("NAV_selected.png"));
    for (int i = 0; i < m_button_count; ++i) {
        m_rects[static_cast<std::size_t>(i)] = m_strip != nullptr
                                                   ? ui::CRect(12 + 110 * i, 5, 120 + 110 * i, 36)
                                                   : ui::CRect(74 * i, 0, 74 * i + 74, 38);
    }
    for (int i = 0; i < max_buttons; ++i) {
        m_captions[static_cast<std::size_t>(i)] = captions[i];
    }
    if (m_animation.GetSafeHwnd() != 0) {
        m_animation.ShowWindow(ui::SW_HIDE);
    }
    // The pane got its size before the buttons were known.
    place_notice_line();
}

// When the strip fails, the hover picture is cleared too, so OnPaint draws neither. The notice
// line moves because its x depends on the strip's width.
void CToolbarView::load_images(const std::string& strip_path, const std::string& hover_path) {
    m_strip = load_toolbar_picture(strip_path);
    if (m_strip == nullptr) {
        m_hover.reset();
        return;
    }
    place_notice_line();
    Invalidate(ui::FALSE);
    m_hover = load_toolbar_picture(hover_path);
}

void CToolbarView::OnSize(ui::UINT, int, int) {
    Invalidate(ui::FALSE);
    place_notice_line();
}

// Example: a strip 660 wide in a client 1000 wide puts the line at x 680 with width 300. Without a
// strip and with five buttons (370), the line goes at x 380 with width 610.
void CToolbarView::place_notice_line() {
    if (m_notice.GetSafeHwnd() == 0) {
        return;
    }
    ui::CRect client;
    GetClientRect(&client);
    if (m_strip != nullptr) {
        const int w = static_cast<int>(m_strip->GetWidth());
        m_notice.MoveWindow(w + 20, 0, client.Width() - w - 20, 38);
    } else {
        const int buttons = 74 * m_button_count;
        m_notice.MoveWindow(buttons + 10, 2, client.Width() - buttons - 20, 38);
    }
}

// Drawing goes to a memory DC and the background is never erased (OnEraseBkgnd returns TRUE), so
// the whole client is repainted here. For captions, two 15-pixel lines in the 31-pixel rect
// starting at y 5 start at y 5.5, and each line is centred across the rect by its own measured
// width.
void CToolbarView::OnPaint() {
    ui::CPaintDC dc(this);
    ui::CRect client;
    GetClientRect(&client);
    draw_util::CMemDC memory(&dc, client);
    Gdiplus::Graphics graphics(memory.GetSafeHdc());
    const Gdiplus::SolidBrush face(Gdiplus::Color(255, 242, 242, 242));
    graphics.FillRectangle(&face, 0, 0, client.Width(), client.Height());
    if (m_strip != nullptr) {
        graphics.DrawImage(m_strip.get(), 10, 2);
    }
    if (m_hover_button >= 0 && m_hover != nullptr) {
        const ui::CRect& r = m_rects[static_cast<std::size_t>(m_hover_button)];
        graphics.DrawImage(m_hover.get(), Gdiplus::Rect(r.left, r.top, r.Width(), r.Height()));
    }
    const Gdiplus::Font font(u"宋体", 13, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    const Gdiplus::SolidBrush ink(Gdiplus::Color(255, 0, 0, 0));
    for (int i = 0; i < m_button_count; ++i) {
        const ui::CRect& r = m_rects[static_cast<std::size_t>(i)];
        const std::vector<std::string> lines =
            split_tokens(m_captions[static_cast<std::size_t>(i)], "\r\n", 0);
        std::vector<Gdiplus::RectF> sizes(lines.size());
        float height = 0;
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const std::u16string wide = gbk_to_wide(lines[l]);
            graphics.MeasureString(wide.c_str(), -1, &font, Gdiplus::PointF(0, 0), &sizes[l]);
            height += sizes[l].Height;
        }
        float y = r.top + (r.Height() - height) / 2;
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const std::u16string wide = gbk_to_wide(lines[l]);
            const float x = r.left + (r.Width() - sizes[l].Width) / 2;
            graphics.DrawString(wide.c_str(), -1, &font, Gdiplus::PointF(x, y), &ink);
            y += sizes[l].Height;
        }
    }
}

// Only the first m_button_count rectangles are tested, so with five buttons the sixth rect never
// matches; -1 means over none.
int CToolbarView::button_at(ui::CPoint point) const {
    for (int i = 0; i < m_button_count; ++i) {
        if (m_rects[static_cast<std::size_t>(i)].PtInRect(point)) {
            return i;
        }
    }
    return -1;
}

// Capture is taken when the pointer enters a new button, so the view still gets the move that
// leaves the window and can clear the highlight. Only the old and new button rects are repainted.
void CToolbarView::OnMouseMove(ui::UINT, ui::CPoint point) {
    const int over = button_at(point);
    if (over >= 0) {
        ui::SetCursor(ui::LoadCursor(nullptr, ui::IDC_HAND));
        if (over != m_hover_button) {
            const int old = m_hover_button;
            m_hover_button = over;
            if (old >= 0) {
                InvalidateRect(&m_rects[static_cast<std::size_t>(old)], ui::FALSE);
            }
            InvalidateRect(&m_rects[static_cast<std::size_t>(over)], ui::FALSE);
            SetCapture();
        }
        return;
    }
    if (m_hover_button >= 0) {
        InvalidateRect(&m_rects[static_cast<std::size_t>(m_hover_button)], ui::FALSE);
        m_hover_button = -1;
    }
    ui::ReleaseCapture();
    ui::SetCursor(ui::LoadCursor(nullptr, ui::IDC_ARROW));
}

// The click acts on the hovered button, so a press that moves no mouse first does nothing. The
// handle is saved because the action may destroy the view; if it did, IsWindow fails and no member
// is touched.
void CToolbarView::OnLButtonDown(ui::UINT, ui::CPoint) {
    const int button = m_hover_button;
    if (button < 0) {
        return;
    }
    ui::ReleaseCapture();
    // The action first: a modal dialog it opens ends before the button loses its highlight.
    const ui::HWND self = GetSafeHwnd();
    if (m_run_action) {
        m_run_action(button);
    }
    if (!ui::IsWindow(self)) {
        return;
    }
    m_hover_button = -1;
    InvalidateRect(&m_rects[static_cast<std::size_t>(button)], ui::FALSE);
}
