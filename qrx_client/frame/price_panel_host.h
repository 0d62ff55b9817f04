#pragma once

// What the price panels ask of the main frame and of the order screens: the products and the
// instant-open dialog that a tile's click opens. The trading gate is the frame's
// (frame_trade_state.h).

#include <memory>
#include <string>
#include <vector>

#include "include/interface/istock_mgr.h"
#include "platform/ui/wnd.h"

// What the instant-open dialog starts with.
struct instant_open_preset {
    std::vector<std::string> products;  // codes, the first selected
    std::string sell_rate;              // fixed-point texts with the product's decimals
    std::string buy_rate;
    std::string lots;
    std::string points;
    int direction = 2;  // 1 sell, any other value buy
    // False keeps the product and the direction as preset.
    bool free_choice = true;
};

// An instant-open dialog, shared between the tile that runs it and the quote parser that
// sends it new rates, so the parser never reaches a dialog object that is gone.
class instant_open_dialog {
public:
    virtual ~instant_open_dialog() = default;
    // Runs the dialog modally; user-interface thread.
    virtual void run() = 0;
    // Shows new rates; any thread. Once the dialog has ended nothing happens.
    virtual void set_rates(const std::string& sell, const std::string& buy) = 0;
};

class price_panel_host {
public:
    // The listed products, by display order ascending.
    virtual std::vector<vex::mkst::istock_mgr*> stock_list() = 0;
    // The store of a product, or null. Any thread.
    virtual vex::mkst::istock_mgr* find_stock(const std::string& code) = 0;
    // The instant-open dialog over `parent`, not shown yet.
    virtual std::shared_ptr<instant_open_dialog> make_instant_open(
        const instant_open_preset& preset, ui::CWnd* parent) = 0;

protected:
    ~price_panel_host() = default;
};
