#pragma once

// The texts every price tile shows, kept apart from the tile windows so that the quote parser
// writes prices without touching a window: the parser stores a product's new texts under the
// board's small lock and wakes the view once per batch; the view then repaints the tiles that
// changed and hands the new prices to a tile's open instant-open dialog, both on the
// user-interface thread. Rebuilding the tiles replaces the board's entries under the same
// lock, so the parser never writes to a tile that is being destroyed, and neither thread
// waits for the other beyond a few map operations.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ui/core/win_messages.h"
#include "platform/ui/core/win_types.h"
#include "qrx_client/session/frame_dialogs.h"

struct price_tile_texts {
    int trend = 1;
    std::string low = "--";
    std::string high = "--";
    std::string sell = "----";
    std::string buy = "----";
    // Whether sell and buy are a price to deal at (record_prices::is_price). The tile shows
    // what was pushed either way; a dialog opened from it takes only a price.
    bool price = false;
};

class price_quote_board {
public:
    // The view handle that wake-ups go to; 0 stops them.
    void set_view(ui::HWND view);

    // User-interface thread: the tiles are rebuilt.
    void clear();
    void add(const std::string& code, const price_tile_texts& texts, ui::HWND tile);

    // A tile's texts; the defaults for a code without a tile.
    price_tile_texts texts(const std::string& code) const;
    // The tile window of a code, 0 without one.
    ui::HWND tile_of(const std::string& code) const;

    // Stores new texts of a tile and marks it changed. False when the code has no tile.
    bool store(const std::string& code, const price_tile_texts& texts);
    // Wakes the view once for everything stored since its last take_changed; any thread.
    void wake_view();

    struct changed_tile {
        ui::HWND tile = 0;
        // The tile's open instant-open dialog, null for none; user-interface thread.
        instant_open_dialog* open_dialog = nullptr;
        // The dialog's rates: the tile's texts, empty while they are no price.
        std::string sell;
        std::string buy;
    };
    // The tiles whose texts changed since the last call.
    std::vector<changed_tile> take_changed();

    // The dialog a tile's click runs, while it runs; user-interface thread.
    void set_open_dialog(const std::string& code, instant_open_dialog* dialog);
    // Clears it again, unless another dialog took its place meanwhile.
    void clear_open_dialog(const std::string& code, const instant_open_dialog* dialog);

    // Posted to the view when tiles changed.
    static constexpr ui::UINT WM_PRICE_TILES_CHANGED = ui::WM_USER + 40;

private:
    struct slot {
        price_tile_texts texts;
        ui::HWND tile = 0;
        bool changed = false;
        instant_open_dialog* open_dialog = nullptr;
    };

    mutable std::mutex mutex_;
    std::map<std::string, slot> slots_;
    ui::HWND view_ = 0;
    bool wake_pending_ = false;
};
