#pragma once

// view_advaced_price: the price view of the main window's middle row. One tile (dlg_ad_price)
// for every product the customer shows, in display order, in a grid that follows the view's
// width; the tiles show the prices the quote parser reports.
//
// Threads: building, laying out, painting and clicks run on the user-interface thread.
// update_quotes runs on the parser thread: it formats the new prices into the quote board
// and wakes the view once per batch, and never touches a tile window. The parser reaches the
// view through current_price_quotes(), which stays valid while it is used even when the view
// goes meanwhile.

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/views/scroll_view.h"
#include "qrx_client/prices/dlg_ad_price.h"
#include "qrx_client/prices/price_panel_host.h"
#include "qrx_client/prices/price_quote_board.h"
#include "qrx_client/prices/price_tile_grid.h"

// The prices the parser reports, formatted into the price view's tiles. Any thread.
class price_quotes {
public:
    price_quotes(price_panel_host& host, std::shared_ptr<price_quote_board> board)
        : m_host(host), m_board(std::move(board)) {}

    // update_tile for each code in order, then one wake-up of the view; true when each
    // succeeded.
    bool update_quotes(const std::vector<std::string>& codes);
    // The product's current prices into its tile's texts; false without the product, its
    // tile or the tile's window.
    bool update_tile(const std::string& code);

private:
    price_panel_host& m_host;
    const std::shared_ptr<price_quote_board> m_board;
};

// The price view's quotes, or null while there is no price view.
std::shared_ptr<price_quotes> current_price_quotes();

class view_advaced_price;
// The price view, from its construction to its destruction; user-interface thread.
extern view_advaced_price* g_price_view;

class view_advaced_price : public ui::CScrollView {
public:
    explicit view_advaced_price(price_panel_host& host);
    ~view_advaced_price() override;

    void OnInitialUpdate() override;

    // Destroys every tile and makes them anew for the shown products.
    void rebuild_tiles();
    // Computes the grid for the client width; moves the tiles when forced or when the number
    // of columns or rows changed.
    void layout_tiles(bool force);
    // On the parser thread, as price_quotes::update_quotes.
    bool update_quotes(const std::vector<std::string>& codes);
    // Every tile reloads its default lots.
    void refresh_tile_defaults();

    const std::vector<dlg_ad_price*>& tiles() const { return m_tiles; }
    // The texts the product's tile shows; the dashes without a tile.
    price_tile_texts texts_of(const std::string& code) const { return m_board->texts(code); }
    const price_tile_grid& grid() const { return m_grid; }

protected:
    void OnSize(ui::UINT nType, int cx, int cy);
    void OnPaint();
    ui::LRESULT OnEraseBkgnd(ui::WPARAM, ui::LPARAM) { return ui::TRUE; }
    ui::LRESULT OnTilesChanged(ui::WPARAM, ui::LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void delete_tiles();

    price_panel_host& m_host;
    std::shared_ptr<price_quote_board> m_board;
    std::shared_ptr<price_quotes> m_quotes;
    std::map<std::string, dlg_ad_price*> m_tile_map;
    std::vector<dlg_ad_price*> m_tiles;  // owned, in display order
    price_tile_pictures m_pictures;
    price_tile_grid m_grid{0, 0, 0, 0};
};
