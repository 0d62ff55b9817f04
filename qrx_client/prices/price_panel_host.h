#pragma once

// The products the price panels show, as the main frame holds them. The trading gate and the
// instant-open dialog that a tile's click opens are the frame's own (frame_trade_state.h,
// frame_dialogs.h).

#include <string>
#include <vector>

#include "include/interface/istock_mgr.h"

class price_panel_host {
public:
    // The listed products, by display order ascending.
    virtual std::vector<vex::mkst::istock_mgr*> stock_list() = 0;
    // The store of a product, or null. Any thread.
    virtual vex::mkst::istock_mgr* find_stock(const std::string& code) = 0;

protected:
    ~price_panel_host() = default;
};
