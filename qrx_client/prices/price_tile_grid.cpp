/*
 * Fits the tiles into columns by client width, then rows, then the scrollable content size.
 */
#include "qrx_client/prices/price_tile_grid.h"

#include <algorithm>

price_tile_grid compute_price_tile_grid(int client_width, int tile_count) {
    price_tile_grid grid;
    // A width of 1000 with 7 tiles: 997 / 201 gives 4 columns, 2 rows and 799 by 239.
    int columns = (client_width - 3) / price_tile_grid::pitch_x;
    if (columns == 0) {
        columns = 1;
    }
    columns = std::max(1, std::min(columns, tile_count));
    grid.columns = columns;
    grid.rows = std::max(1, (tile_count + columns - 1) / columns);
    grid.total_width = price_tile_grid::pitch_x * grid.columns - price_tile_grid::gap;
    grid.total_height = price_tile_grid::pitch_y * grid.rows + 4 - price_tile_grid::gap;
    return grid;
}
