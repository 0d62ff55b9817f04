// One looping GIF through giflib, with one palette for all frames (the frames hold few colours).
#include "tools/picgen/gif_writer.h"

#include <gif_lib.h>

#include <QImage>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace picgen {

void write_gif(const std::string& path, const std::vector<QImage>& frames, int delay_cs) {
    if (frames.empty()) {
        throw std::runtime_error("no frames for " + path);
    }
    const int width = frames.front().width();
    const int height = frames.front().height();
    // Alpha is forced to opaque, so colours that differ only in alpha share one palette slot. The
    // map's ordering by QRgb value makes the palette order, and so the file, the same from run to
    // run.
    std::map<QRgb, int> index;
    for (const QImage& frame : frames) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                index.emplace(frame.pixel(x, y) | 0xFF000000u, 0);
            }
        }
    }
    // The palette size is the smallest power of two, at least 2, that holds every colour. For
    // example, 5 colours give 8 slots, while 300 would need 512 and cause a throw.
    int colours = 2;
    while (colours < static_cast<int>(index.size())) {
        colours *= 2;
    }
    if (colours > 256) {
        throw std::runtime_error("too many colours for " + path);
    }
    ColorMapObject* map = GifMakeMapObject(colours, nullptr);
    int next = 0;
    // Slots are numbered in the map's order, and the same map later turns each pixel into its
    // palette index.
    for (auto& [rgb, slot] : index) {
        slot = next;
        map->Colors[next] =
            GifColorType{static_cast<GifByteType>(qRed(rgb)), static_cast<GifByteType>(qGreen(rgb)),
                         static_cast<GifByteType>(qBlue(rgb))};
        ++next;
    }
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr) {
        // The palette has not been handed to giflib yet at this point, so it is freed here.
        GifFreeMapObject(map);
        throw std::runtime_error("cannot write " + path + ": " + GifErrorString(error));
    }
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    // Loops for ever.
    GifByteType loop[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK &&
         EGifPutExtensionBlock(gif, 3, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    // Each frame gets a control block carrying the delay and no transparent colour. It then covers
    // the whole screen with no local palette, so the global palette applies.
    for (const QImage& frame : frames) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.DelayTime = delay_cs;
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const std::size_t length = EGifGCBToExtension(&control, extension);
        ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length),
                                    extension) == GIF_OK;
        ok = ok && EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
        std::vector<GifPixelType> row(static_cast<std::size_t>(width));
        // Once any call has failed, ok short-circuits every later write, so nothing more goes to
        // the file.
        for (int y = 0; ok && y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                row[static_cast<std::size_t>(x)] =
                    static_cast<GifPixelType>(index.at(frame.pixel(x, y) | 0xFF000000u));
            }
            ok = EGifPutLine(gif, row.data(), width) == GIF_OK;
        }
    }
    // The write error is read before closing, because the close releases gif. The close is
    // attempted even after a failure, and the message reports the close's error only when every
    // write succeeded.
    const int write_error = gif->Error;
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK || !ok) {
        throw std::runtime_error("cannot write " + path + ": " +
                                 GifErrorString(ok ? error : write_error));
    }
}

}  // namespace picgen
