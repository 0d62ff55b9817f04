#pragma once

// A window's last picture of its own, behind its child windows. On the system the windows
// were written for, a child window's repaint draws the child alone: its parent is not erased
// or painted again, and the pixels the child leaves alone keep what was drawn there last. Qt
// instead paints every widget under a child that is not opaque again, which would run the
// parent's erase and paint handlers for each repaint of a child (and, with handlers that
// invalidate their children, for ever).
//
// Here a window that holds child windows and paints itself (a plain window or dialog, of
// which Qt's own painting draws nothing, counts as one) keeps what its own handlers drew,
// without its children. Where only windows inside it asked to be repainted since its last
// paint, and its own drawing is still valid there, that picture is put back instead of
// running its handlers; everywhere else its handlers draw, into the kept picture, which then
// goes on the screen. A window's own invalidation, a new size or its showing drop its picture
// where they fall. User-interface thread only.

#include <QImage>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <optional>

namespace ui::detail {

// `area` of the window `widget` (its client coordinates; the whole window when none) is to
// be repainted: the window's own picture is no longer valid there, and its ancestors' are put
// back behind it.
void note_invalidated(QWidget& widget, const std::optional<QRect>& area);
// `area` of `widget` is repainted without any change of its own (a caret's blink): its
// ancestors' pictures are put back behind it.
void note_child_repaint(QWidget& widget, const QRect& area);

// One paint event of a window widget.
class window_paint {
public:
    window_paint(QWidget& widget, const QRegion& asked);
    window_paint(const window_paint&) = delete;
    window_paint& operator=(const window_paint&) = delete;

    // The part the window's handlers draw; empty when its kept picture serves the whole paint.
    const QRegion& to_draw() const { return to_draw_; }
    // Where the handlers draw: a picture of the part drawn, whose top left is the client
    // point `origin()`; null for the window itself.
    QImage* target() { return kept_ && !to_draw_.isEmpty() ? &scratch_ : nullptr; }
    QPoint origin() const { return to_draw_.boundingRect().topLeft(); }
    // After the handlers: whether they left the window to Qt's own painting. Puts the kept
    // picture on the window.
    void finish(bool handed_to_qt);

private:
    QWidget& widget_;
    const QRegion asked_;
    QRegion to_draw_;
    bool kept_ = false;
    QImage scratch_;
};

}  // namespace ui::detail
