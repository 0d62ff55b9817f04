/*
 * Keeps the account panels behind one recursive lock and relays the holdings workers' calls to
 * them. rebuild_panels makes one panel per currency and indexes it by key in panel_map; the
 * update, clear and recalc relays either look a panel up or walk all of them; layout_panels stacks
 * them by index. Each public operation runs inside guarded, which logs an exception instead of
 * passing it to the caller. Recalculations collect their reports under the lock, and deliver hands
 * them to the bottom view only after the lock is released.
 */
#include "qrx_client/frame/account_view.h"

#include <algorithm>
#include <exception>

#include "platform/gdi/window_dc.h"
#include "platform/ui/core/messaging.h"
#include "qrx_client/controls/drawing/mem_dc.h"
#include "qrx_client/foundation/component/log_handle.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/frame/bottom_view.h"
#include "qrx_client/session/window_messages.h"

// The constructor sets it and the destructor clears it first; it is loaded atomically, so other
// threads see either the view or null.
std::atomic<CAccountView*> g_account_view{nullptr};

namespace {

// Runs one view operation. An exception ends it with the locks released and the figures on
// screen as they were; it is logged, and the caller (often a worker) goes on.
template <class Operation>
void guarded(const char* name, Operation&& operation) noexcept {
    try {
        operation();
    } catch (const std::exception& e) {
        vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_ERROR, __FILE__, __LINE__,
                           "account view: %s failed: %s", name, e.what());
    } catch (...) {
        // Any other exception would end the program at this noexcept.
        vex::tt::log_write(vex::tt::get_logger(), vex::tt::LOG_LEVEL_ERROR, __FILE__, __LINE__,
                           "account view: %s failed", name);
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CAccountView, ui::CScrollView)
ON_WM_SIZE()
ON_WM_PAINT()
ON_MESSAGE(ui::WM_ERASEBKGND, &CAccountView::OnEraseBkgnd)
END_MESSAGE_MAP()

CAccountView::CAccountView() { g_account_view.store(this); }

CAccountView::~CAccountView() {
    // Cleared before the lock is taken, so a thread that loads the global from here on finds no
    // view, and one already holding the lock finishes before the panels go.
    g_account_view.store(nullptr);
    {
        std::lock_guard guard(lock);
        destroy_panels();
    }
    DestroyInDestructor();
}

void CAccountView::destroy_panels() {
    // The map holds raw pointers into panels, so it is emptied first, leaving no entry that points
    // at a destroyed panel.
    panel_map.clear();
    for (std::unique_ptr<CAccountDlg>& panel : panels) {
        panel->DestroyWindow();
    }
    panels.clear();
}

void CAccountView::OnInitialUpdate() {
    ui::CScrollView::OnInitialUpdate();
    SetScrollSizes(ui::MM_TEXT, ui::CSize(min_width, min_height));
}

void CAccountView::OnSize(ui::UINT, int cx, int cy) {
    // The content is never smaller than the minimum: a client 300 pixels wide gets content 385
    // pixels wide and a horizontal scroll bar, so the panels keep their width.
    SetScrollSizes(ui::MM_TEXT, ui::CSize(std::max(cx, min_width), std::max(cy, min_height)));
    layout_panels();
}

void CAccountView::rebuild_panels(const char* title_picture) {
    guarded("rebuild_panels", [&] {
        std::lock_guard guard(lock);
        destroy_panels();
        // This order is the stacking order: the renminbi panel gets index 0 and the dollar panel
        // index 1.
        const std::pair<const std::string*, const std::string*> accounts[] = {
            {&CURRENCY_CNY, &CURRENCY_CNY_LABEL}, {&CURRENCY_USD, &CURRENCY_USD_LABEL}};
        for (const auto& [key, label] : accounts) {
            auto panel = std::make_unique<CAccountDlg>(*key, *label);
            // A panel whose window cannot be made is freed at the end of this pass and never
            // enters panel_map, so calls with its key change nothing.
            if (!panel->Create(CAccountDlg::IDD, this)) {
                continue;
            }
            panel->ShowWindow(ui::SW_SHOW);
            panel->refresh_fund_record();
            panel->set_title(title_picture);
            panel_map[*key] = panel.get();
            panels.push_back(std::move(panel));
        }
        layout_panels();
    });
}

void CAccountView::refresh_panels() {
    guarded("refresh_panels", [&] {
        std::vector<account_recalc_report> reports;
        {
            std::lock_guard guard(lock);
            for (const auto& [key, panel] : panel_map) {
                panel->refresh_fund_record();
            }
            for (const std::unique_ptr<CAccountDlg>& panel : panels) {
                reports.push_back(panel->recalc());
            }
        }
        deliver(reports);
    });
}

void CAccountView::clear_positions() {
    guarded("clear_positions", [&] {
        std::lock_guard guard(lock);
        for (const std::unique_ptr<CAccountDlg>& panel : panels) {
            panel->clear_positions();
        }
    });
}

void CAccountView::forget_positions() {
    guarded("forget_positions", [&] {
        std::lock_guard guard(lock);
        for (const std::unique_ptr<CAccountDlg>& panel : panels) {
            panel->forget_positions();
        }
    });
}

void CAccountView::update_position(const std::string& key, const std::string& contract,
                                   double floating_profit, double rollover_interest,
                                   double margin) {
    guarded("update_position", [&] {
        std::lock_guard guard(lock);
        const auto found = panel_map.find(key);
        if (found != panel_map.end()) {
            found->second->update_position(contract, floating_profit, rollover_interest, margin);
        }
    });
}

void CAccountView::recalc(const std::string& key) {
    guarded("recalc", [&] {
        std::vector<account_recalc_report> reports;
        {
            std::lock_guard guard(lock);
            for (const std::unique_ptr<CAccountDlg>& panel : panels) {
                // The empty key matches every panel, walked in creation order, so renminbi reports
                // come first.
                if (key.empty() || panel->account_key == key) {
                    reports.push_back(panel->recalc());
                }
            }
        }
        deliver(reports);
    });
}

double CAccountView::get_available_funds(const std::string& key) {
    // Stays 0 for a key without a panel and when the lookup throws.
    double funds = 0;
    guarded("get_available_funds", [&] {
        std::lock_guard guard(lock);
        const auto found = panel_map.find(key);
        if (found != panel_map.end()) {
            funds = found->second->available_funds();
        }
    });
    return funds;
}

CAccountDlg* CAccountView::find_panel(const std::string& key) {
    // The pointer is returned after the lock is released; it is valid only until the next
    // rebuild_panels or the view's end.
    std::lock_guard guard(lock);
    const auto found = panel_map.find(key);
    return found != panel_map.end() ? found->second : nullptr;
}

void CAccountView::layout_panels() {
    guarded("layout_panels", [&] {
        std::lock_guard guard(lock);
        // Before the view's window exists there is no scroll position to place the panels against.
        if (GetSafeHwnd() == 0) {
            return;
        }
        const ui::CPoint scroll = GetScrollPosition();
        const int width = GetTotalSize().cx;
        for (std::size_t i = 0; i < panels.size(); ++i) {
            // The panels stack by index under the scroll offset: with the content scrolled down 50
            // pixels, panel 1 sits at 184 - 50 = 134 and panel 0 at -50.
            const int top = static_cast<int>(i) * panel_height - scroll.y;
            panels[i]->MoveWindow(-scroll.x, top, width, panel_height);
        }
    });
}

void CAccountView::deliver(const std::vector<account_recalc_report>& reports) {
    for (const account_recalc_report& report : reports) {
        // Loaded for each report; once no bottom view exists, the remaining reports are dropped.
        CBottomView* bottom = g_bottom_view.load();
        if (bottom == nullptr) {
            return;
        }
        if (report.renminbi_recomputed) {
            // Posted, not sent, so this thread does not wait for the user-interface thread.
            ui::PostMessage(bottom->GetSafeHwnd(), WM_ACCOUNT_RECOMPUTED);
        }
        if (!report.risk_line.empty()) {
            bottom->add_log(1, report.risk_line.c_str());
        }
    }
}

void CAccountView::OnPaint() {
    ui::CPaintDC dc(this);
    ui::CRect client;
    GetClientRect(&client);
    draw_util::CMemDC memory(&dc, client);
    memory.FillSolidRect(&client, ui::RGB(242, 242, 242));
}

// The whole client area is painted off-screen.
ui::LRESULT CAccountView::OnEraseBkgnd(ui::WPARAM, ui::LPARAM) { return ui::TRUE; }
