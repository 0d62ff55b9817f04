#pragma once

// The main frame's calls into the windows of a running session that the split layout makes:
// the split child itself, the toolbar view's notice line and the price tiles. The layout wires
// its calls here when its windows are made and takes them back when they go; until then a call
// finds no target and does nothing. Worker threads use the calls too, so every call is safe
// from any thread and is made without a lock held. (The bottom view and the account panels
// are reached through their own process-wide pointers.)

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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
