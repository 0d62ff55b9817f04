/*
 * Draws one process-wide text caret as a small black child widget of its owner window's widget. It
 * is shown and hidden through a nesting count and blinks on a timer at half of Qt's cursor flash
 * time. CreateCaret replaces any existing caret. The other calls find the caret through a guarded
 * pointer, which goes null once the widget is deleted, also when it goes with its owner. Each call
 * works only on the user-interface thread and returns FALSE elsewhere or when there is no caret.
 */
#include "platform/ui/desktop/caret.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "platform/ui/core/kept_picture.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/core/wnd.h"

namespace ui {
namespace {

// The caret's pixels: a child of the owner's widget, above everything the owner paints, that
// input passes through.
class caret_widget final : public QWidget {
public:
    caret_widget(QWidget* owner, HWND owner_hwnd, QSize size)
        : QWidget(owner), owner_hwnd_(owner_hwnd) {
        setObjectName(QStringLiteral("caret"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Solid black: drawing it needs nothing behind it drawn first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
        resize(size);
        QObject::connect(&blink_, &QTimer::timeout, this, [this] {
            lit_ = !lit_;
            refresh();
        });
        hide();
    }

    HWND owner_hwnd() const { return owner_hwnd_; }
    // A new caret starts hidden once, so it appears only after a ShowCaret.
    int hide_count = 1;

    // Drawn solid now; the blinking starts over from here.
    void restart_blink() {
        lit_ = true;
        // The timer toggles the caret each half period. It runs only while the caret is shown and
        // the blink time is positive; otherwise the caret stays solid.
        const UINT half = GetCaretBlinkTime();
        if (half > 0 && hide_count == 0) {
            blink_.start(static_cast<int>(half));
        } else {
            blink_.stop();
        }
        refresh();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
    }

private:
    void refresh() {
        const bool on = hide_count == 0 && lit_;
        if (on) {
            // Raised each time it shows, so it stays above siblings created after it.
            raise();
        } else if (isVisible()) {
            // The caret's blink repaints no more than the window it blinks in.
            detail::note_child_repaint(*parentWidget(), geometry());
        }
        setVisible(on);
    }

    HWND owner_hwnd_;
    bool lit_ = true;
    QTimer blink_;
};

// The one caret; null when there is none or its window has gone.
QPointer<caret_widget>& the_caret() {
    static QPointer<caret_widget> caret;
    return caret;
}

caret_widget* caret_of(HWND hWnd) {
    caret_widget* caret = the_caret();
    // Handle 0 matches the caret whichever window owns it.
    if (caret == nullptr || (hWnd != 0 && caret->owner_hwnd() != hWnd)) {
        return nullptr;
    }
    return caret;
}

}  // namespace

BOOL CreateCaret(HWND hWnd, int nWidth, int nHeight) {
    if (!is_ui_thread()) {
        return FALSE;
    }
    CWnd* owner = CWnd::FromHandle(hWnd);
    if (owner == nullptr || owner->GetQWidget() == nullptr || nWidth < 0 || nHeight <= 0) {
        return FALSE;
    }
    DestroyCaret();
    // A zero width is widened to one pixel, while the height must already be positive.
    the_caret() = new caret_widget(owner->GetQWidget(), hWnd, QSize(std::max(nWidth, 1), nHeight));
    return TRUE;
}

BOOL DestroyCaret() {
    if (!is_ui_thread()) {
        return FALSE;
    }
    caret_widget* caret = the_caret();
    if (caret == nullptr) {
        return FALSE;
    }
    the_caret() = nullptr;
    delete caret;
    return TRUE;
}

BOOL ShowCaret(HWND hWnd) {
    caret_widget* caret = is_ui_thread() ? caret_of(hWnd) : nullptr;
    if (caret == nullptr) {
        return FALSE;
    }
    if (caret->hide_count > 0) {
        // The count never goes below zero, so extra ShowCaret calls do not cancel a later
        // HideCaret.
        --caret->hide_count;
    }
    caret->restart_blink();
    return TRUE;
}

BOOL HideCaret(HWND hWnd) {
    caret_widget* caret = is_ui_thread() ? caret_of(hWnd) : nullptr;
    if (caret == nullptr) {
        return FALSE;
    }
    // Each hide needs its own ShowCaret: after two hides, one show leaves the caret hidden.
    ++caret->hide_count;
    caret->restart_blink();
    return TRUE;
}

BOOL SetCaretPos(int x, int y) {
    caret_widget* caret = is_ui_thread() ? caret_of(0) : nullptr;
    if (caret == nullptr) {
        return FALSE;
    }
    // The position is in the owner widget's coordinates, since the caret is its child.
    caret->move(x, y);
    caret->restart_blink();
    return TRUE;
}

BOOL GetCaretPos(POINT* lpPoint) {
    caret_widget* caret = is_ui_thread() ? caret_of(0) : nullptr;
    if (caret == nullptr || lpPoint == nullptr) {
        return FALSE;
    }
    lpPoint->x = caret->x();
    lpPoint->y = caret->y();
    return TRUE;
}

UINT GetCaretBlinkTime() {
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // Qt's flash time is a whole on-off cycle, so 1000 ms gives 500 ms per phase. Zero or less
    // means no blinking.
    return flash > 0 ? static_cast<UINT>(flash / 2) : 0;
}

}  // namespace ui
