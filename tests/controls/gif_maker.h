#pragma once

// GIF files made by the tests, written with giflib's encoder.

#include <QRgb>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace controls_test {

struct gif_maker_frame {
    int x = 0;
    int y = 0;
    int width = 1;
    int height = 1;
    // width x height palette indices, top row first.
    std::vector<std::uint8_t> pixels;
    // A multiple of 10 (the file counts hundredths of a second).
    int delay_ms = 0;
    int transparent_index = -1;
    int disposal = 0;
    // Empty: the frame uses the global table. Sizes are powers of two.
    std::vector<QRgb> local_palette;
    bool interlaced = false;
};

struct gif_maker_file {
    int width = 1;
    int height = 1;
    // Empty: the file has no global table.
    std::vector<QRgb> global_palette;
    // The looping block's count; none: the file has no looping block.
    std::optional<int> loops;
    std::vector<gif_maker_frame> frames;
};

// Writes `file` to `path`; false when giflib refused.
bool write_gif(const QString& path, const gif_maker_file& file);

// A frame of w x h whose pixel (x, y) has index value(x, y).
template <class F>
gif_maker_frame gif_pattern_frame(int w, int h, F value) {
    gif_maker_frame frame;
    frame.width = w;
    frame.height = h;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            frame.pixels.push_back(static_cast<std::uint8_t>(value(x, y)));
        }
    }
    return frame;
}

}  // namespace controls_test
