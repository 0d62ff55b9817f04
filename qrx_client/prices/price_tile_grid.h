#pragma once

// The grid the price view lays its tiles out in: as many 196 x 115 tiles side by side as the
// client width takes, 5 pixels apart inside a 2-pixel margin, row after row.

struct price_tile_grid {
    static constexpr int tile_width = 196;
    static constexpr int tile_height = 115;
    static constexpr int gap = 5;
    static constexpr int margin = 2;
    static constexpr int pitch_x = tile_width + gap;   // 201
    static constexpr int pitch_y = tile_height + gap;  // 120

    int columns = 1;
    int rows = 1;
    // The content size the view scrolls over.
    int total_width = 0;
    int total_height = 0;
};

// At least one column and one row, never more columns than tiles.
price_tile_grid compute_price_tile_grid(int client_width, int tile_count);
