#include "qrx_client/controls/inputs/button_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct layout_case {
    const char* name;
    ui::BYTE mode;
    bool picture;
    float tw, th;  // the caption as measured; 0 x 0 for an empty caption
    int iw, ih;
    ui::CPoint expected_picture;
    ui::CPoint expected_caption;
};

// Content rectangle 100 x 40 (a 102 x 42 button), gap 2.
constexpr int W = 100, H = 40;

const layout_case cases[] = {
    // Without a picture the caption is centred in the content rectangle in every mode.
    {"none, center", BTNIT_CENTER, false, 30, 14, 0, 0, {1, 1}, {36, 14}},
    {"none, text left", BTNIT_TEXT_LEFT, false, 30, 14, 0, 0, {1, 1}, {36, 14}},
    {"none, text below", BTNIT_TEXT_BELOW, false, 30, 14, 0, 0, {1, 1}, {36, 14}},
    {"none, text left in", BTNIT_TEXT_LEFT_IN, false, 30, 14, 0, 0, {1, 1}, {36, 14}},
    {"none, text low", BTNIT_TEXT_LOW, false, 30, 14, 0, 0, {1, 1}, {36, 14}},
    // Groups that fit: centred together.
    {"text left, fits", BTNIT_TEXT_LEFT, true, 30, 14, 20, 16, {56, 13}, {24, 13}},
    {"text above, fits", BTNIT_TEXT_ABOVE, true, 30, 14, 20, 16, {41, 20}, {35, 4}},
    {"text right, fits", BTNIT_TEXT_RIGHT, true, 30, 14, 20, 16, {24, 13}, {46, 13}},
    {"text below, fits", BTNIT_TEXT_BELOW, true, 30, 14, 20, 16, {41, 4}, {35, 22}},
    // Groups that do not fit: pushed to the opposite edges, 1 pixel in.
    {"text left, too wide", BTNIT_TEXT_LEFT, true, 70, 14, 40, 16, {59, 13}, {1, 13}},
    {"text above, too tall", BTNIT_TEXT_ABOVE, true, 30, 14, 20, 30, {41, 9}, {35, 1}},
    {"text right, too wide", BTNIT_TEXT_RIGHT, true, 70, 14, 40, 16, {1, 13}, {29, 13}},
    {"text below, too tall", BTNIT_TEXT_BELOW, true, 30, 14, 20, 30, {41, 1}, {35, 25}},
    // A group mode without a caption centres the picture alone.
    {"text left, no caption", BTNIT_TEXT_LEFT, true, 0, 0, 20, 16, {41, 13}, {50, 20}},
    {"text below, no caption", BTNIT_TEXT_BELOW, true, 0, 0, 20, 16, {41, 13}, {50, 20}},
    // The picture centred, the caption by the mode.
    {"center", BTNIT_CENTER, true, 30, 14, 20, 16, {41, 13}, {35, 13}},
    {"text left in", BTNIT_TEXT_LEFT_IN, true, 30, 14, 20, 16, {41, 13}, {43, 13}},
    {"text top in", BTNIT_TEXT_TOP_IN, true, 30, 14, 20, 16, {41, 13}, {35, 15}},
    {"text right in", BTNIT_TEXT_RIGHT_IN, true, 30, 14, 20, 16, {41, 13}, {29, 13}},
    {"text bottom in", BTNIT_TEXT_BOTTOM_IN, true, 30, 14, 20, 16, {41, 13}, {35, 13}},
    {"text low", BTNIT_TEXT_LOW, true, 30, 14, 20, 16, {41, 13}, {37, 12}},
    {"unknown mode acts as center", 12, true, 30, 14, 20, 16, {41, 13}, {35, 13}},
    // Measured sizes are truncated, then limited to the content rectangle, as pictures are.
    {"fractions truncated", BTNIT_CENTER, true, 30.9f, 14.7f, 20, 16, {41, 13}, {35, 13}},
    {"oversized caption and picture", BTNIT_CENTER, true, 150, 60, 120, 50, {1, 1}, {0, 0}},
};

button_layout_input input(ui::BYTE mode, int height, float tw, float th, bool picture, int iw,
                          int ih) {
    button_layout_input in;
    in.mode = mode;
    in.content_width = W;
    in.content_height = height;
    in.has_caption = tw > 0;
    in.caption_width = tw;
    in.caption_height = th;
    in.has_picture = picture;
    in.picture_width = iw;
    in.picture_height = ih;
    in.gap = 2;
    return in;
}

TEST(ButtonLayout, PictureAndCaptionPlacesForEveryMode) {
    for (const layout_case& c : cases) {
        const button_layout out =
            layout_button(input(c.mode, H, c.tw, c.th, c.picture, c.iw, c.ih));
        EXPECT_EQ(out.picture.TopLeft(), c.expected_picture)
            << c.name << ": picture at " << out.picture.left << "," << out.picture.top;
        EXPECT_EQ(out.caption.TopLeft(), c.expected_caption)
            << c.name << ": caption at " << out.caption.left << "," << out.caption.top;
    }
}

TEST(ButtonLayout, LowTextIsTwelvePixelsDownWhateverTheHeight) {
    for (const int height : {20, 40, 90}) {
        EXPECT_EQ(layout_button(input(BTNIT_TEXT_LOW, height, 30, 14, true, 20, 16)).caption.top,
                  12)
            << height;
    }
}

TEST(ButtonLayout, RectanglesHaveTheLimitedSizes) {
    const button_layout out = layout_button(input(BTNIT_CENTER, H, 150.5f, 14.5f, true, 20, 60));
    EXPECT_EQ(out.caption.Width(), W);
    EXPECT_EQ(out.caption.Height(), 14);
    EXPECT_EQ(out.picture.Width(), 20);
    EXPECT_EQ(out.picture.Height(), H);
}

}  // namespace
