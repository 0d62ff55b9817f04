#pragma once

// CBottomView: the bottom row of the split layout. A row of picture tabs along its top and,
// below them, the list page of the current tab: open positions, physical deliveries (for
// customers who may deliver), pending orders, closed positions and the activity log. The
// pages come from the registered page makers (bottom_pages). The view is also the relay
// through which the rest of the client reaches the pages; the relays may be called from any
// thread, and workers ask for a tab only by posting WM_SELECT_BOTTOM_TAB.
//
// Tab selection: the first selection is free; after it a tab changes only while the trade
// connection is up, else the readiness gate's message is shown. Selecting the holdings or the
// pending-order tab, also when it is already current, queries that page again.

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "platform/gdi/gdiplus_image.h"
#include "platform/ui/controls/tool_tip_ctrl.h"
#include "platform/ui/views/form_view.h"
#include "qrx_client/frame/bottom_pages.h"

class CBottomView : public ui::CFormView {
public:
    enum { IDD = 141 };
    // The pages' top, below the tabs.
    static constexpr int page_top = 41;

    // Four or five tabs by the session's delivery flag as it stands now. Sets g_bottom_view.
    CBottomView();
    // Clears g_bottom_view, then destroys the pages.
    ~CBottomView() override;

    // Tab i's rectangle: 90 x 35 pixels at (10 + 95 i, 5).
    static ui::CRect tab_rect(int tab);

    // Loads the normal, hover and selected pictures (GBK paths) in this order; a null path or
    // a picture that does not load leaves it and the ones after it without a picture.
    void load_tab_pictures(const char* normal, const char* hover, const char* selected);
    void select_tab(int tab);
    // Places the current page below the tabs over the rest of the client area and shows it.
    void layout_page();

    int tab_count() const { return pages.tab_count(); }
    int current_tab() const { return m_current_tab; }
    int hover_tab() const { return m_hover_tab; }
    // The tip the tab shows: its caption, or "刷新" and its caption on a refreshable
    // current tab under the mouse.
    const std::string& tab_tip(int tab) const { return m_tips.at(tab); }
    // The current tab's page window; null without a page.
    ui::CWnd* current_page() const { return pages.window(m_current_tab); }

    // Relays, from any thread.
    void add_log(int kind, const char* text);
    void invalidate_pages(bool erase);
    void requery_holdings();
    int count_usd_positions();
    int count_rmb_positions();
    void close_all_usd();
    void close_all_rmb();
    void apply_delivery();
    void update_quote(const char* code, double sell, double buy, int decimals);

protected:
    void OnInitialUpdate() override;
    ui::BOOL PreTranslateMessage(ui::MSG* pMsg) override;
    void OnSize(ui::UINT nType, int cx, int cy);
    void OnPaint();
    ui::LRESULT OnEraseBkgnd(ui::WPARAM, ui::LPARAM);
    void OnMouseMove(ui::UINT nFlags, ui::CPoint point);
    void OnLButtonDown(ui::UINT nFlags, ui::CPoint point);
    ui::LRESULT OnSelectBottomTab(ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnAccountRecomputed(ui::WPARAM wParam, ui::LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // The tab under `point`; -1 for none.
    int tab_at(ui::CPoint point) const;
    void set_tip(int tab, const std::string& text);
    // Whether the tab may change now: the first selection may; later ones need the trade
    // connection, and without it the gate's message is shown.
    bool selection_allowed();

    bottom_pages pages;
    int m_current_tab = 0;
    bool m_first_select = true;
    int m_hover_tab = -1;
    std::array<std::string, bottom_pages::max_tabs> m_tips;
    std::unique_ptr<Gdiplus::Image> m_hover_picture;
    std::unique_ptr<Gdiplus::Image> m_selected_picture;
    std::unique_ptr<Gdiplus::Image> m_normal_picture;
    ui::CToolTipCtrl m_tooltip;
};

// The bottom view while it exists; null before and after.
extern std::atomic<CBottomView*> g_bottom_view;

// An operation's outcome: written to the client's log, and to the operation log page while
// the bottom view exists (a request sent before the session ended may return after it has
// gone). Any thread.
void log_operation(int kind, const std::string& text);
