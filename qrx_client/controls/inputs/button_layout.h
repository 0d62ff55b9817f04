#pragma once

// Where an image button puts its picture and its caption: the ten layout modes over the
// content rectangle (the client area less one pixel on every side).

#include "platform/ui/core/win_types.h"

// Layout modes of CButtonIT.
inline constexpr ui::BYTE BTNIT_CENTER = 0;
inline constexpr ui::BYTE BTNIT_TEXT_LEFT = 1;
inline constexpr ui::BYTE BTNIT_TEXT_ABOVE = 2;
inline constexpr ui::BYTE BTNIT_TEXT_RIGHT = 3;
inline constexpr ui::BYTE BTNIT_TEXT_BELOW = 4;
inline constexpr ui::BYTE BTNIT_TEXT_LEFT_IN = 5;
inline constexpr ui::BYTE BTNIT_TEXT_TOP_IN = 6;
inline constexpr ui::BYTE BTNIT_TEXT_RIGHT_IN = 7;
inline constexpr ui::BYTE BTNIT_TEXT_BOTTOM_IN = 8;
inline constexpr ui::BYTE BTNIT_TEXT_LOW = 9;

struct button_layout_input {
    ui::BYTE mode = BTNIT_TEXT_BELOW;
    int content_width = 0;   // W
    int content_height = 0;  // H
    bool has_caption = false;
    float caption_width = 0;   // as measured; truncated and limited to W
    float caption_height = 0;  // as measured; truncated and limited to H
    bool has_picture = false;
    int picture_width = 0;   // limited to W
    int picture_height = 0;  // limited to H
    int gap = 2;
};

// Client rectangles of the picture and the caption; their top-left corners are where they
// are drawn.
struct button_layout {
    ui::CRect picture;
    ui::CRect caption;
};

button_layout layout_button(const button_layout_input& in);
