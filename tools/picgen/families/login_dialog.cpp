// The login window's skin: its background (a blue title band over a light form area), the
// bank's emblem as the logo, the divider between logo and form, the close and minimise boxes,
// the two push buttons in three states each, and the window icon (bitmap resource 128). Every
// picture carries alpha except the background.

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "tools/picgen/picture_catalog.h"

namespace {

const QColor band_top(36, 98, 178);
const QColor band_bottom(22, 70, 140);
const QColor bank_red(168, 30, 36);
const QColor ingot_gold(214, 166, 48);
const QColor ingot_shine(246, 214, 120);

// The title band covers rows 0 to 33 and the form gradient starts at row 34, so the two fills meet
// without a gap or an overlap.
constexpr int window_width = 547;
constexpr int window_height = 350;
constexpr int band_height = 34;

// Pixels that a picture does not paint stay fully transparent, so the window's own background
// shows through them.
QImage transparent(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// No alpha here, so every pixel must be painted: first the band, then the form. The gold rule goes
// over rows 34 and 35 after both fills, and the one-pixel frame comes last so that it lies on top
// of everything.
QImage background() {
    QImage image(window_width, window_height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient band(0, 0, 0, band_height);
    band.setColorAt(0, band_top);
    band.setColorAt(1, band_bottom);
    p.fillRect(0, 0, window_width, band_height, band);
    QLinearGradient form(0, band_height, 0, window_height);
    form.setColorAt(0, QColor(250, 251, 253));
    form.setColorAt(1, QColor(232, 238, 246));
    p.fillRect(0, band_height, window_width, window_height - band_height, form);
    p.fillRect(0, band_height, window_width, 2, QColor(214, 166, 48));
    p.setPen(QColor(135, 155, 200));
    p.drawRect(0, 0, window_width - 1, window_height - 1);
    return image;
}

// The emblem: a red ring around a boat-shaped gold ingot, `size` pixels across.
QImage emblem(int size) {
    // Shapes are laid out on a 100-unit grid scaled by s. For size 140, s is 1.4 and the ring's
    // pen is 12.6 wide; for the 32-pixel icon, s is 0.32 and the pen is about 2.9.
    QImage image = transparent(size, size);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size / 100.0;
    p.setPen(QPen(bank_red, 9 * s));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(8 * s, 8 * s, 84 * s, 84 * s));
    // The ingot's body is a trapezoid, 52 units wide along its top at y 50 and 32 units wide at
    // its foot at y 70.
    QPainterPath ingot;
    ingot.moveTo(24 * s, 50 * s);
    ingot.lineTo(76 * s, 50 * s);
    ingot.lineTo(66 * s, 70 * s);
    ingot.lineTo(34 * s, 70 * s);
    ingot.closeSubpath();
    // The pen is turned off so that the gold shapes and the shine have no outline. The ellipse
    // drawn next is the raised middle, still in gold; the shine is painted over it once the brush
    // changes.
    p.setPen(Qt::NoPen);
    p.setBrush(ingot_gold);
    p.drawPath(ingot);
    p.drawEllipse(QRectF(38 * s, 34 * s, 24 * s, 22 * s));
    p.setBrush(ingot_shine);
    p.drawEllipse(QRectF(43 * s, 38 * s, 7 * s, 5 * s));
    p.drawRect(QRectF(32 * s, 54 * s, 14 * s, 3 * s));
    return image;
}

// The left column is the outline blue and the right column is white. Both fade from transparent at
// the ends to opaque at the middle.
QImage divider() {
    QImage image = transparent(2, 220);
    QPainter p(&image);
    QLinearGradient fade(0, 0, 0, 220);
    fade.setColorAt(0, QColor(135, 155, 200, 0));
    fade.setColorAt(0.5, QColor(135, 155, 200, 255));
    fade.setColorAt(1, QColor(135, 155, 200, 0));
    p.fillRect(0, 0, 1, 220, fade);
    // Setting a colour again at position 0.5 replaces the middle stop. The white column therefore
    // reuses the same fade profile, with only its centre colour changed.
    fade.setColorAt(0.5, QColor(255, 255, 255, 255));
    p.fillRect(1, 0, 1, 220, fade);
    return image;
}

// The caption boxes and the push buttons share these states.
enum class box_state { normal, hover, pressed };

// A caption-bar box, 28 x 24, on the title band: white glyph; under the mouse a lighter (or,
// for close, red) square, pressed a darker one.
QImage caption_box(bool close, box_state state) {
    QImage image = transparent(28, 24);
    QPainter p(&image);
    // In the normal state the box stays transparent, so only the white glyph shows over the title
    // band.
    if (state != box_state::normal) {
        const bool pressed = state == box_state::pressed;
        // For example, close with hover gives (214, 52, 52), and minimise with pressed gives (16,
        // 52, 110).
        const QColor fill = close ? (pressed ? QColor(160, 30, 30) : QColor(214, 52, 52))
                                  : (pressed ? QColor(16, 52, 110) : QColor(70, 130, 205));
        p.fillRect(0, 0, 28, 24, fill);
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    // Close draws two 2-pixel diagonals across the square from (9, 7) to (19, 17). Minimise draws
    // one bar at y 15.
    if (close) {
        p.drawLine(QPointF(9, 7), QPointF(19, 17));
        p.drawLine(QPointF(19, 7), QPointF(9, 17));
    } else {
        p.drawLine(QPointF(9, 15), QPointF(19, 15));
    }
    return image;
}

// A push button, 80 x 30: a rounded blue gradient, lighter under the mouse, darker pressed.
QImage push_button(box_state state) {
    QImage image = transparent(80, 30);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QColor top(84, 150, 226);
    QColor bottom(36, 98, 178);
    // The pressed state puts the darker colour at the top, which reverses the gradient so the
    // button looks pushed in.
    if (state == box_state::hover) {
        top = QColor(120, 180, 240);
        bottom = QColor(58, 126, 206);
    } else if (state == box_state::pressed) {
        top = QColor(28, 80, 150);
        bottom = QColor(50, 112, 190);
    }
    QLinearGradient fill(0, 0, 0, 30);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setBrush(fill);
    p.setPen(QPen(QColor(22, 70, 140), 1));
    // The half-pixel offset puts the 1-pixel pen on pixel centres, so the outline covers columns 0
    // to 79 and rows 0 to 29.
    p.drawRoundedRect(QRectF(0.5, 0.5, 79, 29), 5, 5);
    return image;
}

// Each registration pairs a path below the client folder with the function that draws the picture
// there. The logo and the window icon are both the same emblem, drawn at 140 and 32 pixels.
const picgen::picture_registration background_picture("pic/background.png", background);
const picgen::picture_registration logo_picture("pic/logo.png", [] { return emblem(140); });
const picgen::picture_registration line_picture("pic/line.png", divider);
const picgen::picture_registration close_normal("pic/close.png", [] {
    return caption_box(true, box_state::normal);
});
const picgen::picture_registration close_hover("pic/close_hover.png",
                                               [] { return caption_box(true, box_state::hover); });
const picgen::picture_registration close_click("pic/close_click.png", [] {
    return caption_box(true, box_state::pressed);
});
const picgen::picture_registration mini_normal("pic/mini.png", [] {
    return caption_box(false, box_state::normal);
});
const picgen::picture_registration mini_hover("pic/mini_hover.png",
                                              [] { return caption_box(false, box_state::hover); });
const picgen::picture_registration mini_click("pic/mini_click.png", [] {
    return caption_box(false, box_state::pressed);
});
const picgen::picture_registration button_normal("pic/btn.png",
                                                 [] { return push_button(box_state::normal); });
const picgen::picture_registration button_hover("pic/btn_hover.png",
                                                [] { return push_button(box_state::hover); });
const picgen::picture_registration button_click("pic/btn_click.png",
                                                [] { return push_button(box_state::pressed); });
const picgen::picture_registration window_icon("resources/bitmap/128.png",
                                               [] { return emblem(32); });

}  // namespace
