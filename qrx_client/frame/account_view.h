#pragma once

// CAccountView: the account column of the split layout, a scrolling view that stacks one
// account panel (CAccountDlg) per trading account, the renminbi account above the US-dollar
// account, each 184 pixels high and as wide as the content.
//
// Threads: the user-interface thread builds, refreshes and lays the panels out; the holdings
// workers update, clear and recalculate them and read the available funds back. Every
// operation holds the view's lock for its whole length and the panel's lock inside it, never
// the other order. Nothing under these locks waits for another thread: the panels store their
// new texts and queue a repaint, and what a recalculation asks of the bottom view (a risk
// line, the renminbi notice) is done after the lock is released.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/views/scroll_view.h"
#include "qrx_client/frame/account_dlg.h"

class CAccountView : public ui::CScrollView {
public:
    static constexpr int min_width = 385;
    static constexpr int min_height = 368;
    static constexpr int panel_height = min_height / 2;

    // Sets g_account_view.
    CAccountView();
    // Clears g_account_view after the panels are gone.
    ~CAccountView() override;

    // Replaces the panels by new ones for "CNY" and "USD", titled with the picture at
    // `title_picture` (GBK path), filled from the session's fund records and laid out. Does
    // not recalculate. User-interface thread.
    void rebuild_panels(const char* title_picture);
    // Fills every panel from the session's fund records again, then recalculates them.
    void refresh_panels();
    void clear_positions();
    // Every panel's positions are unknown until the next clear_positions (a holdings reply
    // that could not be read).
    void forget_positions();
    // The contract's figures in the panel of `key`; a key without a panel changes nothing.
    void update_position(const std::string& key, const std::string& contract,
                         double floating_profit, double rollover_interest, double margin);
    // Recalculates the panel of `key`, every panel (renminbi first) for the empty key, none
    // for an unknown key.
    void recalc(const std::string& key);
    // The available funds the panel of `key` shows (net value less margin, to two decimals);
    // 0 for "--", before the first recalculation, and for a key without a panel.
    double get_available_funds(const std::string& key);
    // Places panel i at (0, i * 184) of the content, as wide as the content.
    void layout_panels();
    // The panel of `key`, null without one: a look at its window. User-interface thread.
    CAccountDlg* find_panel(const std::string& key);

protected:
    void OnInitialUpdate() override;
    void OnSize(ui::UINT nType, int cx, int cy);
    void OnPaint();
    ui::LRESULT OnEraseBkgnd(ui::WPARAM, ui::LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void destroy_panels();
    // Hands each report to the bottom view. Called without the lock.
    static void deliver(const std::vector<account_recalc_report>& reports);

    // The view's lock; re-entered by layout_panels within rebuild_panels and by a resize
    // that a layout causes.
    std::recursive_mutex lock;
    std::map<std::string, CAccountDlg*> panel_map;     // by key: "CNY" before "USD"
    std::vector<std::unique_ptr<CAccountDlg>> panels;  // in creation order
};

// The account view while it exists; null before and after.
extern std::atomic<CAccountView*> g_account_view;
