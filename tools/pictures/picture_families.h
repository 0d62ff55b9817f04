// The families of pictures, one source file each; every family writes its files into the
// folder it is given and throws std::runtime_error when one cannot be written.
#pragma once

#include <QImage>
#include <QString>
#include <string>
#include <vector>

// The message box's pictures and the wait indicator's animation.
void draw_message_pictures(const QString& folder);

// The bitmap resources compiled into the program, "<id>.bmp" (24 bits a pixel).
void draw_bitmap_resources(const QString& folder);

// Saves `image` as the picture file `name` in `folder`.
void save_picture(const QImage& image, const QString& folder, const QString& name);

// Writes `frames` (all of one size, together at most 256 colours) as one looping GIF, each
// frame shown for `delay_cs` hundredths of a second.
void write_gif(const std::string& path, const std::vector<QImage>& frames, int delay_cs);
