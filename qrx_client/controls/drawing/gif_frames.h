#pragma once

// The frames of a GIF picture as the animation control plays them: each frame's own raster
// (one palette index a pixel, as the file stores it), its place on the animation's canvas,
// its delay and its transparent index, read with giflib.

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

struct gif_frame {
    int width = 0;
    int height = 0;
    // Of the frame's colour table: 1 to 8.
    int bits_per_pixel = 8;
    // Bytes of one raster row: the width rounded up to a multiple of 4.
    int row_bytes = 0;
    // Top row first, one palette index a pixel.
    std::vector<std::uint8_t> raster;
    // 2^bits_per_pixel opaque colours; a grey ramp when the file has no colour table.
    std::vector<QRgb> palette;
    // The palette index that is not drawn; -1 for none.
    int transparent_index = -1;
    // Where the frame's top-left corner lies on the animation's canvas.
    int x = 0;
    int y = 0;
    // How long the frame stays, in milliseconds; 0 when the file gives none.
    int delay_ms = 0;
    // The frame is drawn over what was shown before it (it leaves its predecessor in place),
    // which the control approximates by the first frame: its transparent pixels show that one.
    bool shows_first_frame = false;

    // The frame as premultiplied ARGB, its transparent pixels clear; indices beyond the
    // palette are black.
    QImage image() const;
};

struct gif_frame_set {
    std::vector<gif_frame> frames;
    // How often the animation plays: 0 for endless; 1 when the file does not say.
    int loop_count = 1;
};

// Reads the GIF file at `path` (GBK, "\" or "/" between folders) into `set`, replacing what
// it held, and returns the number of frames. A file that cannot be read or is not a GIF
// gives 0; in a file damaged part-way the frames before the damage are kept.
int load_gif(const std::string& path, gif_frame_set& set);
