/*
 * Reads a GIF file with giflib record by record into a gif_frame_set. An extension record fills
 * the frame_control for the next image, and an image record becomes a frame holding an indexed
 * raster, a palette, a position, a delay and transparency. The control is reset after each frame.
 * Reading stops at the first error, at the terminator or at a bound, and the frames read so far
 * are kept. gif_frame::image turns one frame into a premultiplied ARGB image.
 */
#include "qrx_client/controls/drawing/gif_frames.h"

#include <gif_lib.h>

#include <QFile>
#include <QString>
#include <cstring>
#include <memory>

#include "platform/gdi/picture_path.h"
#include "qrx_client/foundation/util/text_codec.h"

namespace {

// Bounds on what one file may make the control hold: a frame of at most 16 M pixels, and
// at most 64 MiB of rasters in all; the frames past the bound are not read.
constexpr long long max_frame_pixels = 16LL << 20;
// The bound is counted in padded row bytes, summed over every frame read.
constexpr long long max_raster_bytes = 64LL << 20;

// Closes the file on every way out of load_gif; the close error is ignored.
struct gif_closer {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using gif_file = std::unique_ptr<GifFileType, gif_closer>;

// What the graphic control extension before a frame says about it.
struct frame_control {
    // These are the values a frame gets when no graphic control extension comes before it.
    int transparent_index = NO_TRANSPARENT_COLOR;
    int delay_ms = 0;
    int disposal = DISPOSAL_UNSPECIFIED;
};

// Without any colour map, the frame gets a 256-entry grey ramp and 8 bits per pixel.
std::vector<QRgb> palette_of(const ColorMapObject* map, int* bits) {
    std::vector<QRgb> palette;
    if (map == nullptr) {
        *bits = 8;
        for (int i = 0; i < 256; ++i) {
            palette.push_back(qRgb(i, i, i));
        }
        return palette;
    }
    *bits = map->BitsPerPixel;
    for (int i = 0; i < map->ColorCount; ++i) {
        palette.push_back(qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue));
    }
    return palette;
}

// An extension: a graphic control block updates `control`, a looping block the set's loop
// count; every other one is skipped. False when the file ends inside it.
bool read_extension(GifFileType* gif, frame_control& control, int& loop_count) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
        return false;
    }
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
        GraphicsControlBlock gcb{};
        if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) {
            control.transparent_index = gcb.TransparentColor;
            // The block gives the delay in hundredths of a second, so 5 becomes 50 ms.
            control.delay_ms = gcb.DelayTime * 10;
            control.disposal = gcb.DisposalMode;
        }
    }
    // A looping block has an 11-byte identifier. Its sub-block with id 1 holds a little-endian
    // count: bytes 10 and 0 give 10 loops.
    const bool looping = code == APPLICATION_EXT_FUNC_CODE && block != nullptr && block[0] == 11 &&
                         (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 ||
                          std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0);
    // Every sub-block is read until none is left, so that the next record type is read from the
    // right place.
    while (block != nullptr) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
            return false;
        }
        if (looping && block != nullptr && block[0] >= 3 && block[1] == 1) {
            loop_count = block[2] | (block[3] << 8);
        }
    }
    return true;
}

// The frame whose image descriptor comes next. False when it is damaged or too large.
bool read_frame(GifFileType* gif, const frame_control& control, bool first, long long& raster_bytes,
                gif_frame& frame) {
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
        return false;
    }
    const GifImageDesc& desc = gif->Image;
    const long long pixels = static_cast<long long>(desc.Width) * desc.Height;
    if (desc.Width <= 0 || desc.Height <= 0 || pixels > max_frame_pixels) {
        return false;
    }
    frame.width = desc.Width;
    frame.height = desc.Height;
    // Rows are rounded up to a multiple of 4 bytes: a width of 10 gives 12. image() uses this
    // value as the stride.
    frame.row_bytes = (desc.Width + 3) & ~3;
    // The frame's bytes are added before the check, so the frame that passes the bound is dropped
    // while the earlier frames stay.
    raster_bytes += static_cast<long long>(frame.row_bytes) * desc.Height;
    if (raster_bytes > max_raster_bytes) {
        return false;
    }
    frame.raster.assign(static_cast<std::size_t>(frame.row_bytes) * desc.Height, 0);
    frame.palette = palette_of(desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap,
                               &frame.bits_per_pixel);
    frame.x = desc.Left;
    frame.y = desc.Top;
    frame.transparent_index = control.transparent_index;
    frame.delay_ms = control.delay_ms;
    frame.shows_first_frame = !first && control.disposal == DISPOSE_DO_NOT;

    const auto read_row = [&](int row) {
        return DGifGetLine(gif,
                           frame.raster.data() + static_cast<std::size_t>(row) * frame.row_bytes,
                           desc.Width) == GIF_OK;
    };
    if (!desc.Interlace) {
        for (int row = 0; row < desc.Height; ++row) {
            if (!read_row(row)) {
                return false;
            }
        }
        return true;
    }
    // Interlaced rows come in four passes: every 8th from 0, every 8th from 4, every 4th
    // from 2, every 2nd from 1.
    static constexpr int pass_start[] = {0, 4, 2, 1};
    static constexpr int pass_step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int row = pass_start[pass]; row < desc.Height; row += pass_step[pass]) {
            if (!read_row(row)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

QImage gif_frame::image() const {
    if (width <= 0 || height <= 0 || raster.size() < static_cast<std::size_t>(row_bytes) * height) {
        return QImage();
    }
    QList<QRgb> colours(palette.begin(), palette.end());
    // The table is padded to 256 entries, so every byte value has a colour, and indices past the
    // palette show as opaque black.
    colours.resize(256, qRgb(0, 0, 0));
    if (transparent_index >= 0 && transparent_index < 256) {
        colours[transparent_index] = qRgba(0, 0, 0, 0);
    }
    // The indexed image only wraps the raster. The conversion returns a separate image, which
    // stays valid after the frame is gone.
    QImage indexed(raster.data(), width, height, row_bytes, QImage::Format_Indexed8);
    indexed.setColorTable(colours);
    return indexed.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

int load_gif(const std::string& path, gif_frame_set& set) {
    // The set is cleared first, so a file that fails to open leaves it empty and 0 is returned.
    set = gif_frame_set();
    const QString name = ui::picture_path(QString::fromStdU16String(gbk_to_wide(path)));
    int error = 0;
    gif_file gif(DGifOpenFileName(QFile::encodeName(name).constData(), &error));
    if (!gif) {
        return 0;
    }
    frame_control control;
    long long raster_bytes = 0;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            break;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            if (!read_extension(gif.get(), control, set.loop_count)) {
                break;
            }
        } else if (type == IMAGE_DESC_RECORD_TYPE) {
            gif_frame frame;
            if (!read_frame(gif.get(), control, set.frames.empty(), raster_bytes, frame)) {
                break;
            }
            set.frames.push_back(std::move(frame));
            // The control is reset so that the next frame does not inherit this one's delay or
            // transparency.
            control = frame_control();
        } else {
            break;
        }
    }
    return static_cast<int>(set.frames.size());
}
