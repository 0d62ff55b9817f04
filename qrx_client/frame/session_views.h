#pragma once

// The main frame's calls into the windows of a running session that other parts of the client
// make: the split child and its views (toolbar with the notice line, price tiles, account
// panels, bottom tabs). Each part wires its calls here when its window is made and takes them
// back when the window goes; until then a call finds no target: it does nothing and answers
// "no view". Worker threads use the calls too, so every call is safe from any thread and is
// made without a lock held.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/win_types.h"

namespace ui {
class CMDIFrameWnd;
}

struct session_view_calls {
    // The split layout: makes the session's child frame with its views in `frame`.
    std::function<void(ui::CMDIFrameWnd& frame)> create_split_child;

    // Toolbar view: scrolls `text` in the notice line; false when the line does not exist.
    std::function<bool(const std::string& text)> set_notice_line;

    // Price view: the codes whose tiles show new prices.
    std::function<void(const std::vector<std::string>& codes)> update_price_tiles;

    // Bottom view: its window (for WM_SELECT_BOTTOM_TAB), a line of the operation log (kind 1
    // success, 0 failure), a quote for its lists, the holdings' row counts of each currency
    // (-1 without the holdings page) and the start of each close-all.
    std::function<ui::HWND()> bottom_view_window;
    std::function<void(int kind, const std::string& text)> add_log;
    std::function<void(const std::string& code, double sell, double buy, int decimals)>
        update_bottom_quote;
    std::function<int()> count_usd_positions;
    std::function<int()> count_rmb_positions;
    std::function<void()> close_all_usd;
    std::function<void()> close_all_rmb;

    // Account view: the panels rebuilt with the title picture `picture_path`, and their
    // figures shown again from the fund records.
    std::function<void(const std::string& picture_path)> rebuild_account_panels;
    std::function<void()> refresh_account_panels;
};

class session_views {
public:
    // The calls as they stand; hold the pointer while calling.
    std::shared_ptr<const session_view_calls> calls() const;
    // Applies `change` to a copy and publishes it.
    void update(const std::function<void(session_view_calls&)>& change);

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const session_view_calls> current_ = std::make_shared<session_view_calls>();
};

// The process-wide calls.
session_views& get_session_views();
