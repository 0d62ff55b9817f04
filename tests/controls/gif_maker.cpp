/*
 * Writes test GIF files with giflib's encoder from the plain descriptions in gif_maker.h.
 * write_gif opens the file and writes the screen descriptor with the optional global colour table.
 * It then writes an optional looping application block and hands each frame to write_frame.
 * write_frame emits a graphics control extension, an image descriptor with an optional local
 * table, and the pixel rows in the order the interlace flag requires. Colour tables come from
 * make_map and are freed by map_deleter when they go out of scope, and the file is closed even
 * after a failed step.
 */
#include "tests/controls/gif_maker.h"

#include <gif_lib.h>

#include <QFile>
#include <memory>

namespace controls_test {
namespace {

struct map_deleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using colour_map = std::unique_ptr<ColorMapObject, map_deleter>;

// An empty palette gives null, which giflib's descriptor calls take as no colour table; each QRgb
// keeps only red, green and blue, and its alpha is dropped.
colour_map make_map(const std::vector<QRgb>& palette) {
    if (palette.empty()) {
        return nullptr;
    }
    std::vector<GifColorType> colours;
    for (const QRgb c : palette) {
        colours.push_back({static_cast<GifByteType>(qRed(c)), static_cast<GifByteType>(qGreen(c)),
                           static_cast<GifByteType>(qBlue(c))});
    }
    return colour_map(GifMakeMapObject(static_cast<int>(colours.size()), colours.data()));
}

bool write_frame(GifFileType* gif, const gif_maker_frame& frame) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = frame.disposal;
    gcb.UserInputFlag = false;
    // GIF delays count hundredths of a second, so the milliseconds are divided by 10 and
    // truncated: 125 ms becomes 12.
    gcb.DelayTime = frame.delay_ms / 10;
    // A transparent_index of -1 matches giflib's value for no transparent colour.
    gcb.TransparentColor = frame.transparent_index;
    // EGifGCBToExtension packs the control block into these four bytes and returns the length that
    // was written.
    GifByteType extension[4];
    const auto length = EGifGCBToExtension(&gcb, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
        GIF_ERROR) {
        return false;
    }
    const colour_map local = make_map(frame.local_palette);
    if (EGifPutImageDesc(gif, frame.x, frame.y, frame.width, frame.height, frame.interlaced,
                         local.get()) == GIF_ERROR) {
        return false;
    }
    std::vector<int> rows;
    if (frame.interlaced) {
        // Interlaced frames are stored in four passes: every 8th row from row 0, every 8th from
        // row 4, every 4th from row 2, then every 2nd from row 1. For a height of 5 the order is
        // 0, 4, 2, 1, 3.
        for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}}) {
            for (int row = start; row < frame.height; row += step) {
                rows.push_back(row);
            }
        }
    } else {
        for (int row = 0; row < frame.height; ++row) {
            rows.push_back(row);
        }
    }
    std::vector<GifPixelType> line(static_cast<std::size_t>(frame.width));
    for (const int row : rows) {
        // Row r starts at index r * width in the top-first pixel vector; with a width of 4, row 2
        // starts at index 8.
        std::copy_n(frame.pixels.begin() + static_cast<std::ptrdiff_t>(row) * frame.width,
                    frame.width, line.begin());
        if (EGifPutLine(gif, line.data(), frame.width) == GIF_ERROR) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool write_gif(const QString& path, const gif_maker_file& file) {
    int error = 0;
    // encodeName converts the path to the local file-system encoding, and false tells giflib not
    // to refuse a file that already exists.
    GifFileType* gif = EGifOpenFileName(QFile::encodeName(path).constData(), false, &error);
    if (gif == nullptr) {
        return false;
    }
    // Passing true selects GIF89, the version that the extension blocks written below belong to.
    EGifSetGifVersion(gif, true);
    const colour_map global = make_map(file.global_palette);
    // The screen uses a colour resolution of 8 and background index 0.
    bool ok = EGifPutScreenDesc(gif, file.width, file.height, 8, 0, global.get()) == GIF_OK;
    if (ok && file.loops) {
        // The looping sub-block holds id 1 and then the count as a little-endian 16-bit value, so
        // 300 becomes {1, 0x2C, 0x01}.
        const GifByteType loops[3] = {1, static_cast<GifByteType>(*file.loops & 0xFF),
                                      static_cast<GifByteType>(*file.loops >> 8)};
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
             EGifPutExtensionBlock(gif, 3, loops) == GIF_OK &&
             EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    for (const gif_maker_frame& frame : file.frames) {
        // Once any step has failed, the && stops the remaining frames from being written.
        ok = ok && write_frame(gif, frame);
    }
    // The close is evaluated first, so the file is closed even when ok is already false, and a
    // failed close also makes the result false.
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

}  // namespace controls_test
