/*
 * Draws a row of picture tabs along the top of the pane and places the current tab's page, owned
 * by bottom_pages, over the rest of the client area. Mouse moves track a hover tab and swap
 * tooltips, clicks and WM_SELECT_BOTTOM_TAB both go through select_tab, and that gate lets only
 * the first selection through without the trade connection. g_bottom_view publishes the view from
 * construction to destruction, so log_operation and the relays can reach the pages from other
 * threads.
 */
#include "qrx_client/frame/bottom_view.h"

#include <mutex>

#include "platform/gdi/gdiplus_graphics.h"
#include "platform/gdi/window_dc.h"
#include "platform/ui/desktop/cursor.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/controls/drawing/mem_dc.h"
#include "qrx_client/controls/drawing/skin_pictures.h"
#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/util/text_codec.h"
#include "qrx_client/frame/account_view.h"
#include "qrx_client/frame/select_bottom_tab.h"
#include "qrx_client/net/txn/session_account_info.h"
#include "qrx_client/session/frame_trade_state.h"
#include "qrx_client/session/window_messages.h"

// Stored in the constructor and cleared first thing in the destructor, so log_operation stops
// reaching the pages before they are destroyed.
std::atomic<CBottomView*> g_bottom_view{nullptr};

namespace {

// Template 141 has no controls; its small size keeps the pane free of scroll bars.
void register_bottom_view_template() {
    // The template is registered once per process however many views are built.
    static std::once_flag once;
    std::call_once(once, [] {
        ui::register_dialog_template(
            {CBottomView::IDD, "", ui::WS_CHILD, 0, 0, 0, 60, 30, "宋体", 9, {}});
    });
}

// A null path gives no picture without an attempt to load; the load status is not inspected, only
// whether a picture came back.
std::unique_ptr<Gdiplus::Image> load_tab_picture(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    Gdiplus::Status status = Gdiplus::Ok;
    return load_skin_picture(path, status);
}

// Put before a tab's caption in its tooltip while the mouse is over the current tab and that page
// is refreshable.
const char* const refresh_prefix = "刷新";

}  // namespace

BEGIN_MESSAGE_MAP(CBottomView, ui::CFormView)
ON_WM_SIZE()
ON_WM_PAINT()
ON_MESSAGE(ui::WM_ERASEBKGND, &CBottomView::OnEraseBkgnd)
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_SELECT_BOTTOM_TAB, &CBottomView::OnSelectBottomTab)
ON_MESSAGE(WM_ACCOUNT_RECOMPUTED, &CBottomView::OnAccountRecomputed)
END_MESSAGE_MAP()

CBottomView::CBottomView()
    : ui::CFormView(IDD), pages(get_session_account_info().delivery_enabled.load()) {
    register_bottom_view_template();
    // Every slot up to max_tabs starts with its plain caption, so set_tip can later restore the
    // caption by index.
    for (int tab = 0; tab < bottom_pages::max_tabs; ++tab) {
        m_tips[tab] = pages.caption(tab);
    }
    g_bottom_view.store(this);
}

CBottomView::~CBottomView() {
    // Cleared before the pages go, so a log_operation arriving during destruction finds null
    // instead of half-destroyed pages.
    g_bottom_view.store(nullptr);
    DestroyInDestructor();
    pages.destroy();
}

// For example, tab 2 spans x 200 to 290 and y 5 to 40; the 95-pixel step leaves a 5-pixel gap
// between neighbouring tabs.
ui::CRect CBottomView::tab_rect(int tab) { return ui::CRect(10 + 95 * tab, 5, 100 + 95 * tab, 40); }

void CBottomView::OnInitialUpdate() {
    ui::CFormView::OnInitialUpdate();
    // The pages must exist before select_tab and layout_page, which both look them up through
    // current_page.
    pages.create(*this);
    load_tab_pictures(skin_picture_path("tab.png").c_str(),
                      skin_picture_path("NAV_selected.png").c_str(),
                      skin_picture_path("tab_selected.png").c_str());
    if (CAccountView* accounts = g_account_view.load()) {
        accounts->recalc("");
    }
    // The first call passes the trade gate through m_first_select; m_current_tab is already 0, so
    // only the refresh runs, and layout_page then places page 0.
    select_tab(0);
    layout_page();
    // Tool ids are tab + 1, the same ids set_tip later updates; only the tab_count() tabs get a
    // tool.
    if (m_tooltip.Create(this)) {
        for (int tab = 0; tab < tab_count(); ++tab) {
            const ui::CRect rect = tab_rect(tab);
            m_tooltip.AddTool(this, m_tips[tab], &rect, static_cast<ui::UINT_PTR>(tab + 1));
        }
    }
}

void CBottomView::load_tab_pictures(const char* normal, const char* hover, const char* selected) {
    // Each picture is kept as it loads; the first that fails ends the loading.
    for (auto [path, picture] :
         {std::pair{normal, &m_normal_picture}, std::pair{hover, &m_hover_picture},
          std::pair{selected, &m_selected_picture}}) {
        *picture = load_tab_picture(path);
        if (*picture == nullptr) {
            return;
        }
        layout_page();
    }
}

void CBottomView::OnSize(ui::UINT, int, int) { layout_page(); }

void CBottomView::layout_page() {
    ui::CWnd* page = current_page();
    // OnSize can arrive before OnInitialUpdate has created the pages or after the window is gone,
    // so both cases return without moving anything.
    if (page == nullptr || GetSafeHwnd() == 0) {
        return;
    }
    ui::CRect client;
    GetClientRect(&client);
    // The tabs end at y 40, so the page begins one pixel below them; a client area of 800 x 300
    // places the page at (0, 41) to (800, 300).
    client.top = page_top;
    page->MoveWindow(client);
    page->ShowWindow(ui::SW_SHOW);
}

ui::BOOL CBottomView::PreTranslateMessage(ui::MSG* pMsg) {
    // The tooltip only shows when it is fed the mouse messages, and that is possible only once it
    // has a window.
    if (m_tooltip.GetSafeHwnd() != 0) {
        m_tooltip.RelayEvent(pMsg);
    }
    return ui::CFormView::PreTranslateMessage(pMsg);
}

bool CBottomView::selection_allowed() {
    // Only the very first call, the one from OnInitialUpdate, skips the trade check, so the
    // start-up tab is selected even while offline.
    if (m_first_select) {
        m_first_select = false;
        return true;
    }
    // With no frame state the selection is refused without a message.
    const std::shared_ptr<const frame_trade_state> frame = get_frame_trade_state();
    if (frame == nullptr) {
        return false;
    }
    if (!frame->is_trade_online()) {
        std::string text;
        frame->check_trade_ready(text);
        show_message({this, text, ui::MB_ICONINFORMATION});
        return false;
    }
    return true;
}

void CBottomView::select_tab(int tab) {
    if (!selection_allowed()) {
        return;
    }
    // The old page is hidden before m_current_tab changes, because current_page reads that index;
    // re-selecting the same tab skips this block but still reaches the refresh below.
    if (tab != m_current_tab) {
        if (ui::CWnd* page = current_page(); page != nullptr && page->IsWindowVisible()) {
            page->ShowWindow(ui::SW_HIDE);
        }
        const int previous = m_current_tab;
        m_current_tab = tab;
        const ui::CRect before = tab_rect(previous);
        const ui::CRect now = tab_rect(tab);
        // Both rectangles are repainted so the selected picture moves from the old tab to the new
        // one.
        InvalidateRect(&before);
        InvalidateRect(&now);
        layout_page();
    }
    pages.refresh(m_current_tab);
}

// A linear scan over the tab rectangles, where the right edge is excluded: the point (102, 20)
// falls in the gap between tab 0 and tab 1 and gives -1.
int CBottomView::tab_at(ui::CPoint point) const {
    for (int tab = 0; tab < tab_count(); ++tab) {
        if (tab_rect(tab).PtInRect(point)) {
            return tab;
        }
    }
    return -1;
}

// Callers check that the tooltip exists before calling, because UpdateTipText needs its window.
void CBottomView::set_tip(int tab, const std::string& text) {
    m_tips[tab] = text;
    m_tooltip.UpdateTipText(text, this, static_cast<ui::UINT_PTR>(tab + 1));
}

void CBottomView::OnMouseMove(ui::UINT, ui::CPoint point) {
    const int tab = tab_at(point);
    // Capture is taken while over a tab, so the move that leaves the tabs still arrives here even
    // outside the window; that clears the hover picture and releases capture.
    if (tab < 0) {
        if (m_hover_tab >= 0) {
            const ui::CRect old = tab_rect(m_hover_tab);
            m_hover_tab = -1;
            InvalidateRect(&old);
        }
        ui::ReleaseCapture();
        ui::SetCursor(ui::LoadCursor(nullptr, ui::IDC_ARROW));
        return;
    }
    ui::SetCursor(ui::LoadCursor(nullptr, ui::IDC_HAND));
    if (tab == m_hover_tab) {
        return;
    }
    // Only entering the current refreshable tab switches its tip to the refresh form;
    // OnLButtonDown restores the plain caption when another tab is clicked.
    if (tab == m_current_tab && m_tooltip.GetSafeHwnd() != 0 && pages.is_refreshable(tab)) {
        set_tip(tab, refresh_prefix + pages.caption(tab));
    }
    if (m_hover_tab >= 0) {
        const ui::CRect old = tab_rect(m_hover_tab);
        InvalidateRect(&old);
    }
    m_hover_tab = tab;
    const ui::CRect now = tab_rect(tab);
    InvalidateRect(&now);
    SetCapture();
}

void CBottomView::OnLButtonDown(ui::UINT, ui::CPoint point) {
    const int tab = tab_at(point);
    if (tab < 0) {
        return;
    }
    // Capture and the hand cursor are dropped before select_tab, which can show a message box.
    ui::ReleaseCapture();
    ui::SetCursor(ui::LoadCursor(nullptr, ui::IDC_ARROW));
    if (tab != m_current_tab && pages.is_refreshable(m_current_tab) &&
        m_tooltip.GetSafeHwnd() != 0) {
        set_tip(m_current_tab, pages.caption(m_current_tab));
    }
    select_tab(tab);
}

void CBottomView::OnPaint() {
    ui::CPaintDC dc(this);
    ui::CRect client;
    GetClientRect(&client);
    // Everything is drawn into the memory DC, which is why OnEraseBkgnd erases nothing.
    draw_util::CMemDC memory(&dc, client);
    memory.FillSolidRect(&client, ui::RGB(242, 242, 242));
    Gdiplus::Graphics graphics(memory.GetSafeHdc());
    const Gdiplus::Font font(u"宋体", 13, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    const Gdiplus::SolidBrush ink(Gdiplus::Color(255, 0, 0, 0));
    for (int tab = 0; tab < tab_count(); ++tab) {
        const ui::CRect r = tab_rect(tab);
        const Gdiplus::Rect place(r.left, r.top, r.Width(), r.Height());
        // The selected picture is used only on the current tab and only if it loaded, otherwise
        // the normal one; the hover picture is drawn over either.
        Gdiplus::Image* picture = tab == m_current_tab && m_selected_picture != nullptr
                                      ? m_selected_picture.get()
                                      : m_normal_picture.get();
        if (picture != nullptr) {
            graphics.DrawImage(picture, place);
        }
        if (tab == m_hover_tab && m_hover_picture != nullptr) {
            graphics.DrawImage(m_hover_picture.get(), place);
        }
        // Captions are ANSI text and are widened for GDI+; the measured box centres them, so a
        // 52-pixel-wide caption in a 90-pixel tab starts 19 pixels in.
        const std::u16string caption = ansi_to_wide(pages.caption(tab).c_str());
        Gdiplus::RectF box;
        graphics.MeasureString(caption.c_str(), -1, &font, Gdiplus::PointF(0, 0), &box);
        const Gdiplus::PointF at(r.left + (r.Width() - box.Width) / 2,
                                 r.top + (r.Height() - box.Height) / 2);
        graphics.DrawString(caption.c_str(), -1, &font, at, &ink);
    }
}

// The whole client area is painted off-screen.
ui::LRESULT CBottomView::OnEraseBkgnd(ui::WPARAM, ui::LPARAM) { return ui::TRUE; }

ui::LRESULT CBottomView::OnSelectBottomTab(ui::WPARAM wParam, ui::LPARAM) {
    // The posted caption is taken over here and freed when the handler returns, whether or not it
    // names a tab; an unknown caption changes nothing.
    const std::unique_ptr<std::string> caption = take_bottom_tab_caption(wParam);
    const int tab = caption != nullptr ? pages.tab_of(*caption) : -1;
    if (tab >= 0) {
        select_tab(tab);
    }
    return 0;
}

ui::LRESULT CBottomView::OnAccountRecomputed(ui::WPARAM, ui::LPARAM) {
    pages.account_recomputed();
    return 0;
}

void CBottomView::add_log(int kind, const char* text) { pages.add_log(kind, text); }

// The client log always gets the text; the page gets it only while a view is published, read once
// into a local pointer.
void log_operation(int kind, const std::string& text) {
    vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_INFO, __FILE__, __LINE__, "%s",
                       text.c_str());
    if (CBottomView* bottom = g_bottom_view) {
        bottom->add_log(kind, text.c_str());
    }
}

void CBottomView::invalidate_pages(bool erase) {
    // The view and the visible pages get the same erase flag.
    Invalidate(erase);
    pages.invalidate_visible(erase);
}

// Each relay below forwards its arguments unchanged to the matching bottom_pages call.
void CBottomView::requery_holdings() { pages.requery_holdings(); }

int CBottomView::count_usd_positions() { return pages.count_usd_positions(); }

int CBottomView::count_rmb_positions() { return pages.count_rmb_positions(); }

void CBottomView::close_all_usd() { pages.close_all_usd(); }

void CBottomView::close_all_rmb() { pages.close_all_rmb(); }

void CBottomView::apply_delivery() { pages.apply_delivery(); }

void CBottomView::update_quote(const char* code, double sell, double buy, int decimals) {
    pages.update_quote(code, sell, buy, decimals);
}
