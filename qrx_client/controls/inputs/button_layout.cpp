/*
 * Works out where an image button draws its picture and its caption inside the content rectangle.
 * layout_button first clamps both sizes to the content, then takes one of three paths: a caption
 * alone, centred; the picture and caption as one group for the four side-by-side modes; or a
 * centred picture with the caption placed against it. The results are rectangles whose sizes are
 * the clamped sizes.
 */
#include "qrx_client/controls/inputs/button_layout.h"

#include <algorithm>

namespace {

// Picture and caption side by side (or one above the other) as one group, centred when the
// group fits and pushed to the two opposite edges, one pixel in, when it does not.
void place_group(const button_layout_input& in, int tw, int th, int iw, int ih, int& px, int& py,
                 int& cx, int& cy) {
    const int W = in.content_width;
    const int H = in.content_height;
    const int g = in.gap;
    switch (in.mode) {
        // Example: W = 100, tw = 40, g = 2, iw = 20 gives sum 62, so cx = 19 and px = 19 + 40 + 2
        // = 61. With W = 50 the sum does not fit, so cx = 1 and px = 50 − 20 − 1 = 29.
        case BTNIT_TEXT_LEFT: {
            const int sum = tw + g + iw;
            cy = (H - th) / 2;
            // Across the group's axis the picture is centred one pixel further on than the
            // caption, as in each group mode.
            py = 1 + (H - ih) / 2;
            if (sum <= W) {
                cx = (W - sum) / 2;
                px = cx + tw + g;
            } else {
                cx = 1;
                px = W - iw - 1;
            }
            break;
        }
        case BTNIT_TEXT_ABOVE: {
            const int sum = th + g + ih;
            cx = (W - tw) / 2;
            px = 1 + (W - iw) / 2;
            if (sum <= H) {
                cy = (H - sum) / 2;
                py = cy + th + g;
            } else {
                cy = 1;
                py = H - ih - 1;
            }
            break;
        }
        case BTNIT_TEXT_RIGHT: {
            const int sum = tw + g + iw;
            py = 1 + (H - ih) / 2;
            cy = (H - th) / 2;
            if (sum <= W) {
                px = (W - sum) / 2;
                cx = px + iw + g;
            } else {
                px = 1;
                cx = W - tw - 1;
            }
            break;
        }
        default: {  // BTNIT_TEXT_BELOW
            const int sum = th + g + ih;
            px = 1 + (W - iw) / 2;
            cx = (W - tw) / 2;
            if (sum <= H) {
                py = (H - sum) / 2;
                cy = py + ih + g;
            } else {
                py = 1;
                cy = H - th - 1;
            }
            break;
        }
    }
}

// The caption around a centred picture.
void place_caption(const button_layout_input& in, int tw, int th, int iw, int ih, int px, int py,
                   int& cx, int& cy) {
    const int W = in.content_width;
    const int H = in.content_height;
    const int g = in.gap;
    cx = (W - tw) / 2;
    cy = (H - th) / 2;
    // The caption starts centred. Each _IN mode moves it inside the picture, g pixels from the
    // named edge: RIGHT_IN with px = 40, iw = 30, g = 2 and tw = 20 gives cx = 48.
    switch (in.mode) {
        case BTNIT_TEXT_LEFT_IN: cx = px + g; break;
        case BTNIT_TEXT_TOP_IN: cy = py + g; break;
        case BTNIT_TEXT_RIGHT_IN: cx = px + iw - g - tw; break;
        case BTNIT_TEXT_BOTTOM_IN: cy = py + ih - g - th; break;
        // LOW sets y to 12 whatever H is, and x to two pixels right of centre.
        case BTNIT_TEXT_LOW:
            cx = (W - tw) / 2 + 2;
            cy = 12;
            break;
        default: break;  // BTNIT_CENTER, and the group modes without a caption
    }
}

}  // namespace

button_layout layout_button(const button_layout_input& in) {
    const int W = in.content_width;
    const int H = in.content_height;
    // The float sizes are truncated toward zero before clamping, so a 40.7-pixel caption counts as
    // 40.
    const int tw = std::min(static_cast<int>(in.caption_width), W);
    const int th = std::min(static_cast<int>(in.caption_height), H);
    const int iw = in.has_picture ? std::min(in.picture_width, W) : 0;
    const int ih = in.has_picture ? std::min(in.picture_height, H) : 0;

    int px = 1, py = 1, cx = 0, cy = 0;
    if (!in.has_picture) {
        cx = 1 + (W - tw) / 2;
        cy = 1 + (H - th) / 2;
    } else if (in.has_caption && in.mode >= BTNIT_TEXT_LEFT && in.mode <= BTNIT_TEXT_BELOW) {
        // A group mode with no caption falls to the last branch, where place_caption leaves the
        // caption centred.
        place_group(in, tw, th, iw, ih, px, py, cx, cy);
    } else {
        px = 1 + (W - iw) / 2;
        py = 1 + (H - ih) / 2;
        place_caption(in, tw, th, iw, ih, px, py, cx, cy);
    }
    return button_layout{ui::CRect(px, py, px + iw, py + ih), ui::CRect(cx, cy, cx + tw, cy + th)};
}
