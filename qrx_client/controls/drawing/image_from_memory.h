#pragma once

// A GDI+ picture decoded from bytes in memory (PNG, JPEG, GIF, BMP, whatever the picture
// layer reads).

#include <cstddef>
#include <memory>

#include "platform/gdi/gdiplus_image.h"

// The picture of the `length` bytes at `bytes`; its status tells whether they decoded (empty
// or unreadable bytes give a failed status). Null only when the memory for the picture cannot
// be had. The caller owns the picture.
std::unique_ptr<Gdiplus::Image> image_from_memory(const Gdiplus::BYTE* bytes, std::size_t length);
