/*
 * Shows one tile per product in a scroll view, placed by compute_price_tile_grid, and keeps the
 * tiles' price texts on a shared price_quote_board. The constructor publishes a price_quotes
 * object that current_price_quotes hands out under a mutex. Its update_quotes copies each named
 * product's prices from its store into the board as texts and wakes the view. The view answers the
 * board's tiles-changed message on the user-interface thread by repainting the changed tiles and
 * passing rates to an open dialog. OnInitialUpdate loads the pictures, gives the board the window
 * and builds the tiles.
 */
#include "qrx_client/prices/view_advaced_price.h"

#include <mutex>

#include "platform/gdi/window_dc.h"
#include "platform/ui/core/messaging.h"
#include "qrx_client/controls/drawing/mem_dc.h"
#include "qrx_client/controls/drawing/skin_pictures.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/session/product_stores.h"

// Set by each constructed view and reset to null by any view's destructor.
view_advaced_price* g_price_view = nullptr;

namespace {

std::mutex current_quotes_mutex;
// Shared, so a caller that took it keeps the quotes and their board alive after the view
// unpublishes them.
std::shared_ptr<price_quotes> current_quotes;

void publish_quotes(std::shared_ptr<price_quotes> quotes) {
    std::lock_guard<std::mutex> hold(current_quotes_mutex);
    current_quotes = std::move(quotes);
}

// A tile's texts of a record's prices, with the record's decimals.
price_tile_texts tile_texts(const record_prices& prices) {
    const int decimals = rate_decimals(prices.decimals);
    price_tile_texts texts;
    texts.trend = prices.trend;
    texts.low = fixed_point_text(prices.low, decimals);
    texts.high = fixed_point_text(prices.high, decimals);
    texts.sell = fixed_point_text(prices.sell, decimals);
    texts.buy = fixed_point_text(prices.buy, decimals);
    texts.price = prices.is_price();
    return texts;
}

std::unique_ptr<Gdiplus::Image> load_panel_picture(const std::string& name) {
    Gdiplus::Status status = Gdiplus::Ok;
    return load_skin_picture(skin_picture_path(name), status);
}

}  // namespace

// Null before a view is constructed and after it is destroyed.
std::shared_ptr<price_quotes> current_price_quotes() {
    std::lock_guard<std::mutex> hold(current_quotes_mutex);
    return current_quotes;
}

// ---- price_quotes ----

bool price_quotes::update_quotes(const std::vector<std::string>& codes) {
    // update_tile stands first so every code is updated even after one fails; "all && update_tile"
    // would skip the rest.
    bool all = true;
    for (const std::string& code : codes) {
        all = update_tile(code) && all;
    }
    // Woken once per batch, after all tiles are stored.
    m_board->wake_view();
    return all;
}

bool price_quotes::update_tile(const std::string& code) {
    vex::mkst::istock_mgr* store = m_host.find_stock(code);
    // A code without a store, or one whose tile window is gone, counts as a failed update.
    if (store == nullptr || !ui::IsWindow(m_board->tile_of(code))) {
        return false;
    }
    return m_board->store(code, tile_texts(copy_prices(*store)));
}

// ---- view_advaced_price ----

BEGIN_MESSAGE_MAP(view_advaced_price, ui::CScrollView)
ON_WM_SIZE()
ON_WM_PAINT()
ON_MESSAGE(ui::WM_ERASEBKGND, &view_advaced_price::OnEraseBkgnd)
ON_MESSAGE(price_quote_board::WM_PRICE_TILES_CHANGED, &view_advaced_price::OnTilesChanged)
END_MESSAGE_MAP()

view_advaced_price::view_advaced_price(price_panel_host& host)
    : m_host(host),
      m_board(std::make_shared<price_quote_board>()),
      m_quotes(std::make_shared<price_quotes>(host, m_board)) {
    g_price_view = this;
    publish_quotes(m_quotes);
}

view_advaced_price::~view_advaced_price() {
    // Unpublished first so no caller takes the quotes anew; the board is then given no window
    // before the view and tiles are destroyed.
    publish_quotes(nullptr);
    m_board->set_view(0);
    DestroyInDestructor();
    delete_tiles();
    g_price_view = nullptr;
}

void view_advaced_price::OnInitialUpdate() {
    ui::CScrollView::OnInitialUpdate();
    // A provisional size until layout_tiles sets the grid's content size.
    SetScrollSizes(ui::MM_TEXT, ui::CSize(4000, 4000));
    m_pictures.background = load_panel_picture("price_panel_196x115.gif");
    m_pictures.rising = load_panel_picture("price_up_183x58.gif");
    m_pictures.falling = load_panel_picture("price_down_183x58.gif");
    m_pictures.flat = load_panel_picture("price_float_183x58.gif");
    m_board->set_view(GetSafeHwnd());
    rebuild_tiles();
}

void view_advaced_price::delete_tiles() {
    // Cleared before the tile windows go, so the board holds no handle of a destroyed window.
    m_board->clear();
    for (dlg_ad_price* tile : m_tiles) {
        if (tile->GetSafeHwnd() != 0) {
            tile->DestroyWindow();
        }
        delete tile;
    }
    m_tiles.clear();
    m_tile_map.clear();
}

void view_advaced_price::rebuild_tiles() {
    delete_tiles();
    for (vex::mkst::istock_mgr* store : m_host.stock_list()) {
        const vex::mkst::istock_t* record = store != nullptr ? store->get_stock() : nullptr;
        // Stores without a record and records of type 0 get no tile; add_new gives a product first
        // seen in a push type 0.
        if (record == nullptr || record->type == 0) {
            continue;
        }
        const record_prices prices = copy_prices(*store);
        price_tile_texts texts;
        texts.trend = prices.trend;
        // An unpriced record shows only its trend; its price texts stay empty.
        if (prices.priced) {
            texts = tile_texts(prices);
        }
        const std::string code = code_of(*store);
        auto* tile = new dlg_ad_price(code, m_board, m_pictures, m_host);
        // A tile whose window cannot be created is dropped, so the board, m_tiles and m_tile_map
        // hold only created tiles.
        if (!tile->Create(dlg_ad_price::IDD, this)) {
            delete tile;
            continue;
        }
        m_board->add(code, texts, tile->GetSafeHwnd());
        m_tiles.push_back(tile);
        m_tile_map[code] = tile;
    }
    // Forced, as the new tiles need placing even when the grid's shape is unchanged.
    layout_tiles(true);
}

void view_advaced_price::layout_tiles(bool force) {
    ui::CRect client;
    GetClientRect(&client);
    const int count = static_cast<int>(m_tiles.size());
    const price_tile_grid grid = compute_price_tile_grid(client.Width(), count);
    const ui::CPoint scrolled = GetScrollPosition();
    // Positions are in client coordinates, so the scroll offset is taken off.
    const int x0 = price_tile_grid::margin - scrolled.x;
    const int y0 = price_tile_grid::margin - scrolled.y;
    // Tiles move only when the shape changes or on force: a width change within the same column
    // count leaves them in place.
    const bool moved = force || grid.columns != m_grid.columns || grid.rows != m_grid.rows;
    m_grid = grid;
    if (moved) {
        for (int k = 0; k < count; ++k) {
            // Row by row: with 4 columns, tile 5 sits in row 1, column 1, at x0 + 201 and y0 +
            // 120.
            const int row = k / grid.columns;
            const int column = k % grid.columns;
            m_tiles[static_cast<std::size_t>(k)]->MoveWindow(
                x0 + price_tile_grid::pitch_x * column, y0 + price_tile_grid::pitch_y * row,
                price_tile_grid::tile_width, price_tile_grid::tile_height);
        }
    }
    // Last: scroll bars that come or go change the client width, and the layout that this
    // size change starts is then the one that counts.
    SetScrollSizes(ui::MM_TEXT, ui::CSize(grid.total_width, grid.total_height));
}

bool view_advaced_price::update_quotes(const std::vector<std::string>& codes) {
    return m_quotes->update_quotes(codes);
}

void view_advaced_price::refresh_tile_defaults() {
    for (const auto& [code, tile] : m_tile_map) {
        tile->reload_default_lots();
    }
}

void view_advaced_price::OnSize(ui::UINT, int cx, int cy) {
    // Skipped with no tiles or a zero-sized client.
    if (!m_tiles.empty() && cx != 0 && cy != 0) {
        layout_tiles(false);
    }
}

void view_advaced_price::OnPaint() {
    ui::CPaintDC dc(this);
    ui::CRect client;
    GetClientRect(&client);
    draw_util::CMemDC memory(&dc, client);
    // Only the background is filled here, through a memory DC.
    memory.FillSolidRect(&client, dc.GetBkColor());
}

ui::LRESULT view_advaced_price::OnTilesChanged(ui::WPARAM, ui::LPARAM) {
    for (const price_quote_board::changed_tile& changed : m_board->take_changed()) {
        // Repainted without erasing its background.
        if (ui::CWnd* w = ui::CWnd::FromHandle(changed.tile)) {
            w->Invalidate(ui::FALSE);
        }
        // Here, on the user-interface thread, the dialog is the one its tile's click runs
        // now: the click withdraws it before the dialog goes.
        if (changed.open_dialog != nullptr) {
            changed.open_dialog->set_rates(changed.sell, changed.buy);
        }
    }
    return 0;
}
