/*
 * Builds a GDI+ picture from bytes in memory and turns a failed allocation into a null result.
 */
#include "qrx_client/controls/drawing/image_from_memory.h"

#include <new>

std::unique_ptr<Gdiplus::Image> image_from_memory(const Gdiplus::BYTE* bytes, std::size_t length) {
    try {
        return std::make_unique<Gdiplus::Image>(bytes, length);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
